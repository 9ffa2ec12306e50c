// The engine as both front ends see it: one position with its game record,
// the moves and the result of that position, searches with limits, and the
// tools (benchmark, perft, static score). Each Engine owns its position, its
// search state and its book; engines are independent of one another, and a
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

#include "board/chess960.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/random.h"
#include "book/book.h"
#include "nnue/network.h"
#include "search/bench.h"
#include "search/budget.h"
#include "search/classic.h"
#include "search/clock.h"
#include "search/control.h"
#include "search/level.h"
#include "search/limits.h"
#include "search/params.h"
#include "search/searcher.h"
#include "search/threads.h"
#include "search/tt.h"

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
// How a game stands: going on, mated, stalemate, drawn by repetition or by
// the fifty-move rule.
using Outcome = board::outcome;

// The sides and the empty square, as the board arrays hold them.
inline constexpr int LIGHT = board::LIGHT;
inline constexpr int DARK = board::DARK;
inline constexpr int EMPTY = board::EMPTY;
// The kinds of piece, as piece() gives them.
inline constexpr int PAWN = board::PAWN;
inline constexpr int KNIGHT = board::KNIGHT;
inline constexpr int BISHOP = board::BISHOP;
inline constexpr int ROOK = board::ROOK;
inline constexpr int QUEEN = board::QUEEN;
inline constexpr int KING = board::KING;

// True when a move takes a piece (en passant too), and when it promotes.
constexpr bool captures(const board::move& m) {
    return (m.b.bits & board::BITS_CAPTURE) != 0;
}
constexpr bool promotes(const board::move& m) {
    return (m.b.bits & board::BITS_PROMOTE) != 0;
}
// True when a move castles: the king from its square (m.b.from) to its
// destination on the g- or c-file (m.b.to), which in Chess960 may be the
// same square.
constexpr bool castles(const board::move& m) {
    return (m.b.bits & board::BITS_CASTLE) != 0;
}

// The start positions of Chess960 by their numbers, 0 to CHESS960_POSITIONS
// - 1 (CHESS960_ORDINARY the ordinary one): the FEN of each, both sides with
// both rights, and the number of a FEN that is one.
inline constexpr int CHESS960_POSITIONS = board::CHESS960_POSITIONS;
inline constexpr int CHESS960_ORDINARY = board::CHESS960_ORDINARY;
using board::chess960_fen;
using board::chess960_number;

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
using Limits = search::Limits;

// A tunable parameter of the full search: name, value, range and step.
using ParamInfo = search::ParamInfo;

// The budget of a move on a chess clock (see search/budget.h).
inline constexpr int CLOCK_RESERVE = search::CLOCK_RESERVE;
using search::clock_budget;
using search::clock_hard_limit;
using search::clock_nearly_out;

// The answer of a search.
using Answer = search::Answer;

inline constexpr int BENCH_DEPTH = search::BENCH_DEPTH;

// The two searches: the classic one, and the full one with its
// transposition table, pruning, MultiPV and threads.
enum class SearchKind { classic, full };

// What the full search scores positions with: the network, or the
// hand-written fuller evaluation it played with before (for comparison).
enum class EvalKind { network, handwritten };

// Hash: the full search's table in megabytes.
inline constexpr int DEFAULT_HASH_MB = search::TranspositionTable::DEFAULT_MB;
inline constexpr int MAX_HASH_MB = search::TranspositionTable::MAX_MB;
inline constexpr int MAX_MULTIPV = search::Manager::MAX_MULTIPV;
// The ratings a strength level takes (see set_level).
inline constexpr int MIN_ELO = search::MIN_ELO;
inline constexpr int MAX_ELO = search::MAX_ELO;
// The highest level on the static evaluation, the top before full strength
// joined the levels.
inline constexpr int PLAIN_MAX_ELO = search::PLAIN_MAX_ELO;
// Threads: how many threads the full search uses.
inline constexpr int MAX_THREADS = search::Threads::MAX_THREADS;

// The undo records a game keeps at most: half of the undo stack, so that the
// search always has the other half for its line.
inline constexpr int GAME_RECORDS = board::HIST_STACK_SIZE / 2;

// An engine: a position with its game record, a search and a book. Moves
// are values (Move): those of legal_moves() and of the look-ups, which play()
// and san() take. One thread at a time uses an Engine, except for the stop
// and ponderhit requests, which may come from any thread.
class Engine {
  public:
    // An engine on the initial position, its book closed, the classic search
    // in force.
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // A new game from the initial position.
    void new_game();
    // The position of `fen`; on an error the message, with the position as it
    // was.
    std::optional<std::string> set_fen(std::string_view fen);
    // The FEN of the position.
    std::string fen() const;

    // Chess960: set_fen then reads castling rights by their rooks (X-FEN's
    // K, Q, k and q for the outermost rook on that side of the king, and
    // Shredder-FEN's file letters), find_move and uci_text take castling as
    // the king's move onto its own rook (e1h1), and the book does not
    // answer. Off at first; it stays as set through new games and FENs.
    void set_chess960(bool on) { chess960_ = on; }
    bool chess960() const { return chess960_; }

    // The legal moves of the position, in the order the generator lists them.
    std::vector<Move> legal_moves();
    // The legal move that coordinate text names exactly, promotion piece
    // included ("e7e8n" is the knight; an upper-case letter, as some GUIs
    // send it, as well), as uci_text writes it.
    std::optional<Move> find_move(std::string_view text);
    // The generated move (legal or not) that the game's text names: the
    // from- and to-square, and a fifth character N, B or R for that
    // under-promotion, anything else for the queen. `text` needs four
    // readable characters (or a terminator before them).
    std::optional<Move> parse_move(const char* text) const;
    // The legal move that standard algebraic notation names, when exactly one
    // does. It also takes the forms other programs write: 0-0, marks such as
    // + # ! ?, "e.p.", e8Q. None when the game is full.
    std::optional<Move> find_san(std::string_view text);
    // The standard algebraic notation of a legal move ("Nbd7", "exd6",
    // "e8=Q+", "O-O", "Qh4#"); empty when the move is not legal or the game
    // is full.
    std::string san(const Move& m);
    // The standard algebraic notation of the moves of the game record, oldest
    // first: each written in the position it was played in, from the position
    // the record starts at.
    std::vector<std::string> record_san() const;
    // The coordinate text of a move ("e2e4", "e7e8q"), castling as the
    // king's move to its destination (e1g1).
    static std::string move_text(const Move& m);
    // The coordinate text of a move of this game for the engine protocol:
    // move_text, but in Chess960 castling as the king's move onto its own
    // rook's home square (e1h1, g1h1), as GUIs expect there.
    std::string uci_text(const Move& m) const;
    // Plays a move named by coordinate text; the message when it is not legal.
    std::optional<std::string> play(std::string_view text);
    // Plays a move of the position; false (nothing changed) when the
    // generator does not list it or it leaves the king in check.
    bool play(const Move& m);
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
    // How the game stands in the position: the result that line tells.
    Outcome outcome() const;

    // The position, for drawing.
    int side() const;
    int color(int square) const;
    int piece(int square) const;
    // The letter of a piece kind ('P', 'N', ..., 'K').
    static char piece_letter(int piece);
    uint16_t key() const;
    // True when the side to move is in check.
    bool in_check() const;
    // The castling rights (bits 1 and 2: White's king and queen side, 4 and
    // 8: Black's), the en-passant target square (-1 for none) and the
    // half-moves since the last capture or pawn move.
    int castling() const;
    int ep_square() const;
    int fifty() const;

    // The static score for the side to move as the search in force scores
    // its leaves, and the name of that search: "classic", "full", or
    // "level" at a strength level up to search::PLAIN_MAX_ELO (the full
    // search on the static evaluation); for the full search, at a level
    // above or without one, also what scores it: "network" or
    // "handwritten" (nullptr for the others).
    struct Evaluation {
        int score;
        const char* search;
        const char* by = nullptr;
    };
    Evaluation eval();
    // Per root move, its perft count to `depth`; returns the total. Throws
    // std::length_error when the depth is too deep for the move stacks.
    uint64_t perft_divide(int depth, const std::function<void(MoveBytes, uint64_t)>& each);
    // The benchmark: every benchmark position searched, on a position of the
    // benchmark's own, without book or deadline, after a stop request left
    // over is cleared, by the search in force: the classic one to
    // BENCH_DEPTH, the full one on one thread to its own depth from a
    // cleared table. The game's position is not touched.
    BenchResult bench();
    // The number of benchmark positions.
    static std::size_t bench_positions();

    // The book: opened (a message when it cannot be) or closed.
    std::optional<std::string> open_book();
    void close_book();

    // The search that search() and bench() use.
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
    // The number of threads the full search uses, from 1 to MAX_THREADS,
    // started at once; the classic search always uses one. The message when
    // not all of them could be started, with those that could be kept.
    std::optional<std::string> set_threads(int threads);

    // What the full search scores positions with, and so the strength
    // levels above search::PLAIN_MAX_ELO; those up to it keep the static
    // evaluation they were measured with whatever is set here.
    void set_eval_kind(EvalKind kind);
    EvalKind eval_kind() const { return eval_kind_; }
    // The network of the file at `path` in force, or for an empty path the
    // one built into the program; the message naming the fault when the
    // file is refused (cannot be read, wrong size, wrong header, truncated,
    // damaged), with the network in force kept.
    std::optional<std::string> set_eval_file(const std::string& path);
    // The network in force, as text: its file (or "the built-in network"
    // and the built-in file's name) and its hidden size.
    std::string network_text();
    // What the full search scores positions with, as text: the network in
    // force (network_text()) and the inner loops it runs on this processor
    // ("portable", "sse2", "avx2"), or the hand-written fuller evaluation.
    std::string full_eval_text();

    // The full search's tunable parameters (search/params.h) that can be
    // set: every one in a tuning build (CMake option CHESS_TUNING), none in
    // a normal one, where they are constants.
    static std::span<const ParamInfo> tunable_params();
    // Sets parameter `p`, one of tunable_params(), to `value`, within its
    // range; the searches from the next on play with it.
    void set_param(const ParamInfo& p, int value);

    // A strength level: search() then plays at rating `elo` (MIN_ELO to
    // MAX_ELO, clamped) with the full search, whatever search is in force,
    // MAX_ELO being the full search as it plays without a level; none: at
    // full strength with the search in force.
    void set_level(std::optional<int> elo);
    std::optional<int> level() const {
        return level_on_ ? std::optional(level_.elo()) : std::nullopt;
    }
    // Seeds the level's draws: the same seed, position and search state give
    // the same move.
    void seed_level(uint64_t seed);

    // Searches the position within `limits`: the book's move when it has one,
    // else, at a strength level, the level's move (see search::Level), else
    // iterative deepening by the search in force, calling `report` after
    // each completed iteration and `root_move` before each root move is
    // searched. Stop, ponderhit and the check hook reach every thread of the
    // full search.
    Answer search(const Limits& limits, const Reporter& report = nullptr,
                  const RootMoveObserver* root_move = nullptr);
    // The full search of the position within `limits`, whatever search is
    // in force and without the book, on the threads and lines set for it: a
    // search that leaves the book's random draws and the search in force as
    // they were (the game's hint).
    Answer search_full(const Limits& limits, const Reporter& report = nullptr,
                       const RootMoveObserver* root_move = nullptr);

    // Stop requests, from any thread or a signal handler: a set request
    // makes the running search stop at its next check; whoever sets it clears
    // it before the next search.
    void stop();
    void set_stop_request(bool stopped);
    // This engine's request flag itself, for whoever sets it from a signal
    // handler.
    std::atomic<bool>& stop_flag();
    // Pondering: no deadline until ponderhit, which may come from another
    // thread and starts the budget from that moment.
    void start_pondering();
    void ponderhit();
    void stop_pondering();
    // A function the search calls at each clock check (nullptr: none; see
    // search::CheckHook).
    void set_check_hook(CheckHook hook);

  private:
    // The ply-0 list of the position, generated afresh after every change,
    // so that the look-ups and result() see the position as it stands.
    void prepare_root();
    // The index of `m` in the ply-0 list, or -1.
    int listed(const Move& m) const;
    // True when makemove accepts `m`, a move of the ply-0 list.
    bool legal(const Move& m);

    // The full search's table and threads, made when first needed.
    search::Threads& full_search();
    // The network in force, read when first needed; nullptr only if the
    // built-in one could not be read (the hand-written evaluation stands in,
    // and set_eval_file("") names the fault).
    const nnue::Network* network();
    // What the full search scores with, as set, handed to its threads.
    void hand_network();
    // The search in force.
    search::Searcher& in_force();
    // The level's move: the full search on its lines within the level's nodes.
    Answer search_level(const Limits& limits, const Reporter& report,
                        const RootMoveObserver* root_move);

    board::Position pos_;
    // The requests both searches heed: stop, pondering, the check hook.
    search::Control control_;
    search::Classic classic_{control_};
    // The full search's tunable parameters (set only in a tuning build).
    search::Params params_;
    book::Book book_;
    SearchKind kind_ = SearchKind::classic;
    bool chess960_ = false;
    int hash_mb_ = DEFAULT_HASH_MB;
    int multipv_ = 1;
    bool level_on_ = false;
    search::Level level_;
    EvalKind eval_kind_ = EvalKind::network;
    std::unique_ptr<nnue::Network> network_;
    std::string network_file_; // empty: the built-in one
    bool network_read_ = false;
    std::unique_ptr<search::TranspositionTable> tt_;
    // After the table and the network, so that the threads end before they go.
    std::unique_ptr<search::Threads> full_;
};

// The board's pseudo-random generator, for the game's screens, and the
// well-mixed 64-bit draw for the engine's own choices.
using Random = board::Random;
using board::splitmix64;

} // namespace engine
