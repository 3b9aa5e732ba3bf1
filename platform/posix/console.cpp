#include "platform/platform.h"

#include <sys/stat.h>
#include <unistd.h>

bool stdout_is_terminal() {
    return isatty(STDOUT_FILENO) == 1;
}

bool path_exists(const char* name) {
    struct stat info;
    return stat(name, &info) == 0;
}
