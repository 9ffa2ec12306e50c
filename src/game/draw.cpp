#include "game/draw.h"

#include "console/conio.h"
#include "game/game.h"

namespace game {

using namespace console;

namespace {

const char* glyph(char c) {
    static constexpr const char* letters[8] = {ba, bb, bc, bd, be, bf, bg, bh};
    static constexpr const char* digits[8] = {b1, b2, b3, b4, b5, b6, b7, b8};
    if (c >= 'a' && c <= 'h') return letters[c - 'a'];
    if (c >= '1' && c <= '8') return digits[c - '1'];
    return nullptr;
}

} // namespace

void prnx1(au1 au) {
    const engine::Engine& e = engine();
    for (int16_t a1 = 0; a1 < 64; ++a1) {
        const auto x1 = static_cast<int16_t>(28 + 3 * (a1 % 8));
        const auto y1 = static_cast<int16_t>(6 + a1 / 8);
        const int16_t sq = au.rx == 1 ? static_cast<int16_t>(63 - a1) : a1;
        textbackground((a1 % 2) != ((a1 & 8) == 0) ? 12 : 9);
        if (a1 == au.crs[e.side()]) {
            textbackground(7);
            if (e.color(sq) == engine::LIGHT) textcolor(8);
            if (e.color(sq) == engine::DARK) textcolor(0);
        } else {
            if (e.color(sq) == engine::LIGHT) textcolor(12);
            if (e.color(sq) == engine::DARK) textcolor(9);
        }
        gotoxy(x1, y1);
        if (e.color(sq) == engine::EMPTY)
            cprintf("   ");
        else
            cprintf(" %c ", engine::Engine::piece_letter(e.piece(sq)));
    }
}

void cary1(au1 au, int16_t hx) {
    char z[32];
    textbackground(0);
    for (int16_t br = 0; br < 2; ++br) {
        char os = au.s[2 * hx + br];
        if (au.rx == 1) {
            if (os >= 'a' && os <= 'h')
                os = static_cast<char>('a' + ('h' - os));
            else if (os >= '0' && os <= '8')
                os = static_cast<char>('1' + ('8' - os));
        }
        for (char& c : z) c = ' ';
        if (const char* g = glyph(os))
            for (int i = 0; i < 32; ++i) z[i] = g[i];
        for (int16_t a1 = 0; a1 < 30; ++a1) {
            const auto x1 = static_cast<int16_t>(13 + 2 * (a1 % 6) + 14 * br + 29 * hx);
            const auto y1 = static_cast<int16_t>(18 + a1 / 6);
            if (z[a1] == '(') textcolor(9);
            if (z[a1] == ')') textcolor(8);
            gotoxy(x1, y1);
            cprintf("%c", z[a1]);
        }
    }
}

int16_t toint(au1 au, int16_t str1) {
    const int tnt1 = (au.s[2 * str1] - 'a') % 8;
    const int tnt2 = 64 - 8 * (au.s[2 * str1 + 1] - '0');
    return static_cast<int16_t>(tnt1 + tnt2);
}

} // namespace game
