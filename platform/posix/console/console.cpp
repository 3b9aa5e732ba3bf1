#include "platform/posix/console/console.h"

#include <unistd.h>

bool stdout_is_terminal() {
    return isatty(STDOUT_FILENO) == 1;
}
