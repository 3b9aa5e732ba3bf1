#include "platform/posix/image/image_sheets.h"

#include "platform/posix/image/common/image_source.h"
#include "platform/posix/image/common/image_spans.h"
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

APIRET open_lone_bin(OpenDrive& drive, SheetRefusal& refusal) {
    ImageSource source{};
    std::string why;
    // An audio file that ends in the middle of a sector has it completed with silence.
    const APIRET status = examine_image_file(drive.hold_fd, source, why);
    if (status != NO_ERROR) {
        refusal = SheetRefusal{0, why};
        return status;
    }
    lay_file_bytes(drive.image->spans, drive.hold_fd, source.data_offset, source.data_bytes, source.big_endian,
                   CDROM_RAW_SECTOR_BYTES);
    pad_to_sector(drive.image->spans);
    DiscLayout layout{};
    layout.first_track = 1;
    layout.last_track = 1;
    layout.tracks[1] = TrackLayout{0, 0x00, 1};
    layout.lead_out = static_cast<std::int32_t>(spans_end(drive.image->spans) / CDROM_RAW_SECTOR_BYTES);
    layout.sessions = 1;
    layout.session_lead_out[1] = layout.lead_out;
    return settle_disc_layout(layout, drive, refusal.reason) ? NO_ERROR : ERROR_INVALID_DRIVE;
}

std::string sheet_beside(const std::string& bin_path) {
    const std::string base = bin_path.substr(0, bin_path.size() - 4);
    for (const char* extension : {".cue", ".CUE", ".Cue"}) {
        struct stat info;
        const std::string sheet = base + extension;
        if (stat(sheet.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            return sheet;
        }
    }
    return "";
}
