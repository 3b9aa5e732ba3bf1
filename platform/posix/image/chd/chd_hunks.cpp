// Reading a CHD's hunks: each decoded once, checked against its CRC, and
// kept while the copy reads its frames.
#include "platform/posix/image/chd/chd_file.h"
#include "platform/posix/image/chd/chd_image.h"
#include "platform/posix/image/common/image_hold.h"
#include "platform/posix/model/whole_read.h"

#include <cstring>

namespace {

// Hunk `number` into image.hunk; a repeat of an earlier hunk is that hunk's bytes.
APIRET decode_hunk(ChdImage& image, std::uint32_t number) {
    const ChdHeader& header = image.header;
    ChdHunk hunk = image.hunks[number];
    while (hunk.kind == ChdHunkKind::self) {
        number = static_cast<std::uint32_t>(hunk.offset); // the map checked it is earlier
        hunk = image.hunks[number];
    }
    image.hunk.resize(header.hunk_bytes);
    // 1. The stored bytes.
    if (hunk.kind == ChdHunkKind::zeros) {
        std::memset(image.hunk.data(), 0, header.hunk_bytes);
        return NO_ERROR;
    }
    std::uint8_t* into = hunk.kind == ChdHunkKind::none ? image.hunk.data() : nullptr;
    if (into == nullptr) {
        image.stored.resize(hunk.length);
        into = image.stored.data();
    }
    if (!read_whole(image.fd, into, hunk.length, static_cast<std::int64_t>(hunk.offset))) {
        image.failure = "hunk " + std::to_string(number) + " of the CHD cannot be read";
        return ERROR_READ_FAULT;
    }
    // 2. Decoded by its slot's codec.
    if (hunk.kind != ChdHunkKind::none) {
        const std::uint32_t codec = header.compressors[static_cast<int>(hunk.kind)];
        if (codec == kChdCodecNone ||
            !decode_chd_hunk(codec, into, hunk.length, image.hunk.data(), header.hunk_bytes, image.scratch)) {
            image.failure = "hunk " + std::to_string(number) + ": damaged CHD hunk";
            return ERROR_CRC;
        }
    }
    // 3. Its CRC.
    if (hunk.has_crc && chd_crc16(image.hunk.data(), header.hunk_bytes) != hunk.crc) {
        image.failure = "hunk " + std::to_string(number) + " of the CHD fails its CRC";
        return ERROR_CRC;
    }
    return NO_ERROR;
}

} // namespace

APIRET read_chd_frame_bytes(OpenDrive& drive, std::uint64_t at, std::uint32_t bytes, std::uint8_t* into) {
    ChdImage& image = *drive.image->chd;
    const std::uint64_t number = at / image.header.hunk_bytes;
    if (number >= image.hunks.size()) {
        return ERROR_SECTOR_NOT_FOUND;
    }
    if (image.cached_hunk != static_cast<std::int64_t>(number)) {
        image.cached_hunk = -1;
        const APIRET status = decode_hunk(image, static_cast<std::uint32_t>(number));
        if (status != NO_ERROR) {
            drive.read_failure = image.failure;
            return status;
        }
        image.cached_hunk = static_cast<std::int64_t>(number);
    }
    std::memcpy(into, image.hunk.data() + at % image.header.hunk_bytes, bytes);
    return NO_ERROR;
}
