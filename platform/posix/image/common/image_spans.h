// The bytes of a disc image as a row of spans: laid out by the sheet readers,
// read back as raw sectors at the room's top. In common/, which every format
// reader uses. Internal to the image room.
#pragma once

#include "platform/posix/image/common/image_hold.h"
#include "platform/posix/model/open_drive.h"

// Where the next span goes: the end of the last one.
std::int64_t spans_end(const std::vector<ImageSpan>& spans);

// `bytes` disc bytes from a file, from `file_offset` on; `file_sector_bytes`
// is 2352 unless each sector is followed by sub-channel data in the file.
void lay_file_bytes(std::vector<ImageSpan>& spans, int fd, std::int64_t file_offset, std::int64_t bytes, bool swap,
                    std::int32_t file_sector_bytes);

// `sectors` data sectors stored cooked in `form` from `file_offset` on, a
// sector every `file_sector_bytes` of the file; zeros of the form where `fd`
// is -1. They start on a sector: a part sector before them is padded.
void lay_cooked_sectors(std::vector<ImageSpan>& spans, int fd, std::int64_t file_offset, std::int64_t sectors,
                        CookedForm form, std::int32_t file_sector_bytes);

// `bytes` disc bytes of the samples decoder `decoder` gives from `offset` on.
void lay_decoded_bytes(std::vector<ImageSpan>& spans, std::int32_t decoder, std::int64_t offset, std::int64_t bytes);

// `bytes` disc bytes of a CHD's frames from byte `chd_byte` of its hunks;
// `swap` for audio, which a CHD stores big-endian.
void lay_chd_frames(std::vector<ImageSpan>& spans, std::int64_t chd_byte, std::int64_t bytes, bool swap);

// `sectors` frames of a CHD data track whose frames begin with the user data
// of `form` (and are padded behind it), from CHD byte `chd_byte` on.
void lay_chd_cooked_frames(std::vector<ImageSpan>& spans, std::int64_t chd_byte, std::int64_t sectors, CookedForm form);

// `bytes` disc bytes of the given kind that lie in no file.
void lay_bytes(std::vector<ImageSpan>& spans, SpanKind kind, std::int64_t bytes);

// Silence up to the end of the sector the spans end in.
void pad_to_sector(std::vector<ImageSpan>& spans);

// Disc bytes that a file of `file_bytes` holds when each sector takes
// `file_sector_bytes` of it.
std::int64_t disc_bytes_in_file(std::int64_t file_bytes, std::int32_t file_sector_bytes);
