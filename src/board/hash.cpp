#include "board/hash.h"

#include "board/position.h"
#include "board/random.h"

namespace board {

uint16_t hash_piece[2][6][64];
uint16_t hash_side;
uint16_t hash_ep[64];

namespace {

constexpr uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

constexpr ZobristKeys make_zobrist_keys() {
    ZobristKeys k{};
    uint64_t state = 0x2545F4914F6CDD1Du;
    for (auto& by_colour : k.piece)
        for (auto& by_piece : by_colour)
            for (auto& key : by_piece) key = splitmix64(state);
    k.side = splitmix64(state);
    // The rights' keys combine one key per right, so that losing one right
    // changes the key by that right's key alone.
    uint64_t right[4];
    for (auto& key : right) key = splitmix64(state);
    for (int c = 0; c < 16; ++c) {
        k.castle[c] = 0;
        for (int b = 0; b < 4; ++b)
            if (c & (1 << b)) k.castle[c] ^= right[b];
    }
    for (auto& key : k.ep) key = splitmix64(state);
    return k;
}

// hash_piece indexed by colour * 7 + piece, with zero keys wherever colour or
// piece is EMPTY, so that set_hash reads one key per square without a test.
uint16_t square_key[EMPTY * 7 + EMPTY + 1][64];
} // namespace

constinit const ZobristKeys zobrist_keys = make_zobrist_keys();

void init_hash() {
    srand(0);
    for (auto& by_colour : hash_piece)
        for (auto& by_piece : by_colour)
            for (auto& key : by_piece) key = hash_rand();
    hash_side = hash_rand();
    for (auto& key : hash_ep) key = hash_rand();

    for (auto& keys : square_key)
        for (auto& key : keys) key = 0;
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 6; ++p)
            for (int sq = 0; sq < 64; ++sq) square_key[c * 7 + p][sq] = hash_piece[c][p][sq];
}

uint16_t hash_rand() {
    uint16_t key = 0;
    // Draws 16 to 31 are shifted out entirely but still consumed.
    for (int i = 0; i < 32; ++i) {
        const auto r = static_cast<uint32_t>(rand());
        key ^= static_cast<uint16_t>(i < 16 ? (r << i) : 0);
    }
    return key;
}

void set_hash() {
    // Four independent XOR chains; XOR is order-free, so the sum is the same.
    uint16_t h0 = 0, h1 = 0, h2 = 0, h3 = 0;
    for (unsigned sq = 0; sq < 64; sq += 4) {
        h0 ^= square_key[static_cast<unsigned>(color[sq] * 7 + piece[sq])][sq];
        h1 ^= square_key[static_cast<unsigned>(color[sq + 1] * 7 + piece[sq + 1])][sq + 1];
        h2 ^= square_key[static_cast<unsigned>(color[sq + 2] * 7 + piece[sq + 2])][sq + 2];
        h3 ^= square_key[static_cast<unsigned>(color[sq + 3] * 7 + piece[sq + 3])][sq + 3];
    }
    uint16_t h = static_cast<uint16_t>(h0 ^ h1 ^ h2 ^ h3);
    if (side == DARK) h ^= hash_side;
    if (ep != -1) h ^= hash_ep[ep];
    hash = h;

    uint64_t z = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (color[sq] != EMPTY) z ^= zobrist_keys.piece[color[sq]][piece[sq]][sq];
    if (side == DARK) z ^= zobrist_keys.side;
    z ^= zobrist_keys.castle[castle & 15];
    if (ep != -1) z ^= zobrist_keys.ep[ep];
    zobrist = z;
}

} // namespace board
