// A BIN with no sheet: one audio track of all its sectors; and the sheet
// beside a BIN, through which a BIN that has one is opened.
#include "platform/posix/image/lone_bin.h"

#include "platform/posix/image/common/image_source.h"
#include "platform/posix/image/common/image_spans.h"

#include <sys/stat.h>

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
