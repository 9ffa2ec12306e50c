#include "pgn/clocks.h"

#include <cstdio>
#include <string_view>

namespace pgn {

namespace {

constexpr std::string_view CLK = "[%clk ";

// Reads the digits at `i` of `s` into `value`; false when there are none.
bool digits(std::string_view s, std::size_t& i, int64_t& value) {
    const std::size_t start = i;
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 9)
        value = 10 * value + (s[i++] - '0');
    return i > start;
}

// The time of the command "H:MM:SS[.f]]" at the start of `s`.
std::optional<int64_t> clock_at(std::string_view s) {
    std::size_t i = 0;
    int64_t h = 0, m = 0, sec = 0;
    if (!digits(s, i, h) || i >= s.size() || s[i++] != ':' || !digits(s, i, m) || m >= 60 ||
        i >= s.size() || s[i++] != ':' || !digits(s, i, sec) || sec >= 60)
        return std::nullopt;
    int64_t ms = ((h * 60 + m) * 60 + sec) * 1000;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (int64_t scale = 100; i < s.size() && s[i] >= '0' && s[i] <= '9'; scale /= 10, ++i)
            ms += (s[i] - '0') * scale;
    }
    if (i >= s.size() || s[i] != ']') return std::nullopt;
    return ms;
}

// True for a comment token that holds a clock command and nothing else.
bool only_clock(const std::string& token) {
    return token.size() > CLK.size() + 2 && token.front() == '{' && token.back() == '}' &&
           std::string_view(token).substr(1, CLK.size()) == CLK && token[token.size() - 2] == ']' &&
           token.find(']') == token.size() - 2;
}

// `ms` in whole seconds rounded down (none below 0) as H:MM:SS, or M:SS
// below an hour unless `hours` asks for them.
std::string hms(int64_t ms, bool hours) {
    const long long s = ms > 0 ? ms / 1000 : 0;
    char buf[32];
    if (hours || s >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    return buf;
}

} // namespace

std::string clock_text(int64_t ms) {
    return hms(ms, false);
}

std::string clock_comment(int64_t ms) {
    std::string comment = "{";
    comment += CLK;
    comment += hms(ms, true);
    comment += "]}";
    return comment;
}

std::optional<int64_t> clock_in(const std::vector<std::string>& note) {
    for (const std::string& token : note) {
        if (token.empty() || (token.front() != '{' && token.front() != ';')) continue;
        for (std::size_t at = token.find(CLK); at != std::string::npos;
             at = token.find(CLK, at + 1))
            if (const auto ms = clock_at(std::string_view(token).substr(at + CLK.size())))
                return ms;
    }
    return std::nullopt;
}

std::optional<int64_t> clock_after(const PgnGame& game, std::size_t index) {
    if (index + 1 >= game.notes.size()) return std::nullopt;
    return clock_in(game.notes[index + 1]);
}

void set_clock_after(PgnGame& game, std::size_t index, int64_t ms) {
    if (index >= game.moves.size()) return;
    if (game.notes.empty()) game.notes.resize(game.moves.size() + 1);
    std::vector<std::string>& note = game.notes[index + 1];
    std::string comment = clock_comment(ms);
    for (std::string& token : note)
        if (only_clock(token)) {
            token = std::move(comment);
            return;
        }
    note.insert(note.begin(), std::move(comment));
}

} // namespace pgn
