// A sheet's own bytes, read whole from the file it is held as, and the
// folder its file names are relative to.
#include "platform/posix/image/sheet/sheet_text.h"

#include "platform/posix/model/whole_read.h"

#include <sys/stat.h>

namespace {

constexpr std::int64_t kMaxSheetBytes = 1 << 20;

} // namespace

bool read_sheet_text(const OpenDrive& drive, std::string& text, SheetRefusal& refusal) {
    struct stat info;
    if (fstat(drive.hold_fd, &info) != 0) {
        refusal = SheetRefusal{0, "cannot be read"};
        return false;
    }
    if (info.st_size > kMaxSheetBytes) {
        refusal = SheetRefusal{0, "is no sheet: larger than 1 MiB"};
        return false;
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    if (!read_whole(drive.hold_fd, bytes.data(), bytes.size(), 0)) {
        refusal = SheetRefusal{0, "cannot be read"};
        return false;
    }
    return decode_sheet_text(bytes, text, refusal);
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}
