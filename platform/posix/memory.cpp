#include "platform/platform.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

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

// The C++ library's own requests (the drive table, an image's sheet and file
// names) have no way to hand a failure up without exceptions, and under a
// tight bound the system may not even have the memory to throw one. Where
// the system has none for such a request, the run ends as it does when it
// has none for the program's own blocks: with that line and status 1.
void* operator new(std::size_t bytes) {
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    if (memory == nullptr) {
        static bool ending = false;
        if (ending) {
            _exit(1); // a request made while the end itself runs
        }
        ending = true;
        std::fputs("Error: Not enough memory.\n", stdout);
        std::exit(1);
    }
    return memory;
}

void* operator new[](std::size_t bytes) {
    return ::operator new(bytes);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
