#include "engine/engine.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "board/attack.h"
#include "board/fen.h"
#include "board/hash.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/perft.h"
#include "board/position.h"
#include "board/random.h"
#include "book/book.h"
#include "eval/eval.h"
#include "search/full.h"

namespace engine {

Engine::Engine() = default;
Engine::~Engine() = default;

search::FullSearch& Engine::full_search() {
    if (!full_) {
        full_ = std::make_unique<search::FullSearch>();
        if (hash_mb_ != DEFAULT_HASH_MB) full_->set_hash_mb(hash_mb_);
        full_->set_multipv(multipv_);
    }
    return *full_;
}

void Engine::set_search(SearchKind kind) {
    kind_ = kind;
}

std::optional<std::string> Engine::set_hash_mb(int mb) {
    mb = std::clamp(mb, 1, MAX_HASH_MB);
    if (!full_search().set_hash_mb(mb))
        return "not enough memory for a table of " + std::to_string(mb) + " MB; keeping " +
               std::to_string(hash_mb_) + " MB";
    hash_mb_ = mb;
    return std::nullopt;
}

void Engine::clear_hash() {
    if (full_) full_->clear();
}

void Engine::set_multipv(int lines) {
    multipv_ = std::clamp(lines, 1, MAX_MULTIPV);
    if (full_) full_->set_multipv(multipv_);
}

void Engine::prepare_root() {
    board::ply = 0;
    board::gen();
}

void Engine::start() {
    board::init_hash();
    new_game();
}

void Engine::new_game() {
    board::init_board();
    prepare_root();
}

std::optional<std::string> Engine::set_fen(std::string_view fen) {
    auto error = board::set_fen(fen);
    prepare_root();
    return error;
}

std::string Engine::fen() const {
    return board::get_fen();
}

std::span<const board::gen_t> Engine::moves() const {
    return {board::gen_dat, static_cast<size_t>(board::first_move[1])};
}

int Engine::find_move(std::string_view text) const {
    std::string wanted(text);
    if (wanted.size() == 5)
        wanted[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(wanted[4])));
    for (int i = 0; i < board::first_move[1]; ++i)
        if (wanted == board::move_str(board::gen_dat[i].m.b)) return i;
    return -1;
}

int Engine::parse_move(const char* text) const {
    return board::parse_move(text);
}

std::string Engine::san(int index) {
    if (index < 0 || index >= board::first_move[1] || board::hist_full()) return {};
    return board::san(index);
}

std::string Engine::san(const Move& m) {
    for (int i = 0; i < board::first_move[1]; ++i)
        if (board::gen_dat[i].m.b == m.b) return san(i);
    return {};
}

int Engine::find_san(std::string_view text) {
    if (board::hist_full()) return -1;
    return board::find_san(text);
}

bool Engine::legal(int index) {
    if (index < 0 || index >= board::first_move[1]) return false;
    if (!board::makemove(board::gen_dat[index].m.b)) return false;
    board::takeback();
    return true;
}

const char* Engine::move_text(const Move& m) {
    return board::move_str(m.b);
}

std::optional<std::string> Engine::play(std::string_view text) {
    if (!play_listed(find_move(text))) return "illegal move: " + std::string(text);
    return std::nullopt;
}

bool Engine::play(const Move& m) {
    if (!board::makemove(m.b)) return false;
    prepare_root();
    return true;
}

bool Engine::play_listed(int index) {
    if (index < 0 || index >= board::first_move[1]) return false;
    return play(board::gen_dat[index].m);
}

bool Engine::take_back() {
    if (board::hply == 0) return false;
    board::takeback();
    prepare_root();
    return true;
}

void Engine::keep_last_records() {
    board::drop_history(GAME_RECORDS);
}

int Engine::moves_played() const {
    return board::hply;
}

bool Engine::full() const {
    return board::hist_full();
}

const char* Engine::result() const {
    return board::result_line();
}

int Engine::side() const {
    return board::side;
}

int Engine::color(int square) const {
    return board::color[square];
}

int Engine::piece(int square) const {
    return board::piece[square];
}

char Engine::piece_letter(int piece) {
    return board::piece_char[piece];
}

bool Engine::in_check() const {
    return board::in_check(board::side) != 0;
}

uint16_t Engine::key() const {
    return board::hash;
}

int Engine::eval() const {
    return eval::eval();
}

uint64_t Engine::perft_divide(int depth, const std::function<void(MoveBytes, uint64_t)>& each) {
    try {
        const uint64_t total = board::perft_divide(depth, each);
        prepare_root();
        return total;
    } catch (...) {
        prepare_root();
        throw;
    }
}

BenchResult Engine::bench() {
    // A stop left over from the last search must not cut the benchmark short.
    search::stop_request.store(false);
    const BenchResult r = kind_ == SearchKind::full ? full_search().bench() : search::bench();
    prepare_root();
    return r;
}

std::size_t Engine::bench_positions() {
    return search::bench_positions().size();
}

std::optional<std::string> Engine::open_book() {
    return book::open_book();
}

void Engine::close_book() {
    book::close_book();
}

Answer Engine::search(const Limits& limits, const Reporter& report,
                      const RootMoveObserver* root_move) {
    if (kind_ == SearchKind::full) {
        prepare_root();
        Answer a;
        // The book first, as in the classic search.
        const Move book_answer = book::book_move(
            limits.budget_ms ? std::chrono::steady_clock::now() +
                                   std::chrono::milliseconds(*limits.budget_ms)
                             : book::NO_DEADLINE);
        if (book_answer.u() != -1) {
            a.best = book_answer;
            a.from_book = true;
        } else {
            search::FullLimits fl;
            fl.depth = limits.depth;
            fl.soft_ms = limits.budget_ms;
            fl.hard_ms = limits.hard_ms;
            fl.nodes = limits.nodes;
            fl.root_moves = limits.root_moves;
            const search::FullAnswer f = full_search().run(fl, report, root_move);
            a.best = f.best;
            a.ponder = f.ponder;
        }
        prepare_root();
        return a;
    }
    search::use_clock = limits.budget_ms.has_value();
    search::max_time = static_cast<int16_t>(limits.budget_ms.value_or(DEFAULT_BUDGET_MS));
    search::max_depth = static_cast<int16_t>(limits.depth);
    search::node_limit = limits.nodes;
    const size_t roots = std::min<size_t>(limits.root_moves.size(), search::MAX_ROOT_MOVES);
    search::root_move_count = static_cast<int16_t>(roots);
    std::copy_n(limits.root_moves.begin(), roots, search::root_moves);
    search::complete_first_iteration = limits.complete_first_iteration;

    prepare_root();
    bool searched = false;
    search::think(
        [&](const Iteration& it) {
            searched = true;
            if (report) report(it);
        },
        root_move);
    search::node_limit = 0;
    search::root_move_count = 0;

    Answer a;
    a.best = search::pv[0][0];
    a.from_book = !searched && a.best.u() != 0;
    if (searched && search::pv_length[0] >= 2) a.ponder = search::pv[0][1];
    // The search sorted the list; moves() gives it in the generator's order.
    prepare_root();
    return a;
}

void Engine::stop() {
    search::stop_request.store(true);
}

void Engine::set_stop_request(bool stopped) {
    search::stop_request.store(stopped);
}

std::atomic<bool>& Engine::stop_flag() {
    return search::stop_request;
}

void Engine::start_pondering() {
    search::start_pondering();
}

void Engine::ponderhit() {
    search::ponderhit();
}

void Engine::stop_pondering() {
    search::stop_pondering();
}

void Engine::set_check_hook(CheckHook hook) {
    search::check_hook = hook;
}

void seed_random(uint16_t seed) {
    board::srand(seed);
}

int16_t random() {
    return board::rand();
}

} // namespace engine
