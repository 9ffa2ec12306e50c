#include <iostream>

#include "uci/uci.h"

int main() {
    std::ios::sync_with_stdio(false);
    uci::Protocol protocol(std::cout);
    protocol.run(std::cin);
    return 0;
}
