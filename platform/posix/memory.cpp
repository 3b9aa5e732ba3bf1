#include "platform/platform.h"

#include <unistd.h>

#include <cstdlib>

// Blocks start on a page boundary, as the system's own page allocator gives
// them: the copy moves sectors between two such blocks and the kernel.
APIRET DosAllocMem(void** memory, std::uint32_t bytes, std::uint32_t) {
    static const long page = sysconf(_SC_PAGESIZE);
    const std::size_t alignment = page > 0 ? static_cast<std::size_t>(page) : sizeof(void*);
    *memory = nullptr;
    if (posix_memalign(memory, alignment, bytes == 0 ? 1 : bytes) != 0) {
        *memory = nullptr;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return NO_ERROR;
}

APIRET DosFreeMem(void* memory) {
    std::free(memory);
    return NO_ERROR;
}
