// korvex-key-codes: prints the code of every key read from the console
// keyboard, one a line, until q; the tests type at it on a pseudo-terminal.
#include "tests/posix/print_key_codes.h"

#include <cstdio>

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("ready\n");
    return print_key_codes_until_q();
}
