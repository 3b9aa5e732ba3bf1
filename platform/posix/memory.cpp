#include "platform/platform.h"

#include <cstdlib>

// Blocks start on a page boundary, as the system's own page allocator gives
// them: the copy moves sectors between two such blocks and the kernel.
APIRET DosAllocMem(void** memory, std::uint32_t bytes, std::uint32_t) {
    constexpr std::size_t kPage = 4096;
    *memory = nullptr;
    if (posix_memalign(memory, kPage, bytes == 0 ? 1 : bytes) != 0) {
        *memory = nullptr;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return NO_ERROR;
}

APIRET DosFreeMem(void* memory) {
    std::free(memory);
    return NO_ERROR;
}
