#include "platform/platform.h"

#include <cstdlib>

APIRET DosAllocMem(void** memory, std::uint32_t bytes, std::uint32_t) {
    *memory = std::malloc(bytes == 0 ? 1 : bytes);
    return *memory != nullptr ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
}

APIRET DosFreeMem(void* memory) {
    std::free(memory);
    return NO_ERROR;
}
