// The loop of the keyboard test drivers: prints the code of every key read
// from the console keyboard, one a line, until q.
#pragma once

#include "platform/platform.h"

#include <cstdio>

inline int print_key_codes_until_q() {
    for (;;) {
        const int code = read_key();
        std::printf("%d\n", code);
        if (code == 'q') {
            return 0;
        }
    }
}
