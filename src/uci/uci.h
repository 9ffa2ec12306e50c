// The engine-protocol front end: reads one command per line and answers on
// the output stream, one flushed line at a time.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace uci {

class Protocol {
  public:
    explicit Protocol(std::ostream& out);

    // Runs one command line. Returns false when the program should end.
    bool command(std::string_view line);

    // Runs commands from `in` until quit or end of input.
    void run(std::istream& in);

  private:
    void send(const std::string& line);
    void cmd_uci();
    void cmd_position(std::string_view args);
    void cmd_go(std::string_view args);
    void cmd_display();
    void go_perft(std::string_view arg);

    std::ostream& out_;
};

} // namespace uci
