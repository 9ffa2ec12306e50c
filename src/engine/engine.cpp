/*
 * Keeps one game position together with its generated ply-0 move list, and routes searches,
 * evaluation and settings to the classic or the full search. The look-ups scan that list, so
 * whatever changes the position or may disturb the list ends in prepare_root. The full search, its
 * table and the network are built on first need; the line count and evaluation kind set before
 * then are kept in members and applied at creation. A strength level overrides the choice of
 * search and borrows the same threads, putting their settings back afterwards.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "board/attack.h"
#include "board/castling.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/perft.h"

namespace engine {

// Ply goes back to 0 first, because the look-ups read entries 0 up to first_move[1], the end of
// the ply-0 moves.
void Engine::prepare_root() {
    pos_.ply = 0;
    board::gen(pos_);
}

// The level's draws are seeded from the clock, so they differ from run to run unless seed_level is
// called.
Engine::Engine()
    : level_(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {
    prepare_root();
}

search::Searcher& Engine::in_force() {
    if (kind_ == SearchKind::full) return full_search();
    return classic_;
}

// Order matters here: the threads are constructed on the table, so it has to exist first, and
// hand_network does nothing until full_ is set.
search::Threads& Engine::full_search() {
    if (!full_) {
        tt_ = std::make_unique<search::TranspositionTable>();
        if (hash_mb_ != DEFAULT_HASH_MB) tt_->resize(static_cast<size_t>(hash_mb_));
        full_ = std::make_unique<search::Threads>(*tt_, control_, params_);
        full_->set_multipv(multipv_);
        hand_network();
    }
    return *full_;
}

const nnue::Network* Engine::network() {
    // The flag is set even when reading fails, so a missing network is tried once and then stays
    // null instead of being read again at each call.
    if (!network_read_) {
        std::string error;
        network_ = nnue::Network::embedded(error);
        network_read_ = true;
    }
    return network_.get();
}

// A null network makes the full search use the hand-written evaluation. Before the threads exist
// there is nothing to hand over; full_search calls this again once it has made them.
void Engine::hand_network() {
    if (full_) full_->set_network(eval_kind_ == EvalKind::network ? network() : nullptr);
}

void Engine::set_eval_kind(EvalKind kind) {
    eval_kind_ = kind;
    hand_network();
}

std::optional<std::string> Engine::set_eval_file(const std::string& path) {
    std::string error;
    std::unique_ptr<nnue::Network> net =
        path.empty() ? nnue::Network::embedded(error) : nnue::Network::read_file(path, error);
    // Returning before the swap leaves the network, its file name and the threads as they were,
    // which is also what network_text then reports.
    if (!net) return error + "; keeping " + network_text();
    // The threads are handed the new network before the old one goes.
    std::swap(network_, net);
    // Without this, the next call of network() would replace the network just loaded with the
    // built-in one.
    network_read_ = true;
    network_file_ = path;
    hand_network();
    return std::nullopt;
}

std::string Engine::network_text() {
    const nnue::Network* net = network();
    if (!net) return "the hand-written evaluation";
    return (network_file_.empty() ? std::string("the built-in network ") + nnue::embedded_name()
                                  : "the network " + network_file_) +
           " (hidden size " + std::to_string(net->hidden()) + ")";
}

std::string Engine::full_eval_text() {
    // Asking for the text builds the full search if it is not there yet, since the answer comes
    // from the threads' own network.
    if (!full_search().network()) return "the hand-written fuller evaluation";
    return network_text() + ", " + nnue::best_kernels().name + " loops";
}

void Engine::set_search(SearchKind kind) {
    kind_ = kind;
}

std::optional<std::string> Engine::set_hash_mb(int mb) {
    mb = std::clamp(mb, 1, MAX_HASH_MB);
    // Called for its effect: tt_ is null until the full search has been made.
    full_search();
    if (!tt_->resize(static_cast<size_t>(mb)))
        return "not enough memory for a table of " + std::to_string(mb) + " MB; keeping " +
               std::to_string(hash_mb_) + " MB";
    // Recorded only after the resize has succeeded, so the failure message above names the size
    // still in use.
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

std::optional<std::string> Engine::set_threads(int threads) {
    // The count is not stored in a member, unlike the line count, so the threads are made and
    // resized at once.
    const int wanted = std::clamp(threads, 1, MAX_THREADS);
    if (full_search().resize(wanted)) return std::nullopt;
    return "could not start " + std::to_string(wanted) + " threads; using " +
           std::to_string(full_->size());
}

std::span<const ParamInfo> Engine::tunable_params() {
    if constexpr (search::TUNING) return search::PARAM_TABLE;
    return {};
}

void Engine::set_param(const ParamInfo& p, int value) {
    // p.field is a pointer to member, so a single function sets whichever parameter the table
    // entry describes.
    params_.*p.field = std::clamp(value, p.least, p.most);
}

void Engine::set_level(std::optional<int> elo) {
    // Switching the level off leaves the old rating inside level_; level_on_ alone decides whether
    // it counts.
    level_on_ = elo.has_value();
    if (elo) level_.set_elo(*elo);
}

void Engine::seed_level(uint64_t seed) {
    level_.seed(seed);
}

void Engine::new_game() {
    board::init_board(pos_);
    prepare_root();
}

std::optional<std::string> Engine::set_fen(std::string_view fen) {
    auto error = board::set_fen(pos_, fen, chess960_);
    // Runs on failure as well, so the move list matches whatever position set_fen left behind.
    prepare_root();
    return error;
}

std::string Engine::fen() const {
    return board::get_fen(pos_);
}

// Only the move bytes are compared, so a Move whose other fields differ from the listed record is
// still found.
int Engine::listed(const Move& m) const {
    for (int i = 0; i < pos_.first_move[1]; ++i)
        if (pos_.gen_dat[i].m.b == m.b) return i;
    return -1;
}

bool Engine::legal(const Move& m) {
    return board::is_legal(pos_, m.b);
}

std::vector<Move> Engine::legal_moves() {
    std::vector<Move> out;
    for (int i = 0; i < pos_.first_move[1]; ++i)
        if (legal(pos_.gen_dat[i].m)) out.push_back(pos_.gen_dat[i].m);
    return out;
}

std::optional<Move> Engine::find_move(std::string_view text) {
    std::string wanted(text);
    // Only a fifth character, the promotion letter, is lowered. The cast to unsigned char is
    // needed because tolower is undefined for negative char values.
    if (wanted.size() == 5)
        wanted[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(wanted[4])));
    for (int i = 0; i < pos_.first_move[1]; ++i) {
        const Move m = pos_.gen_dat[i].m;
        // The first match by text decides: if it is pseudo-legal but leaves the king in check, the
        // result is empty and the scan does not go on.
        if (wanted == uci_text(m)) return legal(m) ? std::optional(m) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<Move> Engine::parse_move(const char* text) const {
    const int i = board::parse_move(pos_, text);
    if (i < 0) return std::nullopt;
    return pos_.gen_dat[i].m;
}

std::optional<Move> Engine::find_san(std::string_view text) {
    if (board::hist_full(pos_)) return std::nullopt;
    const int i = board::find_san(pos_, text);
    if (i < 0) return std::nullopt;
    return pos_.gen_dat[i].m;
}

std::string Engine::san(const Move& m) {
    // board::san takes an index into the list, not a move, so the move has to be located first.
    const int i = listed(m);
    if (i < 0 || board::hist_full(pos_)) return {};
    return board::san(pos_, i);
}

std::vector<std::string> Engine::record_san() const {
    // On a copy taken back to the record's start and played forward again,
    // so that the position stays as it is.
    board::Position p = pos_;
    std::vector<Move> moves(static_cast<std::size_t>(p.hply));
    // Runs from the newest move to the oldest: with three moves i is 2, 1, 0. Each move is read
    // before its takeback.
    for (std::size_t i = moves.size(); i-- > 0;) {
        moves[i] = p.hist_dat[i].m;
        board::takeback(p);
    }
    std::vector<std::string> out;
    out.reserve(moves.size());
    for (const Move& m : moves) {
        // Playing a move advances the ply, so it is reset each time to have the list generated at
        // ply 0, where the scan below looks.
        p.ply = 0;
        board::gen(p);
        int i = 0;
        while (i < p.first_move[1] && p.gen_dat[i].m.b != m.b) ++i;
        // An unlisted move yields an empty string instead of being skipped, so that entry i still
        // belongs to move i.
        out.push_back(i < p.first_move[1] ? board::san(p, i) : std::string());
        board::makemove(p, m.b);
    }
    return out;
}

std::string Engine::move_text(const Move& m) {
    return board::move_str(m.b);
}

std::string Engine::uci_text(const Move& m) const {
    // Negative when the move does not castle. In Chess960 a castling move e1g1 with the rook from
    // h1 has its target replaced by h1 and reads e1h1.
    const int rook = board::castling_rook(pos_, m.b);
    if (!chess960_ || rook < 0) return board::move_str(m.b);
    MoveBytes onto = m.b;
    onto.to = static_cast<int8_t>(rook);
    return board::move_str(onto);
}

std::optional<std::string> Engine::play(std::string_view text) {
    const std::optional<Move> m = find_move(text);
    if (!m || !play(*m)) return "illegal move: " + std::string(text);
    return std::nullopt;
}

bool Engine::play(const Move& m) {
    // Being listed only makes a move pseudo-legal; makemove then refuses one that leaves the king
    // in check. The short circuit keeps unlisted moves away from makemove.
    if (listed(m) < 0 || !board::makemove(pos_, m.b)) return false;
    prepare_root();
    return true;
}

bool Engine::take_back() {
    if (pos_.hply == 0) return false;
    board::takeback(pos_);
    prepare_root();
    return true;
}

void Engine::keep_last_records() {
    board::drop_history(pos_, GAME_RECORDS);
}

int Engine::moves_played() const {
    return pos_.hply;
}

bool Engine::full() const {
    return board::hist_full(pos_);
}

const char* Engine::result() const {
    return board::result_text(outcome());
}

Outcome Engine::outcome() const {
    // The test makes and takes back moves: on a copy, so that the position
    // stays as it is for any reader.
    board::Position p = pos_;
    return board::game_outcome(p);
}

int Engine::side() const {
    return pos_.side;
}

int Engine::color(int square) const {
    return pos_.color[square];
}

int Engine::piece(int square) const {
    return pos_.piece[square];
}

char Engine::piece_letter(int piece) {
    return board::piece_char[piece];
}

bool Engine::in_check() const {
    return board::in_check(pos_, pos_.side) != 0;
}

int Engine::castling() const {
    return pos_.castle;
}

int Engine::ep_square() const {
    return pos_.ep;
}

int Engine::fifty() const {
    return pos_.fifty;
}

uint16_t Engine::key() const {
    return pos_.hash;
}

Engine::Evaluation Engine::eval() {
    // A level up to search::PLAIN_MAX_ELO scores by the static evaluation,
    // as the classic search does; those above score as the full search.
    if (level_on_ && level_.settings().plain) return {classic_.evaluate(pos_), "level"};
    // A level still on at this point is above the plain range and plays on the full search, so it
    // is scored there even when the classic search is in force.
    if (kind_ == SearchKind::classic && !level_on_)
        return {classic_.evaluate(pos_), classic_.name()};
    search::Threads& full = full_search();
    return {full.evaluate(pos_), full.name(), full.network() ? "network" : "handwritten"};
}

uint64_t Engine::perft_divide(int depth, const std::function<void(MoveBytes, uint64_t)>& each) {
    try {
        const uint64_t total = board::perft_divide(pos_, depth, each);
        prepare_root();
        return total;
    } catch (...) {
        // perft works on the game's own position and move stacks, and either it or the callback
        // may throw; the ply-0 list is rebuilt on that path too before the exception goes on.
        prepare_root();
        throw;
    }
}

BenchResult Engine::bench() {
    // A stop left over from the last search must not cut the benchmark short.
    control_.stop_request.store(false);
    // Goes by the search in force alone; a strength level does not affect the benchmark.
    return in_force().bench();
}

std::size_t Engine::bench_positions() {
    return search::bench_positions().size();
}

std::optional<std::string> Engine::open_book() {
    return book_.open();
}

void Engine::close_book() {
    book_.close();
}

Answer Engine::search(const Limits& limits, const Reporter& report,
                      const RootMoveObserver* root_move) {
    prepare_root();
    // The book's lines are of ordinary chess.
    book::Book* book = chess960_ ? nullptr : &book_;
    const Answer a = level_on_ ? search_level(limits, report, root_move)
                               : in_force().search(pos_, limits, book, report, root_move);
    // The search may have sorted the list: back to the generator's order.
    prepare_root();
    return a;
}

Answer Engine::search_full(const Limits& limits, const Reporter& report,
                           const RootMoveObserver* root_move) {
    prepare_root();
    // Calls run, which is given no book, where the other paths call search with one. A strength
    // level is ignored too.
    const Answer a = full_search().run(pos_, limits, report, root_move);
    prepare_root();
    return a;
}

Answer Engine::search_level(const Limits& limits, const Reporter& report,
                            const RootMoveObserver* root_move) {
    search::Threads& threads = full_search();
    book::Book* book = chess960_ ? nullptr : &book_;
    const search::LevelSettings& settings = level_.settings();
    // The top level is the full search as it plays without a level.
    if (settings.full_strength) return threads.search(pos_, limits, book, report, root_move);
    // The level tightens a copy, so the caller's limits stay unchanged.
    Limits held = limits;
    level_.restrict(held);
    // These settings live in threads that search_full and eval share, hence the two resets after
    // the search.
    threads.set_multipv(settings.lines);
    threads.set_plain_evaluation(settings.plain);
    // Comes before the search so that the level starts afresh before the first iteration is
    // recorded.
    level_.begin();
    const Answer f = threads.search(
        pos_, held, book,
        [&](const Iteration& it) {
            // The level needs every reported iteration to choose from, so it records even when the
            // caller passed no reporter.
            level_.record(it);
            if (report) report(it);
        },
        root_move);
    threads.set_plain_evaluation(false);
    // Back to the user's own line count, not to 1.
    threads.set_multipv(multipv_);
    // A book move is played as it is; the level chooses only among searched lines.
    if (f.from_book) return f;
    // The choice may differ from the search's best move, which goes in beside the recorded lines.
    // The reply returned belongs to the chosen line, so pondering follows the move actually
    // played.
    const search::LevelLine line = level_.choose(pos_, limits.root_moves, {f.best, f.ponder, 0});
    return Answer{line.m, line.reply, false};
}

void Engine::stop() {
    // An atomic store, which is what lets another thread request the stop while a search is
    // running.
    control_.stop_request.store(true);
}

void Engine::set_stop_request(bool stopped) {
    control_.stop_request.store(stopped);
}

std::atomic<bool>& Engine::stop_flag() {
    return control_.stop_request;
}

void Engine::start_pondering() {
    control_.start_pondering();
}

void Engine::ponderhit() {
    control_.ponderhit();
}

void Engine::stop_pondering() {
    control_.stop_pondering();
}

void Engine::set_check_hook(CheckHook hook) {
    control_.check_hook = std::move(hook);
}

} // namespace engine
