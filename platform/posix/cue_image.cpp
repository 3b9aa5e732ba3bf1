#include "platform/posix/cue_image.h"

#include "platform/posix/image_file.h"

#include <fcntl.h>
#include <libcue.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::int64_t kMaxSheetBytes = 1 << 20;
// The last sector a disc address of minute, second and frame bytes can name.
constexpr std::int64_t kMaxLeadOut = 255 * 4500 - 150;

struct SheetFile {
    int fd;
    ImageFile content;
};

// Where the layout has got to: the next disc sector, and the next sector and
// byte of the current file.
struct Layout {
    OpenDrive& drive;
    std::int64_t disc_position;
    SheetFile file;
    std::int64_t file_position;
    std::int64_t file_byte;
};

std::int64_t sector_bytes_of(TrackMode mode) {
    switch (mode) {
    case MODE_AUDIO:
    case MODE_MODE1_RAW:
    case MODE_MODE2_RAW:
        return CDROM_RAW_SECTOR_BYTES;
    case MODE_MODE1:
    case MODE_MODE2_FORM1:
        return 2048;
    case MODE_MODE2:
        return 2336;
    case MODE_MODE2_FORM2:
        return 2324;
    case MODE_MODE2_FORM_MIX:
        return 2332;
    }
    return CDROM_RAW_SECTOR_BYTES;
}

std::uint8_t control_of(const Track* track) {
    unsigned control = track_get_mode(track) == MODE_AUDIO ? 0 : TRACK_CONTROL_DATA;
    control |= track_is_set_flag(track, FLAG_COPY_PERMITTED) ? TRACK_CONTROL_COPY_PERMITTED : 0;
    control |= track_is_set_flag(track, FLAG_PRE_EMPHASIS) ? TRACK_CONTROL_PRE_EMPHASIS : 0;
    control |= track_is_set_flag(track, FLAG_FOUR_CHANNEL) ? TRACK_CONTROL_FOUR_CHANNEL : 0;
    return static_cast<std::uint8_t>(control);
}

bool read_whole(int fd, std::uint8_t* into, std::size_t bytes, std::int64_t offset) {
    while (bytes > 0) {
        const ssize_t got = pread(fd, into, bytes, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        into += got;
        bytes -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// libcue reports syntax errors on standard error; the user sees only the
// program's own messages, so it parses with standard error sent nowhere.
Cd* parse_sheet(int sheet_fd) {
    struct stat info;
    if (fstat(sheet_fd, &info) != 0 || info.st_size > kMaxSheetBytes) {
        return nullptr;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    if (!read_whole(sheet_fd, reinterpret_cast<std::uint8_t*>(text.data()), text.size(), 0)) {
        return nullptr;
    }
    const int saved_stderr = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_stderr < 0 || nowhere < 0) {
        return nullptr;
    }
    dup2(nowhere, STDERR_FILENO);
    Cd* sheet = cue_parse_string(text.c_str());
    dup2(saved_stderr, STDERR_FILENO);
    close(nowhere);
    close(saved_stderr);
    return sheet;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Opens a file named by the sheet, which must be a regular file: a FIFO or a
// device would block or never end.
APIRET open_sheet_file(const std::string& path, OpenDrive& drive, SheetFile& file) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return ERROR_INVALID_DRIVE;
    }
    file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file.fd < 0) {
        return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_DRIVE;
    }
    drive.files.push_back(file.fd);
    if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return ERROR_INVALID_DRIVE;
    }
    posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL); // a copy reads a track front to back
    return examine_image_file(file.fd, info.st_size, file.content);
}

void add_span(Layout& layout, std::int64_t count, int fd, std::int64_t offset, std::int64_t bytes_in_file) {
    if (count > 0) {
        layout.drive.spans.push_back(ImageSpan{static_cast<std::int32_t>(layout.disc_position),
                                               static_cast<std::int32_t>(count), fd, offset, bytes_in_file});
        layout.disc_position += count;
    }
}

// Lays `count` sectors of the current file at the current disc position.
APIRET lay_file_sectors(Layout& layout, std::int64_t count, std::int64_t sector_bytes) {
    const std::int64_t data_end = layout.file.content.data_offset + layout.file.content.data_bytes;
    const std::int64_t bytes = count * sector_bytes;
    const std::int64_t in_file = std::min(bytes, data_end - layout.file_byte);
    // Only a WAV's final sector may be short; it is padded with silence.
    if (in_file < 0 || (in_file < bytes && (!layout.file.content.wave || bytes - in_file >= sector_bytes))) {
        return ERROR_INVALID_DRIVE;
    }
    const int fd = sector_bytes == CDROM_RAW_SECTOR_BYTES ? layout.file.fd : kCooked;
    add_span(layout, count, fd, layout.file_byte, in_file);
    layout.file_position += count;
    layout.file_byte += bytes;
    return NO_ERROR;
}

// The sectors of the current file from the current position to its end.
APIRET sectors_left_in_file(const Layout& layout, std::int64_t sector_bytes, std::int64_t& count) {
    const std::int64_t left = layout.file.content.data_offset + layout.file.content.data_bytes - layout.file_byte;
    if (left < 0) {
        return ERROR_INVALID_DRIVE;
    }
    if (left % sector_bytes != 0 && !layout.file.content.wave) {
        return ERROR_BAD_FORMAT; // a raw file of no whole number of sectors
    }
    count = (left + sector_bytes - 1) / sector_bytes;
    return NO_ERROR;
}

// The position at which a track's part of its file begins: INDEX 00 if it
// has one, else INDEX 01.
long index_start(const Track* track) {
    const long index0 = track_get_index(track, 0);
    return index0 >= 0 ? index0 : track_get_index(track, 1);
}

APIRET lay_track(Layout& layout, const Cd* sheet, int t, const std::string& folder, std::string& current_name) {
    const Track* track = cd_get_track(sheet, t);
    const char* name = track_get_filename(track);
    if (name == nullptr || *name == '\0') {
        return ERROR_INVALID_DRIVE;
    }
    if (name != current_name) {
        const std::string path = name[0] == '/' ? std::string(name) : folder + name;
        const APIRET opened = open_sheet_file(path, layout.drive, layout.file);
        if (opened != NO_ERROR) {
            return opened;
        }
        current_name = name;
        layout.file_position = 0;
        layout.file_byte = layout.file.content.data_offset;
    }
    const std::int64_t sector_bytes = sector_bytes_of(track_get_mode(track));
    if (layout.file.content.wave && sector_bytes != CDROM_RAW_SECTOR_BYTES) {
        return ERROR_BAD_FORMAT;
    }
    const long index0 = track_get_index(track, 0);
    const long index1 = track_get_index(track, 1);
    if (index1 < layout.file_position || (index0 >= 0 && index0 > index1)) {
        return ERROR_INVALID_DRIVE;
    }
    // Before INDEX 01: what the file holds (an INDEX 00 pregap), then a PREGAP
    // of silence. With INDEX 00 present libcue keeps no PREGAP of its own.
    APIRET laid = lay_file_sectors(layout, index1 - layout.file_position, sector_bytes);
    if (laid != NO_ERROR) {
        return laid;
    }
    const long pregap = track_get_zero_pre(track);
    add_span(layout, index0 < 0 && pregap > 0 ? pregap : 0, kSilence, 0, 0);
    layout.drive.layout.tracks[t] = TrackLayout{static_cast<std::int32_t>(layout.disc_position), control_of(track), 1};

    // The track's own sectors: up to where the next track's part of the same
    // file begins, or to the end of the file.
    const Track* next = t < cd_get_ntrack(sheet) ? cd_get_track(sheet, t + 1) : nullptr;
    std::int64_t count = 0;
    if (next != nullptr && track_get_filename(next) != nullptr && current_name == track_get_filename(next)) {
        count = index_start(next) - index1;
        if (count < 0) {
            return ERROR_INVALID_DRIVE;
        }
    } else {
        const APIRET left = sectors_left_in_file(layout, sector_bytes, count);
        if (left != NO_ERROR) {
            return left;
        }
    }
    laid = lay_file_sectors(layout, count, sector_bytes);
    if (laid != NO_ERROR) {
        return laid;
    }
    const long postgap = track_get_zero_post(track);
    add_span(layout, postgap > 0 ? postgap : 0, kSilence, 0, 0);
    return layout.disc_position > kMaxLeadOut ? ERROR_INVALID_DRIVE : NO_ERROR;
}

} // namespace

APIRET open_cue_image(const std::string& sheet_path, int sheet_fd, OpenDrive& drive) {
    Cd* sheet = parse_sheet(sheet_fd);
    if (sheet == nullptr) {
        return ERROR_INVALID_DRIVE;
    }
    const int tracks = cd_get_ntrack(sheet);
    APIRET status = tracks >= 1 && tracks <= kMaxTracks ? NO_ERROR : ERROR_INVALID_DRIVE;
    Layout layout{drive, 0, SheetFile{-1, {}}, 0, 0};
    std::string current_name;
    const std::string folder = folder_of(sheet_path);
    for (int t = 1; t <= tracks && status == NO_ERROR; ++t) {
        status = lay_track(layout, sheet, t, folder, current_name);
    }
    cd_delete(sheet);
    if (status != NO_ERROR) {
        return status;
    }
    drive.layout.first_track = 1;
    drive.layout.last_track = static_cast<std::uint8_t>(tracks);
    drive.layout.lead_out = static_cast<std::int32_t>(layout.disc_position);
    drive.layout.sessions = 1;
    drive.layout.session_lead_out[1] = drive.layout.lead_out;
    return NO_ERROR;
}

APIRET open_lone_bin(const std::string& bin_path, OpenDrive& drive) {
    Layout layout{drive, 0, SheetFile{-1, {}}, 0, 0};
    APIRET status = open_sheet_file(bin_path, drive, layout.file);
    std::int64_t count = 0;
    if (status == NO_ERROR) {
        layout.file_byte = layout.file.content.data_offset;
        status = sectors_left_in_file(layout, CDROM_RAW_SECTOR_BYTES, count);
    }
    if (status == NO_ERROR) {
        status = count > 0 && count <= kMaxLeadOut ? lay_file_sectors(layout, count, CDROM_RAW_SECTOR_BYTES)
                                                   : ERROR_INVALID_DRIVE;
    }
    if (status != NO_ERROR) {
        return status;
    }
    drive.layout.first_track = 1;
    drive.layout.last_track = 1;
    drive.layout.tracks[1] = TrackLayout{0, 0x00, 1};
    drive.layout.lead_out = static_cast<std::int32_t>(layout.disc_position);
    drive.layout.sessions = 1;
    drive.layout.session_lead_out[1] = drive.layout.lead_out;
    return NO_ERROR;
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

APIRET read_cue_sectors(const OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                        std::uint32_t& delivered) {
    delivered = 0;
    // The span that holds `start`: the last one that begins at or before it.
    auto span = std::upper_bound(drive.spans.begin(), drive.spans.end(), start,
                                 [](std::int32_t sector, const ImageSpan& s) { return sector < s.first; });
    if (span == drive.spans.begin()) {
        return ERROR_SECTOR_NOT_FOUND;
    }
    --span;
    while (count > 0) {
        if (span == drive.spans.end() || start >= span->first + span->count) {
            return ERROR_SECTOR_NOT_FOUND;
        }
        const std::int64_t within = start - span->first;
        const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(count, span->count - within));
        const std::size_t bytes = n * static_cast<std::size_t>(CDROM_RAW_SECTOR_BYTES);
        if (span->fd == kCooked) {
            return ERROR_READ_FAULT; // stored without the raw sector's headers
        }
        std::size_t from_file = 0;
        if (span->fd != kSilence) {
            const std::int64_t offset = within * CDROM_RAW_SECTOR_BYTES;
            from_file = static_cast<std::size_t>(
                std::clamp<std::int64_t>(span->bytes_in_file - offset, 0, static_cast<std::int64_t>(bytes)));
            if (!read_whole(span->fd, buffer, from_file, span->offset + offset)) {
                return ERROR_READ_FAULT;
            }
        }
        std::memset(buffer + from_file, 0, bytes - from_file);
        buffer += bytes;
        delivered += static_cast<std::uint32_t>(bytes);
        start += static_cast<std::int32_t>(n);
        count -= n;
        ++span;
    }
    return NO_ERROR;
}

void close_cue_files(OpenDrive& drive) {
    for (const int fd : drive.files) {
        close(fd);
    }
    drive.files.clear();
    drive.spans.clear();
}
