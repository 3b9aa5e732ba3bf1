// The chunks of a Nero image: a footer at the file's end names the first,
// each one an id, a 32-bit length and its bytes, up to END!.
#include "platform/posix/image/nrg/nrg_image.h"

#include "platform/big_endian.h"
#include "platform/disc_arithmetic.h"
#include "platform/posix/image/common/image_source.h"
#include "platform/posix/model/cd_text_packs.h"
#include "platform/posix/model/disc_codes.h"
#include "platform/posix/model/whole_read.h"

#include <cstring>

namespace {

// More chunk bytes than any image of 99 tracks in a few sessions holds.
constexpr std::uint32_t kMostChunkBytes = 1u << 20;

std::uint8_t from_bcd(std::uint8_t value) {
    return static_cast<std::uint8_t>((value >> 4) * 10 + (value & 0x0F));
}

bool is(const std::uint8_t* id, const char* name) {
    return std::memcmp(id, name, 4) == 0;
}

std::string id_text(const std::uint8_t* id) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        text += id[i] >= 0x20 && id[i] < 0x7F ? static_cast<char>(id[i]) : '?';
    }
    return text;
}

NrgTrack* track_numbered(NrgImage& image, std::uint8_t number) {
    for (NrgTrack& track : image.tracks) {
        if (track.number == number) {
            return &track;
        }
    }
    return nullptr;
}

// Whether disc sectors [first, end) lie on a disc: from the first track's
// pregap to the longest disc's lead-out.
bool lies_on_a_disc(std::int64_t first, std::int64_t end) {
    return first >= -CD_PREGAP_SECTORS && first <= end && end <= CD_LONGEST_DISC_SECTORS;
}

std::string off_the_disc(std::uint8_t number, std::int64_t first, std::int64_t end) {
    return "puts track " + std::to_string(number) + " on sectors " + std::to_string(first) + " to " +
           std::to_string(end) + ", outside a disc";
}

std::string outside_the_sectors(std::size_t number) {
    return "has track " + std::to_string(number) + " with sectors outside those before its chunks";
}

// CUES (addresses as BCD minutes, seconds, frames) and CUEX (signed sector
// numbers): one cue point of 8 bytes an index, a session's lead-in first
// and its lead-out (track AA) last. Gives each track its control, its
// index 1 and its marks, and the session its lead-out.
bool read_cue_points(const std::uint8_t* data, std::uint32_t length, bool extended, std::size_t session,
                     NrgImage& image, std::string& reason) {
    if (length % 8 != 0) {
        reason = "has a cue chunk of " + std::to_string(length) + " bytes, not cue points of 8";
        return false;
    }
    bool lead_out = false;
    for (std::uint32_t at = 0; at < length; at += 8) {
        const std::uint8_t* point = data + at;
        const std::int64_t address = extended
                                         ? static_cast<std::int32_t>(load_be32(point + 4))
                                         : sector_of_msf(from_bcd(point[5]), from_bcd(point[6]), from_bcd(point[7]));
        if (!lies_on_a_disc(address, address)) {
            reason = "has a cue point at sector " + std::to_string(address) + ", outside a disc";
            return false;
        }
        const auto sector = static_cast<std::int32_t>(address);
        if (point[1] == 0xAA) {
            image.session_lead_out.resize(session + 1, 0);
            image.session_lead_out[session] = sector;
            lead_out = true;
            continue;
        }
        const std::uint8_t number = from_bcd(point[1]);
        const std::uint8_t index = from_bcd(point[2]);
        if (number == 0) {
            continue; // the lead-in
        }
        // An index 0 is the track's pause (the track's place in the file
        // tells it too), index 2 and on its later marks, in order; only an
        // index 1 makes a track.
        if (index != 1) {
            GivenMarks* marks = number <= kMaxTracks ? &image.marks[number] : nullptr;
            if (marks != nullptr && index == 0) {
                marks->pause_start = sector;
            } else if (marks != nullptr && index >= 2 && index == marks->index_starts.size() + 2) {
                marks->index_starts.push_back(sector);
            }
            continue;
        }
        if (number > kMaxTracks || image.tracks.size() >= kMaxTracks) {
            reason = "has a cue point of track " + std::to_string(number) + ", no track of a disc";
            return false;
        }
        image.tracks.push_back(NrgTrack{number, static_cast<std::uint8_t>(session + 1),
                                        static_cast<std::uint8_t>(point[0] & 0xF0), 0, 0, 0, 0, 0, sector});
    }
    if (!lead_out) {
        reason = "has a cue chunk without a lead-out";
        return false;
    }
    return true;
}

// DAOI (32-bit offsets) and DAOX (64-bit): after 22 bytes of the disc's own
// (its length, catalogue number, TOC type, first and last track), for each
// track 12 bytes of ISRC, its sector size, its mode, then the file offsets
// of its index 0, its index 1 and its end. A catalog number or ISRC not of
// its form (Nero writes zeros where there is none) is none.
bool read_dao_tracks(const std::uint8_t* data, std::uint32_t length, bool extended, std::size_t session,
                     NrgImage& image, std::string& reason) {
    const std::uint32_t entry = extended ? 42 : 30;
    if (length < 22 || (length - 22) % entry != 0) {
        reason = "has a track chunk of " + std::to_string(length) + " bytes, not whole track entries";
        return false;
    }
    const std::string catalog(reinterpret_cast<const char*>(data + 4), CDROM_CATALOG_DIGITS);
    image.catalog = names_a_catalog(catalog) ? catalog : "";
    const std::uint8_t first = data[20];
    const std::uint32_t count = (length - 22) / entry;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + 22 + i * entry;
        NrgTrack* track = track_numbered(image, static_cast<std::uint8_t>(first + i));
        if (track == nullptr || track->session != session + 1) {
            reason = "has track " + std::to_string(first + i) + " in its track chunk but not in its cue points";
            return false;
        }
        const std::string isrc(reinterpret_cast<const char*>(e), CDROM_ISRC_CHARACTERS);
        image.isrc[track->number] = isrc_shaped(isrc) ? isrc : "";
        track->sector_bytes = load_be16(e + 12);
        track->mode = e[14];
        // Each offset within the sectors before the chunks, before any sum of them.
        const std::uint64_t offsets[3] = {extended ? load_be64(e + 18) : load_be32(e + 18),
                                          extended ? load_be64(e + 26) : load_be32(e + 22),
                                          extended ? load_be64(e + 34) : load_be32(e + 26)};
        for (const std::uint64_t offset : offsets) {
            if (offset > static_cast<std::uint64_t>(image.sectors_end)) {
                reason = outside_the_sectors(track->number);
                return false;
            }
        }
        const auto index0 = static_cast<std::int64_t>(offsets[0]);
        const auto index1 = static_cast<std::int64_t>(offsets[1]);
        track->file_end = static_cast<std::int64_t>(offsets[2]);
        if (track->sector_bytes == 0 || index1 < index0 || track->file_end < index1 ||
            (index1 - index0) % track->sector_bytes != 0 || (track->file_end - index1) % track->sector_bytes != 0) {
            reason = "gives track " + std::to_string(track->number) + " offsets that are no whole sectors in order";
            return false;
        }
        // Its stored pregap before its index 1, and its sectors after, on the disc.
        const std::int64_t stored_from = track->start - (index1 - index0) / track->sector_bytes;
        const std::int64_t end = stored_from + (track->file_end - index0) / track->sector_bytes;
        if (!lies_on_a_disc(stored_from, end)) {
            reason = off_the_disc(track->number, stored_from, end);
            return false;
        }
        track->file_start = index0;
        track->first_sector = static_cast<std::int32_t>(stored_from);
    }
    image.dao = true;
    return true;
}

// The bytes a sector of a track-at-once track of this mode takes.
std::uint32_t sector_bytes_of_mode(std::uint32_t mode) {
    switch (mode) {
    case 0: // mode 1
    case kNeroMode2Form1:
        return CD_MODE1_DATA_BYTES;
    case 3: // mode 2
        return CD_MODE2_DATA_BYTES;
    case 5: // mode 1 raw
    case 6: // mode 2 raw
    case 7: // audio
        return CDROM_RAW_SECTOR_BYTES;
    case 15: // mode 1 raw with sub-channel
    case 16: // audio with sub-channel
    case 17: // mode 2 raw with sub-channel
        return CD_RAW_SUBCHANNEL_SECTOR_BYTES;
    default:
        return 0;
    }
}

// The track-at-once lists: TINF, Nero's oldest (12 bytes a track: 32-bit
// offset and length in the file, mode), ETNF (20 bytes: those, then the
// track's first sector and 4 unused) and ETN2 (32 bytes: 64-bit offset and
// length, mode, first sector, 8 unused).
enum class TrackList : std::uint8_t { tinf, etnf, etn2 };

// Where a TINF track begins, which the list does not give: where the track
// before it ends, or a session's first track the gap between two sessions
// after the previous session's last.
std::int64_t first_sector_after(const NrgImage& image, std::size_t session) {
    if (image.tracks.empty()) {
        return 0;
    }
    const NrgTrack& before = image.tracks.back();
    const std::int64_t end = before.first_sector + (before.file_end - before.file_start) / before.sector_bytes;
    if (before.session == session + 1) {
        return end;
    }
    return end + (before.session == 1 ? CD_GAP_AFTER_FIRST_SESSION : CD_GAP_AFTER_LATER_SESSION);
}

// Each track's offset and length in the file, its mode and first sector:
// its sectors before the chunks, whole sectors of its mode, on a disc.
bool read_tao_tracks(const std::uint8_t* data, std::uint32_t length, TrackList list, std::size_t session,
                     NrgImage& image, std::string& reason) {
    const std::uint32_t entry = list == TrackList::tinf ? 12 : list == TrackList::etnf ? 20 : 32;
    const bool wide = list == TrackList::etn2;
    if (length % entry != 0) {
        reason = "has a track chunk of " + std::to_string(length) + " bytes, not whole track entries";
        return false;
    }
    for (std::uint32_t at = 0; at < length; at += entry) {
        const std::uint8_t* e = data + at;
        const std::size_t number = image.tracks.size() + 1;
        const std::uint64_t offset = wide ? load_be64(e) : load_be32(e);
        const std::uint64_t bytes = wide ? load_be64(e + 8) : load_be32(e + 4);
        const std::uint32_t mode = load_be32(e + (wide ? 16 : 8));
        const auto ends = static_cast<std::uint64_t>(image.sectors_end);
        if (offset > ends || bytes > ends - offset) {
            reason = outside_the_sectors(number);
            return false;
        }
        const std::uint32_t sector_bytes = sector_bytes_of_mode(mode);
        if (number > kMaxTracks || sector_bytes == 0 || bytes == 0 || bytes % sector_bytes != 0) {
            reason = "has track " + std::to_string(number) + " of mode " + std::to_string(mode) + " and " +
                     std::to_string(bytes) + " bytes, not whole sectors of a known mode";
            return false;
        }
        const std::int64_t start = list == TrackList::tinf ? first_sector_after(image, session)
                                                           : static_cast<std::int32_t>(load_be32(e + (wide ? 20 : 12)));
        const std::int64_t end = start + static_cast<std::int64_t>(bytes / sector_bytes);
        if (start < 0 || !lies_on_a_disc(start, end)) {
            reason = off_the_disc(static_cast<std::uint8_t>(number), start, end);
            return false;
        }
        const bool audio = mode == 7 || mode == 16;
        const auto first = static_cast<std::int32_t>(start);
        image.tracks.push_back(NrgTrack{static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(session + 1),
                                        audio ? std::uint8_t{0} : TRACK_CONTROL_DATA, static_cast<std::uint8_t>(mode),
                                        sector_bytes, static_cast<std::int64_t>(offset),
                                        static_cast<std::int64_t>(offset + bytes), first, first});
    }
    return true;
}

} // namespace

bool read_nrg_chunks(int fd, NrgImage& image, std::string& reason) {
    // 1. The footer: "NER5" and a 64-bit offset, or "NERO" and a 32-bit one.
    const std::int64_t file_bytes = image_file_bytes(fd);
    std::uint8_t footer[12];
    if (file_bytes < 12 || !read_whole(fd, footer, sizeof footer, file_bytes - 12)) {
        reason = "is too short for a Nero image";
        return false;
    }
    std::int64_t at = 0;
    if (is(footer, "NER5")) {
        at = static_cast<std::int64_t>(load_be64(footer + 4));
    } else if (is(footer + 4, "NERO")) {
        at = load_be32(footer + 8);
    } else {
        reason = "ends in no Nero footer";
        return false;
    }
    const std::int64_t chunks_end = file_bytes - (is(footer, "NER5") ? 12 : 8);
    if (at < 0 || at >= chunks_end) {
        reason = "names its first chunk at byte " + std::to_string(at) + ", outside the file";
        return false;
    }
    // 2. The chunks, each inside the file, up to END!; a session's cue
    // points come before its track chunk, and SINF closes the session.
    const std::int64_t first_chunk = at;
    image.sectors_end = first_chunk;
    std::size_t session = 0;
    std::vector<std::uint8_t> data;
    for (;;) {
        std::uint8_t head[8];
        if (at + 8 > chunks_end || !read_whole(fd, head, sizeof head, at)) {
            reason = "has a chunk at byte " + std::to_string(at) + " that runs past the chunks' end";
            return false;
        }
        const std::uint32_t length = load_be32(head + 4);
        if (length > kMostChunkBytes || at + 8 + length > chunks_end) {
            reason = "has a chunk " + id_text(head) + " of " + std::to_string(length) + " bytes, past the file's end";
            return false;
        }
        data.assign(length, 0);
        if (length > 0 && !read_whole(fd, data.data(), length, at + 8)) {
            reason = "could not be read";
            return false;
        }
        at += 8 + length;
        bool read = true;
        if (is(head, "END!")) {
            break;
        }
        if (is(head, "CUES") || is(head, "CUEX")) {
            read = read_cue_points(data.data(), length, is(head, "CUEX"), session, image, reason);
        } else if (is(head, "DAOI") || is(head, "DAOX")) {
            read = read_dao_tracks(data.data(), length, is(head, "DAOX"), session, image, reason);
        } else if (is(head, "TINF") || is(head, "ETNF") || is(head, "ETN2")) {
            const TrackList list = is(head, "TINF")   ? TrackList::tinf
                                   : is(head, "ETNF") ? TrackList::etnf
                                                      : TrackList::etn2;
            read = read_tao_tracks(data.data(), length, list, session, image, reason);
        } else if (is(head, "SINF")) {
            read = length >= 4;
            image.session_tracks.push_back(read ? load_be32(data.data()) : 0);
            ++session;
            reason = read ? "" : "has a session chunk without its count of tracks";
        } else if (is(head, "CDTX")) {
            // Whole packs of CD-TEXT; a later chunk stands for the disc's as a whole.
            image.text_packs.assign(data.begin(), data.begin() + length / CD_TEXT_PACK_BYTES * CD_TEXT_PACK_BYTES);
        } else if (!is(head, "MTYP") && !is(head, "DINF") && !is(head, "TOCT") && !is(head, "RELO")) {
            reason = "has a chunk " + id_text(head) + " that no Nero image holds";
            return false;
        }
        if (!read) {
            return false;
        }
    }
    // 3. Every track's sectors inside the file, before the chunks.
    for (const NrgTrack& track : image.tracks) {
        if (track.sector_bytes == 0 || track.file_end > first_chunk || track.file_end <= track.file_start) {
            reason = outside_the_sectors(track.number);
            return false;
        }
    }
    if (image.tracks.empty()) {
        reason = "holds no tracks";
        return false;
    }
    return true;
}
