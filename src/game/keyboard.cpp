#include "game/keyboard.h"

#include "console/conio.h"
#include "game/draw.h"
#include "game/game.h"

namespace game {

using namespace console;

namespace {

constexpr int16_t KEY_TURN = 114; // 'r'

} // namespace

void flash_message(const char* text) {
    gotoxy(20, 4);
    print("%s", text);
    delay(500);
    gotoxy(20, 4);
    for (const char* p = text; *p; ++p) print(" ");
}

void leave() {
    engine().close_book();
    throw Leave{0};
}

int16_t getch1() {
    static int16_t aa;
    aa = getch();
    if (aa == 0) aa = getch();
    if (aa == KEY_ESC || aa == KEY_EOF) leave();
    return aa;
}

au1 arros1(au1 au) {
    static int16_t ao, aa, ob;
    ao = 0;
    while (ao < 2 && au.uu == 0) {
        for (;;) {
            const int side = engine().side();
            // 1-3. The board and its edge labels, the cursor's column and row
            // highlighted.
            prnx1(au);
            textcolor(7);
            textbackground(0);
            for (ob = 0; ob < 8; ++ob) {
                textcolor(au.crs[side] % 8 == ob ? 7 : 8);
                gotoxy(static_cast<int16_t>(29 + 3 * ob), 15);
                cprintf("%c", 'a' + ob);
                textcolor(au.crs[side] / 8 == 7 - ob ? 7 : 8);
                gotoxy(25, static_cast<int16_t>(13 - ob));
                cprintf("%d", ob + 1);
            }
            // 4-6. The square under the cursor, as text and in large glyphs.
            ob = au.rx ? static_cast<int16_t>(63 - au.crs[side]) : au.crs[side];
            au.s[2 * ao] = static_cast<char>('a' + ob % 8);
            au.s[2 * ao + 1] = static_cast<char>('0' + 8 - ob / 8);
            cary1(au, ao);
            clear1(ao);
            // 7-9. One key.
            aa = getch1();
            if (aa == KEY_TURN) {
                au.rx = au.rx ? 0 : 1;
                au.crs[side] = static_cast<int16_t>(63 - au.crs[side]);
            } else {
                if (ao == 0) au = usrin1(aa, au);
                if (au.uu == 1) break;
                arrox(&au, aa);
            }
            if (aa == KEY_ENTER) break;
        }
        au.s[5] = 0;
        ++ao;
    }
    return au;
}

void arrox(au1* au, int16_t aa) {
    int16_t& c = au->crs[engine().side()];
    switch (aa) {
    case SCAN_UP:
        c = static_cast<int16_t>(c > 7 ? c - 8 : c + 56);
        break;
    case SCAN_DOWN:
        c = static_cast<int16_t>(c < 56 ? c + 8 : c - 56);
        break;
    case SCAN_LEFT:
        c = static_cast<int16_t>(c % 8 == 0 ? c + 7 : c - 1);
        break;
    case SCAN_RIGHT:
        c = static_cast<int16_t>((c + 1) % 8 == 0 ? c - 7 : c + 1);
        break;
    default:
        break;
    }
}

au1 usrin1(int16_t aa, au1 au) {
    switch (aa) {
    case 'a':
        au.cmpsd = static_cast<int16_t>(engine().side());
        au.uu = 1;
        break;
    case 'b':
        au.cmpsd = engine::EMPTY;
        au.uu = 1;
        break;
    case 'd': {
        // A depth below 1 would search nothing and leave the computer
        // without a move; it is refused like a depth that does not fit. No
        // number at all keeps the old depth silently.
        const ScannedInt depth = scan_int();
        if (depth.status == ScannedInt::Status::number && depth.value >= 1)
            limits().depth = depth.value;
        else if (depth.status != ScannedInt::Status::none)
            flash_message("- ILLEGAL -");
        au.uu = 1;
        break;
    }
    case 'e':
        if (engine().moves_played() == 0) break;
        au.cmpsd = engine::EMPTY;
        engine().take_back();
        au.uu = 1;
        break;
    case 'f':
        au.cmpsd = engine::EMPTY;
        au.rx = 0;
        au.crs[engine::LIGHT] = START_CURSOR_LIGHT;
        au.crs[engine::DARK] = START_CURSOR_DARK;
        engine().new_game();
        au.uu = 1;
        break;
    default:
        break;
    }
    return au;
}

void clear1(int16_t ao) {
    static int16_t s, t;
    if (ao != 0) return;
    for (s = 18; s <= 22; ++s)
        for (t = 42; t <= 66; ++t) {
            gotoxy(t, s);
            print(" ");
        }
}

} // namespace game
