// The program the process runner's tests run: it carries out its arguments
// in order, each an action.
//   out:TEXT  err:TEXT   write TEXT to standard output / error
//   args                 write each later argument as [ARG] on a line of its own, and stop
//   cat                  copy standard input to standard output as it comes, to its end
//   both:N               write N bytes to each of standard output and error, in turns
//   pwd  env:NAME        write the working directory / NAME's value or (unset), and a new line
//   exit:N  signal:N     end with status N / by signal N
//   hang                 wait for ever
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

void put(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::exit(3);
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string action = argv[i];
        const std::size_t colon = action.find(':');
        const std::string verb = action.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : action.substr(colon + 1);
        if (verb == "out") {
            put(1, value);
        } else if (verb == "err") {
            put(2, value);
        } else if (verb == "args") {
            for (++i; i < argc; ++i) {
                put(1, "[");
                put(1, argv[i]);
                put(1, "]\n");
            }
        } else if (verb == "cat") {
            char buf[4096];
            for (ssize_t n; (n = read(0, buf, sizeof buf)) > 0;)
                put(1, std::string(buf, static_cast<std::size_t>(n)));
        } else if (verb == "both") {
            for (long left = std::atol(value.c_str()); left > 0; left -= 4096) {
                const std::string chunk(static_cast<std::size_t>(left < 4096 ? left : 4096), 'x');
                put(1, chunk);
                put(2, chunk);
            }
        } else if (verb == "pwd") {
            char here[4096];
            put(1, std::string(getcwd(here, sizeof here) ? here : "?") + "\n");
        } else if (verb == "env") {
            const char* v = std::getenv(value.c_str());
            put(1, std::string(v ? v : "(unset)") + "\n");
        } else if (verb == "exit") {
            return std::atoi(value.c_str());
        } else if (verb == "signal") {
            signal(std::atoi(value.c_str()), SIG_DFL);
            raise(std::atoi(value.c_str()));
        } else if (verb == "hang") {
            for (;;) pause();
        } else {
            put(2, "unknown action " + action + "\n");
            return 2;
        }
    }
    return 0;
}
