#include "tools/writers/nero_image.h"

#include "platform/big_endian.h"
#include "platform/disc_arithmetic.h"
#include "tools/sectors/sector_fill.h"
#include "tools/writers/cd_text_packs.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void append_be32(std::string& bytes, std::uint32_t value) {
    std::uint8_t field[4];
    store_be32(field, value);
    bytes.append(reinterpret_cast<const char*>(field), sizeof field);
}

void append_be64(std::string& bytes, std::uint64_t value) {
    append_be32(bytes, static_cast<std::uint32_t>(value >> 32));
    append_be32(bytes, static_cast<std::uint32_t>(value));
}

// An offset: 64 bits, or 32 in a version 1 image.
void append_offset(std::string& bytes, const Options& options, std::uint64_t value) {
    if (options.nero_v1) {
        append_be32(bytes, static_cast<std::uint32_t>(value));
    } else {
        append_be64(bytes, value);
    }
}

void append_chunk(std::string& chunks, const char* id, const std::string& data) {
    chunks += id;
    append_be32(chunks, static_cast<std::uint32_t>(data.size()));
    chunks += data;
}

std::uint8_t bcd(std::int32_t value) {
    return static_cast<std::uint8_t>(value / 10 << 4 | value % 10);
}

bool cooked(const Options& options, const TrackShape& track) {
    return options.cooked && track.mode != TrackMode::audio;
}

std::uint32_t stored_bytes(const Options& options, const TrackShape& track) {
    if (cooked(options, track)) {
        return track.mode == TrackMode::mode1 || options.form1 ? CD_MODE1_DATA_BYTES : CD_MODE2_DATA_BYTES;
    }
    return options.with_sub ? CD_RAW_SUBCHANNEL_SECTOR_BYTES : CDROM_RAW_SECTOR_BYTES;
}

// Nero's mode of a track: audio 7, raw mode 1 5, raw mode 2 6, each raw
// one with sub-channel 16, 15, 17; cooked mode 1 0, cooked mode 2 3, cooked
// mode 2 form 1 2.
std::uint8_t nero_mode(const Options& options, const TrackShape& track) {
    if (cooked(options, track)) {
        return track.mode == TrackMode::mode1 ? 0 : options.form1 ? 2 : 3;
    }
    const std::uint8_t raw = track.mode == TrackMode::audio ? 7 : track.mode == TrackMode::mode1 ? 5 : 6;
    return options.with_sub ? static_cast<std::uint8_t>(raw == 7 ? 16 : raw == 5 ? 15 : 17) : raw;
}

// One sector as the image stores it: raw, with sub-channel bytes that each
// tell their place after it, or only its user data (of form 1 from after
// the sub-header). A stored pregap before sector 0 is zeros.
std::string stored_sector(const Options& options, std::size_t t, const TrackPlace& place, std::int32_t address) {
    std::uint8_t raw[CDROM_RAW_SECTOR_BYTES] = {};
    if (address >= 0) {
        fill_sector(options, t, place, address, raw);
    }
    const TrackShape& track = options.tracks[t];
    if (cooked(options, track)) {
        const std::size_t user = track.mode == TrackMode::mode2 && options.form1 ? 24 : 16;
        return std::string(reinterpret_cast<const char*>(raw) + user, stored_bytes(options, track));
    }
    std::string sector(reinterpret_cast<const char*>(raw), sizeof raw);
    for (std::uint32_t i = 0; options.with_sub && i < CD_SUBCHANNEL_BYTES; ++i) {
        sector += static_cast<char>((static_cast<std::uint32_t>(address) + i) & 0xFF);
    }
    return sector;
}

// The first sector a track's bytes in the file stand for: a DAO image keeps
// the pregap of each session's first track, and each later track's pause
// (--index0) from the end of the track before it.
std::int32_t first_stored(const Options& options, const std::vector<TrackPlace>& places, std::size_t t) {
    const bool first_of_session = t == 0 || options.tracks[t].new_session;
    if (!options.dao) {
        return places[t].start;
    }
    return places[t].start - (first_of_session ? CD_PREGAP_SECTORS : options.index0);
}

// The sector after a track's last in the file: where the next track's
// stored sectors begin, or its own end before a new session.
std::int32_t stored_end(const Options& options, const std::vector<TrackPlace>& places, std::size_t t) {
    const bool last_of_session = t + 1 == places.size() || options.tracks[t + 1].new_session;
    return last_of_session ? places[t].end : first_stored(options, places, t + 1);
}

void append_cue_point(std::string& data, const Options& options, std::uint8_t control, std::uint8_t track,
                      std::uint8_t index, std::int32_t sector) {
    data += static_cast<char>(control << 4 | 1);
    data += static_cast<char>(track);
    data += static_cast<char>(index);
    data += '\0';
    if (!options.nero_v1) {
        append_be32(data, static_cast<std::uint32_t>(sector));
        return;
    }
    const std::int32_t frames = sector + CD_PREGAP_SECTORS;
    data += '\0';
    data += static_cast<char>(bcd(frames / CD_SECTORS_PER_MINUTE));
    data += static_cast<char>(bcd(frames / CD_SECTORS_PER_SECOND % 60));
    data += static_cast<char>(bcd(frames % CD_SECTORS_PER_SECOND));
}

// The chunks of the session of tracks [first, end), their sectors from
// byte `offsets[t]` of the file.
void append_session(std::string& chunks, const Options& options, const std::vector<TrackPlace>& places,
                    const std::vector<std::uint64_t>& offsets, std::size_t first, std::size_t end, bool session_chunk) {
    if (!options.dao) {
        // TINF keeps only the offset, length and mode: a track begins where
        // the one before it ends.
        std::string list;
        for (std::size_t t = first; t < end; ++t) {
            append_offset(list, options, offsets[t]);
            append_offset(list, options, offsets[t + 1] - offsets[t]);
            append_be32(list, nero_mode(options, options.tracks[t]));
            if (!options.tinf) {
                append_be32(list, static_cast<std::uint32_t>(places[t].start));
                append_offset(list, options, 0);
            }
        }
        append_chunk(chunks, options.tinf ? "TINF" : options.nero_v1 ? "ETNF" : "ETN2", list);
    } else {
        std::string cues;
        const auto control = [&](std::size_t t) {
            const TrackShape& track = options.tracks[t];
            return static_cast<std::uint8_t>((track.four_channels ? 8 : 0) | (track.mode != TrackMode::audio ? 4 : 0) |
                                             (track.copy_permitted ? 2 : 0) | (track.pre_emphasis ? 1 : 0));
        };
        append_cue_point(cues, options, control(first), 0, 0, first_stored(options, places, first));
        for (std::size_t t = first; t < end; ++t) {
            const std::uint8_t number = bcd(static_cast<std::int32_t>(t + 1));
            append_cue_point(cues, options, control(t), number, 0, first_stored(options, places, t));
            append_cue_point(cues, options, control(t), number, 1, places[t].start);
            if (options.index2 > 0 && options.index2 < options.tracks[t].sectors) {
                append_cue_point(cues, options, control(t), number, 2, places[t].start + options.index2);
            }
        }
        append_cue_point(cues, options, control(end - 1), 0xAA, 1, places[end - 1].end);
        append_chunk(chunks, options.nero_v1 ? "CUES" : "CUEX", cues);
        std::string dao;
        append_be32(dao, 0);  // its length, set below
        dao.append(14, '\0'); // no catalogue number
        dao += '\0';
        dao += '\0'; // TOC type
        dao += static_cast<char>(first + 1);
        dao += static_cast<char>(end);
        for (std::size_t t = first; t < end; ++t) {
            dao.append(12, '\0'); // no ISRC
            std::uint8_t size[2];
            store_be16(size, static_cast<std::uint16_t>(stored_bytes(options, options.tracks[t])));
            dao.append(reinterpret_cast<const char*>(size), 2);
            dao += static_cast<char>(nero_mode(options, options.tracks[t]));
            dao.append(3, '\0');
            const std::uint64_t pregap = std::uint64_t(places[t].start - first_stored(options, places, t)) *
                                         stored_bytes(options, options.tracks[t]);
            append_offset(dao, options, offsets[t]);
            append_offset(dao, options, offsets[t] + pregap);
            append_offset(dao, options, offsets[t + 1]);
        }
        std::uint8_t length[4];
        store_be32(length, static_cast<std::uint32_t>(dao.size()));
        std::memcpy(dao.data(), length, 4);
        append_chunk(chunks, options.nero_v1 ? "DAOI" : "DAOX", dao);
    }
    if (session_chunk) {
        std::string count;
        append_be32(count, static_cast<std::uint32_t>(end - first));
        append_chunk(chunks, "SINF", count);
    }
}

} // namespace

bool write_nero_image(const Options& options, const std::vector<TrackPlace>& places) {
    const std::string path = options.base + ".nrg";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    // 1. The sectors, a track after the other.
    std::vector<std::uint64_t> offsets{0};
    bool written = true;
    for (std::size_t t = 0; t < places.size(); ++t) {
        const std::int32_t end = stored_end(options, places, t);
        for (std::int32_t address = first_stored(options, places, t); address < end && written; ++address) {
            // A pause's sectors are the track's before it, as the disc holds them.
            const std::size_t holder = t > 0 && address < places[t].start && !options.tracks[t].new_session ? t - 1 : t;
            const std::string sector = stored_sector(options, holder, places[holder], address);
            written = std::fwrite(sector.data(), 1, sector.size(), file) == sector.size();
        }
        offsets.push_back(offsets.back() + std::uint64_t(end - first_stored(options, places, t)) *
                                               stored_bytes(options, options.tracks[t]));
    }
    // 2. The chunks, a session after the other; a track-at-once image of
    // one session keeps to its track list.
    std::string chunks;
    bool sessions = options.dao;
    for (const TrackShape& track : options.tracks) {
        sessions = sessions || track.new_session;
    }
    for (std::size_t first = 0; first < places.size();) {
        std::size_t end = first + 1;
        while (end < places.size() && !options.tracks[end].new_session) {
            ++end;
        }
        append_session(chunks, options, places, offsets, first, end, sessions);
        first = end;
    }
    const std::string text = cd_text_packs(options.text, static_cast<int>(places.size()));
    if (!text.empty()) {
        append_chunk(chunks, "CDTX", text);
    }
    append_chunk(chunks, "END!", "");
    // 3. The footer: where the chunks begin.
    chunks += options.nero_v1 ? "NERO" : "NER5";
    append_offset(chunks, options, offsets.back());
    written = written && std::fwrite(chunks.data(), 1, chunks.size(), file) == chunks.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}
