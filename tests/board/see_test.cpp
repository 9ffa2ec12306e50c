// Static exchange values of captures and quiet moves with known outcomes.
#include "fixture.h"

#include "board/see.h"

namespace {

TEST(See, KnownExchanges) {
    struct Case {
        const char* fen;
        const char* move;
        int value;
    };
    const Case cases[] = {
        // An undefended pawn, and one a pawn defends.
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 100},
        {"4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},
        // A knight or a queen for a defended pawn.
        {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", -200},
        {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", -800},
        // Bishop for knight.
        {"4k3/8/2p5/3n4/8/1B6/8/4K3 w - - 0 1", "b3d5", 0},
        // The rook behind the rook recaptures through it.
        {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},
        // Without that second rook the first is lost for the pawn.
        {"3rk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", -400},
        // A quiet move onto a square a pawn attacks.
        {"4k3/8/2p5/8/8/8/8/3RK3 w - - 0 1", "d1d5", -500},
        // Promotion, free and onto an attacked square.
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 800},
        {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -100},
        // En passant.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
        // The king takes back only where nothing takes it.
        {"8/8/8/3k4/3p4/8/3R4/3RK3 w - - 0 1", "d2d4", 100},
        {"8/8/8/3k4/3p4/8/3R4/4K3 w - - 0 1", "d2d4", -400},
        // The least valuable attacker takes back: the rook, not the king.
        {"4k3/8/2p5/3r4/8/8/3Q4/3RK3 b - - 0 1", "d5d2", 400},
    };
    for (const Case& c : cases) {
        board_test::set_up(c.fen);
        board::Position& pos = board_test::pos;
        board::gen(pos);
        const int i = board::parse_move(pos, c.move);
        ASSERT_GE(i, 0) << c.fen << ' ' << c.move;
        EXPECT_EQ(board::see(pos, pos.gen_dat[i].m.b), c.value) << c.fen << ' ' << c.move;
    }
}

} // namespace
