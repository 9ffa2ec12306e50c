// The full search's evaluation: the same score for a position and its colour
// mirror, the endings it scales towards a draw, and the passed pawn the
// kings decide.
#include "eval/full_eval.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "../board/walk.h"

namespace {

eval::Scratch scratch;

// The position with the board turned over and the colours swapped: White's
// pieces become Black's on the mirrored squares, and the other side moves.
std::string mirrored(const std::string& fen) {
    std::string fields[6];
    size_t at = 0;
    for (auto& f : fields) {
        const size_t end = std::min(fen.find(' ', at), fen.size());
        f = fen.substr(at, end - at);
        at = end + 1;
    }
    std::string ranks[8];
    for (int r = 0, from = 0; r < 8; ++r) {
        const size_t end = fields[0].find('/', static_cast<size_t>(from));
        ranks[r] = fields[0].substr(static_cast<size_t>(from), end - static_cast<size_t>(from));
        from = static_cast<int>(end) + 1;
    }
    const auto swap_case = [](std::string s) {
        for (char& c : s)
            c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                            : static_cast<char>(std::toupper(c));
        return s;
    };
    std::string board;
    for (int r = 7; r >= 0; --r) board += swap_case(ranks[r]) + (r ? "/" : "");
    std::string castle = fields[2] == "-" ? "-" : swap_case(fields[2]);
    std::sort(castle.begin(), castle.end()); // KQkq order: upper case first
    std::string ep = fields[3];
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return board + " " + (fields[1] == "w" ? "b" : "w") + " " + castle + " " + ep + " " +
           fields[4] + " " + fields[5];
}

int16_t score_of(const char* fen) {
    board_test::set_up(fen);
    return eval::full_eval(board_test::pos, scratch);
}

void compare_mirror() {
    const std::string fen = board::get_fen(board_test::pos);
    const int16_t here = eval::full_eval(board_test::pos, scratch);
    board::Position turned;
    const std::string other = mirrored(fen);
    ASSERT_FALSE(board::set_fen(turned, other)) << other;
    eval::Scratch s;
    ASSERT_EQ(eval::full_eval(turned, s), here) << fen << " against " << other;
}

} // namespace

TEST(FullEval, MirroredPositionsScoreTheSame) {
    board_test::walk_games(100, 160, compare_mirror);
}

TEST(FullEval, DrawishEndingsScaleTheLeadDown) {
    // A lone minor piece cannot win: nothing is left of its lead but the
    // side to move's bonus.
    EXPECT_EQ(score_of("8/8/3k4/8/8/3NK3/8/8 w - - 0 1"),
              score_of("8/8/3k4/8/8/4K3/8/8 w - - 0 1"));
    // A rook against a bishop without pawns keeps a quarter of its lead;
    // with a pawn beside the rook the lead stands.
    const int rook_bishop = score_of("8/8/3kb3/8/8/R3K3/8/8 w - - 0 1");
    EXPECT_GT(rook_bishop, 0);
    EXPECT_LT(rook_bishop, 100);
    EXPECT_GT(score_of("8/8/3kb3/8/8/R3K3/4P3/8 w - - 0 1"), 150);
    // Bishops of opposite colours halve a pawn more; on one colour they do not.
    const int opposite = score_of("8/5k2/4b3/8/3PP3/2B5/5K2/8 w - - 0 1");
    const int same = score_of("8/5k2/3b4/8/3PP3/2B5/5K2/8 w - - 0 1");
    const int tempo = eval::FULL_WEIGHTS.tempo; // not scaled
    EXPECT_LT(2 * (opposite - tempo), same - tempo + 40);
}

TEST(FullEval, PassedPawnCountsMoreWithItsKingBeforeIt) {
    // The same pawn on the sixth rank: escorted by its king, or with the
    // enemy king in front of it and its own far away.
    const int escorted = score_of("8/8/2KP4/8/8/8/8/6k1 w - - 0 1");
    const int stopped = score_of("3k4/8/3P4/8/8/8/8/6K1 w - - 0 1");
    EXPECT_GT(escorted, stopped + 40);
    // And in the ending it is worth more than in the middle game's static terms.
    board_test::set_up("8/8/2KP4/8/8/8/8/6k1 w - - 0 1");
    EXPECT_GT(escorted, eval::eval(board_test::pos, scratch));
}
