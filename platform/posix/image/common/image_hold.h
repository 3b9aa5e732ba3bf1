// What the image room keeps of an open image, behind drive.image: the spans
// its disc is laid out as, its open files, the decoders of its FLAC and
// WavPack files, and the CHD it is. In common/, which every format reader
// uses. Internal to the image room.
#pragma once

#include "platform/posix/audio_file/audio_file.h"
#include "platform/posix/image/common/raw_sector.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ChdImage; // an open CHD, read by the image room's chd/

enum class SpanKind : std::uint8_t {
    file,       // bytes of a file of the image
    silence,    // pregap, postgap and padding in no file: zeros
    cooked,     // data sectors stored without their raw parts, built raw as they are read
    mode0,      // mode 0 sectors of a TOC file: not built raw, reads fail
    no_sector,  // the lead-out and lead-in between two sessions: no sector to read
    decoded,    // samples of a FLAC or WavPack file of the image, decoded as they are read
    chd,        // frames of a CHD: file_offset is the first one's byte in its hunks, 2448 bytes a frame
    chd_cooked, // frames of a CHD data track stored cooked, as chd spans are: built raw as they are read
};

// A run of consecutive disc bytes and where they come from. Disc bytes count
// from the first byte of sector 0; the spans of an image follow each other
// without a hole from there to the lead-out.
struct ImageSpan {
    std::int64_t disc_byte;
    std::int64_t bytes;
    SpanKind kind;
    bool swap;                      // the file holds big-endian samples: swap each pair of bytes
    int fd;                         // for SpanKind::file and cooked; -1 for a cooked span of zeros
    std::int64_t file_offset;       // where the span's first byte lies in the file, or in its decoded samples
    std::int32_t file_sector_bytes; // a sector's bytes in the file: 2352, or 2448 with sub-channel data after it;
                                    // for SpanKind::cooked, cooked_bytes(cooked_form) or more with sub-channel
    std::int32_t decoder;           // for SpanKind::decoded: which of the drive's decoders
    CookedForm cooked_form;         // for SpanKind::cooked: how each sector is stored
};

// A file of a disc image, open while the image is: named once however often
// the sheet names it.
struct ImageFileHold {
    int fd;
    std::uint64_t device;
    std::uint64_t inode;
};

struct ImageHold {
    std::vector<ImageSpan> spans;       // the image's bytes, in disc order
    std::vector<ImageFileHold> files;   // its open files
    std::vector<LosslessFile> decoders; // one for each FLAC or WavPack file of it
    std::shared_ptr<ChdImage> chd;      // the CHD it is, or none
    std::int32_t last_read = 0;         // the last sector of the last read
    bool read_any = false;              // whether there was one yet
};
