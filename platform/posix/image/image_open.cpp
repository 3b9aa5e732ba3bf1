// Opening a disc image: its format told by its name, its sheet (or the
// image file itself) held with a lock, and the sheet's reader chosen; and
// closing it again.
#include "platform/posix/image/disc_image.h"

#include "platform/posix/image/chd/chd_image.h"
#include "platform/posix/image/clonecd/clonecd_image.h"
#include "platform/posix/image/common/image_hold.h"
#include "platform/posix/image/cue/cue_sheet.h"
#include "platform/posix/image/image_name.h"
#include "platform/posix/image/lone_bin.h"
#include "platform/posix/image/nrg/nrg_image.h"
#include "platform/posix/image/toc/toc_file.h"
#include "platform/posix/model/system_status.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

// A name whose link cannot be followed is left to the open, which says why.
bool names_disc_image(const char* name) {
    char resolved[PATH_MAX];
    return realpath(name, resolved) == nullptr || image_format_of(resolved) != ImageFormat::none;
}

// An image is held with a non-blocking exclusive lock on its sheet, or on the
// file named when it has none, and on every file the sheet names. Its format
// follows from the name of the file a link leads to, so that `j:` can be a
// link to an image, and the files beside it are looked for there. A BIN with
// a sheet beside it is opened through the sheet.
APIRET open_disc_image(const char* name, bool exclusive, OpenDrive& drive, std::string& failure_reason) {
    char resolved[PATH_MAX];
    if (realpath(name, resolved) == nullptr) {
        return status_of_errno(errno);
    }
    std::string path = resolved;
    ImageFormat format = image_format_of(resolved);
    if (format == ImageFormat::none) {
        return ERROR_INVALID_DRIVE;
    }
    if (format == ImageFormat::bin && !sheet_beside(path).empty()) {
        path = sheet_beside(path);
        format = ImageFormat::cue;
    }
    drive.hold_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (drive.hold_fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            // Said as a file the sheet names is: "may not be read".
            failure_reason = path.substr(path.rfind('/') + 1) + ": may not be read";
        }
        return status_of_errno(error);
    }
    if (exclusive && flock(drive.hold_fd, LOCK_EX | LOCK_NB) != 0) {
        return status_of_errno(errno);
    }
    drive.image = std::make_shared<ImageHold>();
    if (format == ImageFormat::chd) {
        std::string reason;
        const APIRET status = open_chd_image(drive, reason);
        failure_reason = reason.empty() ? "" : path.substr(path.rfind('/') + 1) + ": " + reason;
        return status;
    }
    SheetRefusal refusal{0, ""};
    const APIRET status = format == ImageFormat::cue   ? open_cue_sheet(path, exclusive, drive, refusal)
                          : format == ImageFormat::toc ? open_toc_file(path, exclusive, drive, refusal)
                          : format == ImageFormat::nrg ? open_nrg_image(drive, refusal.reason)
                          : format == ImageFormat::ccd ? open_clonecd_image(path, exclusive, drive, refusal)
                                                       : open_lone_bin(drive, refusal);
    if (status != NO_ERROR && !refusal.reason.empty()) {
        // Appended piece by piece: GCC 12 warns falsely of overlapping copies
        // in a chain of `+` that begins with a literal.
        failure_reason = path.substr(path.rfind('/') + 1);
        if (refusal.line > 0) {
            failure_reason += ':';
            failure_reason += std::to_string(refusal.line);
        }
        failure_reason += ": ";
        failure_reason += refusal.reason;
    }
    return status;
}

void close_image_files(OpenDrive& drive) {
    if (drive.image == nullptr) {
        return;
    }
    for (LosslessFile& decoder : drive.image->decoders) {
        close_lossless_file(decoder);
    }
    for (const ImageFileHold& file : drive.image->files) {
        close(file.fd);
    }
    drive.image.reset();
}
