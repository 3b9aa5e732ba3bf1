#include "cdrom/cdrom.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uint32_t kOpenFlags = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
constexpr std::uint32_t kOpenMode = OPEN_FLAGS_DASD | OPEN_FLAGS_WRITE_THROUGH | OPEN_FLAGS_FAIL_ON_ERROR |
                                    OPEN_FLAGS_NOINHERIT | OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY;
static_assert(kOpenFlags == 0x0001 && kOpenMode == 0xE090);

void print_open_failure(APIRET status, const char* drive_name) {
    switch (status) {
    case ERROR_INVALID_DRIVE:
        std::printf("Drive %s is invalid.\n", drive_name);
        break;
    case ERROR_NOT_READY:
        std::printf("Drive %s is not ready.\n", drive_name);
        break;
    case ERROR_SHARING_VIOLATION:
        std::printf("Drive %s is currently locked by another process.\n", drive_name);
        break;
    case ERROR_NETWORK_ACCESS_DENIED:
        std::printf("Drive %s is a network drive.\n", drive_name);
        break;
    default:
        std::printf("error %d opening drive %s\n", static_cast<int>(status), drive_name);
        break;
    }
}

} // namespace

DriveHandle open_drive(const char* drive_name) {
    HFILE handle = 0;
    std::uint32_t action = 0;
    const APIRET status = DosOpen(drive_name, &handle, &action, 0, FILE_NORMAL, kOpenFlags, kOpenMode, nullptr);
    if (status != NO_ERROR) {
        print_open_failure(status, drive_name);
        const char* reason = open_failure_reason();
        if (*reason != '\0') {
            std::printf("%s\n", reason);
        }
        std::exit(3);
    }
    return handle;
}
