#include "app/app.h"
#include "platform/platform.h"

#include <cstdio>

int main(int argc, char** argv) {
    prepare_process();
    // On a terminal every piece shows at once, the progress line included;
    // redirected, output is buffered and written out at the exit.
    if (stdout_is_terminal()) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
    return run_korvex(argc, argv);
}
