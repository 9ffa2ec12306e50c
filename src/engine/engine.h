// The engine as both front ends see it: one position with its game record,
// the moves and the result of that position, searches with limits, and the
// tools (benchmark, perft, static score). Behind it the position, the search
// state and the settings stay where the board and the search keep them; a
// front end reaches them only through this interface.
//
// Errors come back as a message: an empty optional means success.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/notation.h"
#include "board/types.h"
#include "search/bench.h"
#include "search/clock.h"
#include "search/search.h"
#include "search/think.h"

namespace search {
class FullSearch;
}

namespace engine {

// A move record, a move as text goes through its record.
using Move = board::move;
using MoveBytes = board::move_bytes;
// A completed iteration of the search, and the callbacks a search reports to.
using Iteration = search::Iteration;
using Reporter = search::Reporter;
using RootMoveObserver = search::RootMoveObserver;
using BenchResult = search::BenchResult;
// See search::CheckHook.
using CheckHook = search::CheckHook;

// The sides and the empty square, as the board arrays hold them.
inline constexpr int LIGHT = board::LIGHT;
inline constexpr int DARK = board::DARK;
inline constexpr int EMPTY = board::EMPTY;

// The score of a mate at ply 0; scores beyond the bounds are mates.
inline constexpr int16_t MATE = search::MATE;
inline constexpr int16_t MATE_BOUND = search::MATE_BOUND;

// The moves to the mate that a mate score names: positive when the side to
// move mates, negative when it is mated.
constexpr int mate_moves(int16_t score) {
    return score > 0 ? (MATE - score + 1) / 2 : -((MATE + score) / 2);
}

// A square as its text ("e4") and text back as its square.
using board::square_text;
using board::text_square;

// The time budget the game gives each of the computer's moves.
inline constexpr int DEFAULT_BUDGET_MS = search::DEFAULT_MAX_TIME;

// What a search may use.
struct Limits {
    // The deepest iteration, from 1.
    int depth = 2;
    // The time budget in milliseconds, from 0 to 32767; none: no deadline (an
    // infinite search, or one that only depth or nodes end).
    std::optional<int> budget_ms = DEFAULT_BUDGET_MS;
    // The most the full search may take when it plans its own time from
    // budget_ms (a move on the clock); none: budget_ms is also the limit.
    // The classic search keeps to budget_ms.
    std::optional<int> hard_ms;
    // Stop at the first check at or past this many nodes; 0: no limit.
    uint64_t nodes = 0;
    // The root moves the search may play; empty: every legal move.
    std::vector<Move> root_moves;
    // The first iteration is never abandoned, so that every search ends with
    // a move and a score however short its budget.
    bool complete_first_iteration = false;
};

// The answer of a search.
struct Answer {
    // All zero when the side to move has no legal move (or the game is full).
    Move best{};
    // The expected reply, all zero when the line has none.
    Move ponder{};
    // The book gave the move; no iteration ran.
    bool from_book = false;
};

inline constexpr int BENCH_DEPTH = search::BENCH_DEPTH;

// The undo records a game keeps at most: half of the undo stack, so that the
// search always has the other half for its line.
inline constexpr int GAME_RECORDS = board::HIST_STACK_SIZE / 2;

// The two searches: the classic one, and the full one with its
// transposition table, pruning and MultiPV.
enum class SearchKind { classic, full };

// Hash: the full search's table in megabytes.
inline constexpr int DEFAULT_HASH_MB = 16;
inline constexpr int MAX_HASH_MB = 4096;
inline constexpr int MAX_MULTIPV = 256;

// There is one position and one search behind every Engine (the board and the
// search keep them as single globals): a program uses one Engine at a time.
// After every change of position the ply-0 list is generated, so moves(),
// parse_move() and result() always see the position as it stands.
class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The hash keys set up afresh and a new game from the initial position.
    void start();
    // A new game from the initial position (the hash keys as they are).
    void new_game();
    // The position of `fen`; on an error the message, with the position as it
    // was.
    std::optional<std::string> set_fen(std::string_view fen);
    // The FEN of the position.
    std::string fen() const;

    // The moves generated for the position (legal and not), in the order the
    // generator lists them.
    std::span<const board::gen_t> moves() const;
    // The index in moves() of the move that coordinate text names exactly,
    // promotion piece included ("e7e8n" is the knight; an upper-case letter,
    // as some GUIs send it, as well), or -1.
    int find_move(std::string_view text) const;
    // The index in moves() of the move the game's text names, or -1: the
    // from- and to-square, and a fifth character N, B or R for that
    // under-promotion, anything else for the queen. `text` needs four
    // readable characters (or a terminator before them).
    int parse_move(const char* text) const;
    // The standard algebraic notation of the legal move at `index` of moves()
    // ("Nbd7", "exd6", "e8=Q+", "O-O", "Qh4#"); empty when it is not legal or
    // the game is full.
    std::string san(int index);
    // The same for a move of moves() given by its record.
    std::string san(const Move& m);
    // The index in moves() of the legal move that standard algebraic notation
    // names, or -1 (none, or more than one). It also takes the forms other
    // programs write: 0-0, marks such as + # ! ?, "e.p.", e8Q.
    int find_san(std::string_view text);
    // True when the move at `index` of moves() is legal.
    bool legal(int index);
    // The coordinate text of a move ("e2e4", "e7e8q").
    static const char* move_text(const Move& m);
    // Plays a move named by coordinate text; the message when it is not legal.
    std::optional<std::string> play(std::string_view text);
    // Plays a move of the generated list by its record; false (nothing
    // changed) when it leaves the king in check.
    bool play(const Move& m);
    // Plays the move at `index` of moves(); false when it is not legal.
    bool play_listed(int index);
    // Takes the last move back; false when the game has none.
    bool take_back();
    // Drops the oldest undo records beyond GAME_RECORDS.
    void keep_last_records();
    // Moves played in the game so far (its undo records).
    int moves_played() const;
    // True when the game has no room for another move with its result test.
    bool full() const;
    // The result line of the position ("1-0 {White mates}\n" and the rest), or
    // nullptr while the game goes on.
    const char* result() const;

    // The position, for drawing.
    int side() const;
    int color(int square) const;
    int piece(int square) const;
    // The letter of a piece kind ('P', 'N', ..., 'K').
    static char piece_letter(int piece);
    uint16_t key() const;
    // True when the side to move is in check.
    bool in_check() const;

    // The static score for the side to move.
    int eval() const;
    // Per root move, its perft count to `depth`; returns the total. Throws
    // std::length_error when the depth is too deep for the move stacks.
    uint64_t perft_divide(int depth, const std::function<void(MoveBytes, uint64_t)>& each);
    // The benchmark: every benchmark position searched without book, deadline
    // or stop by the search in force, the classic one to BENCH_DEPTH, the
    // full one to its own depth from a cleared table; the game is given back
    // as it was.
    BenchResult bench();
    // The number of benchmark positions.
    static std::size_t bench_positions();

    // The book: opened (a message when it cannot be) or closed.
    std::optional<std::string> open_book();
    void close_book();

    // The search that search() and bench() use; the classic one until set.
    void set_search(SearchKind kind);
    SearchKind search_kind() const { return kind_; }
    // The full search's table: resized (cleared) to `mb` megabytes, from 1
    // to MAX_HASH_MB; the message when the memory is not to be had, with
    // the table as it was. clear_hash empties it and forgets the history
    // of earlier searches (a new game).
    std::optional<std::string> set_hash_mb(int mb);
    void clear_hash();
    // The number of best lines the full search reports, from 1 to MAX_MULTIPV.
    void set_multipv(int lines);

    // Searches the position within `limits`: the book's move when it has one,
    // else iterative deepening by the search in force, calling `report` after each completed
    // iteration and `root_move` before each root move is searched.
    Answer search(const Limits& limits, const Reporter& report = nullptr,
                  const RootMoveObserver* root_move = nullptr);

    // Stop requests, from any thread or a signal handler: a set request
    // makes the running search stop at its next check; whoever sets it clears
    // it before the next search.
    void stop();
    void set_stop_request(bool stopped);
    // The request flag itself, for whoever sets it from a signal handler.
    static std::atomic<bool>& stop_flag();
    // Pondering: no deadline until ponderhit, which may come from another
    // thread and starts the budget from that moment.
    void start_pondering();
    void ponderhit();
    void stop_pondering();
    // A function the search calls at each clock check (nullptr: none).
    void set_check_hook(CheckHook hook);

  private:
    // The ply-0 list of the position, generated afresh.
    void prepare_root();
    // The full search, made when first needed.
    search::FullSearch& full_search();

    SearchKind kind_ = SearchKind::classic;
    int hash_mb_ = DEFAULT_HASH_MB;
    int multipv_ = 1;
    std::unique_ptr<search::FullSearch> full_;
};

// The board's pseudo-random numbers (the game's screens draw with them):
// seeding, and the next number from 0 to 32767.
void seed_random(uint16_t seed);
int16_t random();

} // namespace engine
