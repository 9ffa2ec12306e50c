// The code-page-437 character set: how each of its 256 characters is written
// to a terminal, in UTF-8 or, where the locale is not UTF-8, as plain ASCII.
#pragma once

#include <cstdint>
#include <string>

namespace console {

// The Unicode code point that shows character `ch`. Character 0 and 255 (the
// non-breaking space) show as a blank.
char32_t unicode_of(uint8_t ch);

// A printable ASCII stand-in for character `ch`: itself for 32 to 126, + - | =
// for the box-drawing characters, the base letter for accented letters, #
// for shades and blocks, and a near look-alike or ? for the rest.
char ascii_of(uint8_t ch);

// Appends the bytes that show `ch`: UTF-8 or ASCII. Never a control byte.
void append_glyph(std::string& out, uint8_t ch, bool utf8);

} // namespace console
