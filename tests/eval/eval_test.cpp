// Static evaluation: whole scores of small positions and the single terms.
#include "eval/eval.h"

#include "../board/fixture.h"

using board_test::pos;
using board_test::set_up;

// The scratch values the evaluations of these tests leave.
eval::Scratch scratch;

namespace {

int16_t eval_of(const char* fen) {
    set_up(fen);
    return eval::eval(pos, scratch);
}

} // namespace

TEST(Eval, KnownScores) {
    struct Case {
        const char* fen;
        int16_t score;
    };
    const Case cases[] = {
        // Each side: 3100 + 800 - 80 (d- and e-pawns) - 60 (knights) - 40 (bishops).
        {board::START_FEN, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0},
        // After e2e4 the e-pawn goes from -40 to +8.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -48},
        // 100 + 5 - 20 (isolated) + 120 (passed on row 1); kings 30 each.
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", 205},
        // e3 and e4 doubled, all three isolated and passed.
        {"4k3/8/8/8/4P3/4P3/4P3/4K3 w - - 0 1", 298},
        // 500 + 15 open file + 20 on row 1; both kings 0 in their corners.
        {"7k/3R4/8/8/8/8/8/K7 w - - 0 1", 535},
        // DARK pieces exactly 1200: LIGHT's king uses the endgame table (10).
        {"2bqk3/8/8/8/8/8/5PPP/6K1 w - - 0 1", -840},
        // 1400: middle-game king, 40 - 15 - 15 - 7 = 3, scaled to 1.
        {"2rqk3/8/8/8/8/8/5PPP/6K1 w - - 0 1", -1084},
        // After e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1: LIGHT's king term +40.
        {"r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4", -40},
        // Rook files: open +15 (LIGHT a1), half-open +10, closed 0.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 515},
        {"4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", 410},
        {"4k3/p7/8/8/8/8/P7/R3K3 w - - 0 1", 500},
        // DARK rook: open file on row 6 gives 35; half-open 10.
        {"4k3/8/8/8/8/8/r7/4K3 b - - 0 1", 535},
        {"r3k3/8/8/8/8/8/P7/4K3 b - - 0 1", 410},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_of(c.fen), c.score) << c.fen;
}

TEST(Eval, QueenAddsOnlyHerMaterial) {
    const int16_t without = eval_of("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    for (const char* fen : {"4k3/8/Q7/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/3Q4/8/8/4P3/4K3 w - - 0 1",
                            "4k3/8/8/8/8/8/4P3/4K2Q w - - 0 1"})
        EXPECT_EQ(eval_of(fen), without + 900) << fen;
}

TEST(Eval, PawnTerms) {
    struct Case {
        const char* fen;
        int sq;
        int16_t (*term)(const eval::Scratch&, int);
        int16_t value;
        const char* what;
    };
    const Case cases[] = {
        // LIGHT d2, e2, e3: e3 is doubled (-10) and passed (+40), table -10.
        {"4k3/8/8/8/8/4P3/3PP3/4K3 w - - 0 1", 44, eval::eval_light_pawn, 20, "doubled"},
        {"4k3/8/8/8/8/4P3/3PP3/4K3 w - - 0 1", 52, eval::eval_light_pawn, -20, "rearmost"},
        // LIGHT e3 with d4 ahead of it and no f-pawn: backward; DARK e6 stops
        // it from counting as passed.
        {"4k3/8/4p3/8/3P4/4P3/8/4K3 w - - 0 1", 44, eval::eval_light_pawn, -18, "backward"},
        {"4k3/8/4p3/8/3P4/4P3/8/4K3 w - - 0 1", 35, eval::eval_light_pawn, 8, "not passed"},
        {"4k3/8/4p3/8/3P4/4P3/8/4K3 w - - 0 1", 20, eval::eval_dark_pawn, -30, "isolated"},
        // Pawns level on neighbouring files do not stop each other.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 28, eval::eval_light_pawn, 72, "passed"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 27, eval::eval_dark_pawn, 48, "passed"},
        // DARK e5 with d6 behind on its neighbour: not backward (d6 is behind).
        {"4k3/8/3p4/4p3/8/8/8/4K3 w - - 0 1", 28, eval::eval_dark_pawn, 68, "not backward"},
        // DARK d6 with e5 advanced and no c-pawn: backward, table -10.
        {"4k3/8/3p4/4p3/8/8/8/4K3 w - - 0 1", 19, eval::eval_dark_pawn, 22, "backward"},
        // DARK f7, f6: f6 is doubled, isolated and passed, table 3.
        {"4k3/5p2/5p2/8/8/8/8/4K3 w - - 0 1", 21, eval::eval_dark_pawn, 13, "doubled"},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        eval::eval(pos, scratch);
        EXPECT_EQ(c.term(scratch, c.sq), c.value) << c.what << " " << c.sq << " in " << c.fen;
    }
}

TEST(Eval, ShelterTerms) {
    struct Case {
        const char* fen;
        int16_t (*term)(const eval::Scratch&, int);
        int16_t by_file[8]; // files a to h
    };
    const Case cases[] = {
        {board::START_FEN, eval::eval_lkp, {0, 0, 0, 0, 0, 0, 0, 0}},
        {board::START_FEN, eval::eval_dkp, {0, 0, 0, 0, 0, 0, 0, 0}},
        // LIGHT a2, b3, c4; DARK d3, e4.
        {"4k3/8/8/8/2P1p3/1P1p4/P7/4K3 w - - 0 1",
         eval::eval_lkp,
         {-15, -25, -35, -35, -30, -40, -40, -40}},
        {"4k3/8/8/8/2P1p3/1P1p4/P7/4K3 w - - 0 1",
         eval::eval_dkp,
         {-25, -25, -25, -35, -35, -40, -40, -40}},
        // LIGHT a6 and b5: on DARK's third and fourth ranks.
        {"4k3/8/P7/1P6/8/8/8/4K3 w - - 0 1",
         eval::eval_dkp,
         {-35, -30, -40, -40, -40, -40, -40, -40}},
        {"4k3/8/P7/1P6/8/8/8/4K3 w - - 0 1",
         eval::eval_lkp,
         {-35, -35, -40, -40, -40, -40, -40, -40}},
        // DARK f7, g6, h7.
        {"4k3/5p1p/6p1/8/8/8/8/4K3 w - - 0 1",
         eval::eval_dkp,
         {-40, -40, -40, -40, -40, -15, -25, -15}},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        eval::eval(pos, scratch);
        for (int f = 1; f <= 8; ++f)
            EXPECT_EQ(c.term(scratch, f), c.by_file[f - 1]) << f << " " << c.fen;
    }
}

TEST(Eval, KingTerms) {
    struct Case {
        const char* fen;
        int sq;
        int16_t (*term)(const eval::Scratch&, int);
        int16_t value;
        const char* what;
    };
    const Case cases[] = {
        // King d1, no pawn on files c, d, e: -20 (table) - 30, full scale.
        {"rnbqkbnr/8/8/8/8/8/PP3PPP/RNBK1BNR w - - 0 1", 59, eval::eval_light_king, -50,
         "open centre"},
        // The same against queen and rook: -50 * 1400 / 3100 = -22.58, truncated
        // towards zero.
        {"r2qk3/8/8/8/8/8/PP3PPP/3K4 w - - 0 1", 59, eval::eval_light_king, -22, "scaled"},
        // King g1 with g2, h2 and no f-pawn: 40 + 0 + 0 + (-25 / 2 = -12).
        {"rnbqkbnr/5ppp/8/8/8/8/6PP/6K1 w - - 0 1", 62, eval::eval_light_king, 28, "half of -25"},
        // DARK king g8 after castling with f7, g7, h7 at home: 40, full scale.
        {"rnbq1rk1/5ppp/8/8/8/8/8/RNBQKBNR w - - 0 1", 6, eval::eval_dark_king, 40 - 15 - 15 - 7,
         "no enemy pawns"},
        // DARK king c8 with a7, b7, c7 and an enemy pawn on c5: -5 / 2 = -2.
        {"2k5/ppp5/8/2P5/8/8/8/RNBQKBNR w - - 0 1", 2, eval::eval_dark_king, 40 - 15 - 15 - 2,
         "queen side"},
    };
    for (const Case& c : cases) {
        set_up(c.fen);
        eval::eval(pos, scratch);
        EXPECT_EQ(c.term(scratch, c.sq), c.value) << c.what << " in " << c.fen;
    }
}

TEST(Eval, GuardFilesAndMaterialSummary) {
    set_up("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBN1 w - - 0 1");
    eval::eval(pos, scratch);
    EXPECT_EQ(scratch.pawn_rank[board::LIGHT][0], 0);
    EXPECT_EQ(scratch.pawn_rank[board::LIGHT][9], 0);
    EXPECT_EQ(scratch.pawn_rank[board::DARK][0], 7);
    EXPECT_EQ(scratch.pawn_rank[board::DARK][9], 7);
    EXPECT_EQ(scratch.pawn_rank[board::LIGHT][8], 0);
    EXPECT_EQ(scratch.pawn_rank[board::DARK][8], 1);
    EXPECT_EQ(scratch.piece_mat[board::LIGHT], 2600);
    EXPECT_EQ(scratch.piece_mat[board::DARK], 3100);
    EXPECT_EQ(scratch.pawn_mat[board::LIGHT], 700);
    EXPECT_EQ(scratch.pawn_mat[board::DARK], 800);
}
