// korvex-key-codes: prints the code of every key read from the console
// keyboard, one a line, until q; the tests type at it on a pseudo-terminal.
#include "platform/platform.h"

#include <cstdio>

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("ready\n");
    for (;;) {
        const int code = read_key();
        std::printf("%d\n", code);
        if (code == 'q') {
            return 0;
        }
    }
}
