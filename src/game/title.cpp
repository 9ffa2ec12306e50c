#include "game/title.h"

#include "console/colors.h"
#include "console/conio.h"
#include "engine/engine.h"
#include "game/game.h"
#include "game/keyboard.h"

namespace game {

using namespace console;

namespace {

// Prints one character with cprintf("%c"), so that 0 is written as a cell too.
void put_char(char c) {
    cprintf("%c", c);
}

// Types a text up to its "z" end mark, one character every `pause` ms. At
// least one character is always printed.
void type_out(const char* text, int32_t pause) {
    const char* p = text;
    for (;;) {
        put_char(*p);
        delay(pause);
        if (*++p == 'z') break;
    }
}

// The logo: seven rows of text, each filled with NULs up to 79 characters.
constexpr int LOGO_ROWS = 7;
constexpr int LOGO_COLUMNS = 79;
constexpr const char* logo_text[LOGO_ROWS] = {
    R"(      _______     __    __       _______       _______      _______ )",
    R"(    /\   _____\  /\  \ /\  \   /\   _____\   /\   _____\   /\   _____\)",
    R"(    \ \  \____/  \ \  \__\  \  \ \  \____/_  \ \  \_____   \ \  \_____ )",
    R"(     \ \  \       \ \   ___  \  \ \   _____\  \ \_____   \  \ \_____   \ )",
    R"(      \ \  \_____  \ \  \_/\  \  \ \  \____/_  \/  ____\  \  \/  ____\  \ )",
    R"(       \ \________\ \ \__\\ \  \  \ \        \   /\        \   /\        \ )",
    R"(        \/________/  \/__/ \/__/   \/________/   \/________/   \/________/ )",
};
constexpr int16_t logo_colour[LOGO_ROWS] = {DARKGRAY,  CYAN, LIGHTCYAN, LIGHTCYAN,
                                            LIGHTCYAN, CYAN, DARKGRAY};

// The notice inside the frame: four rows of exactly 50 characters, no
// terminator.
constexpr int NOTICE_ROWS = 4;
constexpr int NOTICE_COLUMNS = 50;
constexpr char notice_text[NOTICE_ROWS][NOTICE_COLUMNS + 1] = {
    "  Play against the computer, or move both sides   ",
    "   Pick squares with the arrow keys and Enter.    ",
    " Lower-case letters run the commands of the menu  ",
    "  Esc leaves the game while you choose a square   ",
};

// One animation step for each character that is not a blank.
constexpr int16_t notice_steps() {
    int16_t n = 0;
    for (const auto& row : notice_text)
        for (int c = 0; c < NOTICE_COLUMNS; ++c)
            if (row[c] != ' ') ++n;
    return n;
}
static_assert(notice_steps() == 151);

// The frame's box-drawing characters.
constexpr char TOP_LEFT = static_cast<char>(201);
constexpr char HORIZONTAL = static_cast<char>(205);
constexpr char TOP_RIGHT = static_cast<char>(187);
constexpr char VERTICAL = static_cast<char>(186);
constexpr char BOTTOM_LEFT = static_cast<char>(200);
constexpr char BOTTOM_RIGHT = static_cast<char>(188);

void frame_cell(int16_t column, int16_t row, char c) {
    gotoxy(column, row);
    put_char(c);
}

// Draws the frame cells of track position a0 (0-83, round the frame from its
// top-left corner both ways at once).
void draw_track(int16_t a0) {
    if (a0 == 0) {
        frame_cell(8, 6, TOP_LEFT);
    } else if (a0 <= 19) {
        frame_cell(static_cast<int16_t>(a0 + 8), 6, HORIZONTAL);
        frame_cell(8, static_cast<int16_t>(7 + a0 / 2), VERTICAL);
    } else if (a0 == 20) {
        frame_cell(28, 6, HORIZONTAL);
        frame_cell(8, 17, BOTTOM_LEFT);
    } else if (a0 <= 62) {
        frame_cell(static_cast<int16_t>(a0 + 8), 6, HORIZONTAL);
        frame_cell(static_cast<int16_t>(a0 - 12), 17, HORIZONTAL);
    } else if (a0 == 63) {
        frame_cell(71, 6, TOP_RIGHT);
        frame_cell(51, 17, HORIZONTAL);
    } else if (a0 <= 82) {
        frame_cell(71, static_cast<int16_t>(a0 / 2 - 25), VERTICAL);
        frame_cell(static_cast<int16_t>(a0 - 12), 17, HORIZONTAL);
    } else {
        frame_cell(71, 16, VERTICAL);
        frame_cell(71, 17, BOTTOM_RIGHT);
    }
}

// The colour of track position a0 in pass b0 (the light's position): a white head of two
// positions, light gray ahead of it and up to two behind it.
int16_t track_colour(int16_t b0, int16_t a0) {
    if (a0 == b0 || a0 == b0 + 1) return WHITE;
    if (a0 == b0 + 2 || a0 == b0 + 3) return LIGHTGRAY;
    if (b0 > 1 && a0 == b0 - 1) return LIGHTGRAY;
    if (b0 > 2 && a0 == b0 - 2) return LIGHTGRAY;
    return DARKGRAY;
}

// Drops every waiting key code, then waits for one. The end of input (the
// terminal gone) ends the program here too, rather than running the next
// screen's animation for nobody.
void flush_and_wait(engine::Engine& e) {
    while (kbhit()) getch();
    if (getch() == KEY_EOF) leave(e);
}

} // namespace

void intro1(Session& session) {
    engine::Random& random = session.title_random();
    const char* xa = "W e l c o m e   t o       z"; // xa: the welcome line
    const char* xb = "   by Vep Dalsavor..      z"; // xb, xc: the credits
    const char* xc = "with graphics by Orbal    z";
    const char* xd = "Press any Key to begin..  z"; // xd: the prompt

    // The logo and the flags of the cells shown, fresh on every call.
    _setcursortype(NOCURSOR);
    char x2[LOGO_ROWS][LOGO_COLUMNS] = {}; // x2: the logo's characters
    for (int r = 0; r < LOGO_ROWS; ++r)
        for (int c = 0; logo_text[r][c] != '\0'; ++c) x2[r][c] = logo_text[r][c];
    int16_t x0[LOGO_ROWS][LOGO_COLUMNS] = {}; // x0: 1 for each logo cell shown

    // The random order differs from run to run: seeded from the clock.
    random.seed(static_cast<uint16_t>(epoch_seconds()));

    // The welcome line, typed out.
    _setcursortype(NOCURSOR);
    textcolor(DARKGRAY);
    clrscr();
    delay(500);
    print("\n\n\n\t\t\t   ");
    type_out(xa, 40);
    delay(500);

    // Every logo cell once, in random order.
    for (int16_t x = 0; x < LOGO_ROWS * LOGO_COLUMNS; ++x) {
        int16_t y, z; // the logo row and column drawn
        do {
            y = static_cast<int16_t>(random.next() % LOGO_ROWS);
            z = static_cast<int16_t>(random.next() % LOGO_COLUMNS);
        } while (x0[y][z] == 1);
        x0[y][z] = 1;
        textcolor(logo_colour[y]);
        gotoxy(static_cast<int16_t>(z + 2), static_cast<int16_t>(y + 8));
        put_char(x2[y][z]);
        delay(8);
    }

    // The credits and the prompt.
    textcolor(DARKGRAY);
    delay(500);
    gotoxy(27, 18);
    type_out(xb, 35);
    delay(500);
    gotoxy(27, 20);
    type_out(xc, 35);
    textcolor(CYAN);
    delay(800);
    gotoxy(27, 22);
    type_out(xd, 35);

    // One key ends the screen.
    flush_and_wait(session.engine());
    _setcursortype(NORMALCURSOR);
}

void frm1(Session& session) {
    _setcursortype(NOCURSOR);
    textcolor(LIGHTBLUE);
    clrscr();
    for (int16_t b0 = -40; b0 <= 86; ++b0) {
        if (b0 == -38) frm2(session.title_random());
        for (int16_t a0 = 0; a0 <= 83; ++a0) {
            textcolor(track_colour(b0, a0));
            draw_track(a0);
        }
        delay(30);
    }
    delay(1000);
    delay(1000);
    gotoxy(28, 20);
    textcolor(LIGHTBLUE);
    cprintf("PRESS ANY KEY TO BEGIN..");
    _setcursortype(NORMALCURSOR);
    flush_and_wait(session.engine());
}

void frm2(engine::Random& random) {
    char ch1[NOTICE_ROWS][NOTICE_COLUMNS]; // ch1: the notice's characters
    for (int r = 0; r < NOTICE_ROWS; ++r)
        for (int c = 0; c < NOTICE_COLUMNS; ++c) ch1[r][c] = notice_text[r][c];
    int16_t x1[NOTICE_ROWS][NOTICE_COLUMNS] = {}; // x1: 1 for each cell shown
    // ua: the trail of the last six cells picked, newest first: ua[0] their
    // rows, ua[1] their columns.
    int16_t ua[2][6] = {};
    static constexpr int16_t slot_colour[6] = {DARKGRAY, LIGHTGRAY, WHITE,
                                               WHITE,    LIGHTGRAY, DARKGRAY};

    _setcursortype(NOCURSOR);
    delay(800);
    constexpr int16_t steps = notice_steps();
    for (int16_t u2 = 0; u2 < steps; ++u2) { // u2: the step
        // Pick a cell not shown yet; blanks are marked shown as they are met.
        int16_t ya, xa; // the row and column picked
        do {
            ya = static_cast<int16_t>(random.next() % NOTICE_ROWS);
            xa = static_cast<int16_t>(random.next() % NOTICE_COLUMNS);
            ua[0][0] = ya;
            ua[1][0] = xa;
            if (ch1[ya][xa] == ' ') x1[ya][xa] = 1;
        } while (x1[ya][xa] == 1);
        x1[ya][xa] = 1;

        // Draw the trail, newest first; the last step leaves it dark gray.
        // u4: the oldest step still in the trail; u3: the trail slot drawn.
        const int16_t u4 = u2 < 6 ? int16_t{0} : static_cast<int16_t>(u2 - 5);
        int16_t u3 = 0;
        for (int16_t u1 = u4; u1 <= u2; ++u1, ++u3) {
            textcolor(u2 == steps - 1 ? int16_t{DARKGRAY} : slot_colour[u3]);
            gotoxy(static_cast<int16_t>(ua[1][u3] + 17), static_cast<int16_t>(9 + 2 * ua[0][u3]));
            put_char(ch1[ua[0][u3]][ua[1][u3]]);
            delay(10);
        }

        // Shift the trail by one slot; the oldest drops out.
        for (int16_t t1 = 4; t1 >= 0; --t1) {
            ua[0][t1 + 1] = ua[0][t1];
            ua[1][t1 + 1] = ua[1][t1];
        }
        ua[0][0] = 0;
        ua[1][0] = 0;
    }
}

} // namespace game
