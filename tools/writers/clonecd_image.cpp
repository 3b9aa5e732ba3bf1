#include "tools/writers/clonecd_image.h"

#include "platform/disc_arithmetic.h"
#include "tools/sectors/sector_fill.h"
#include "tools/writers/cd_text_packs.h"
#include "tools/writers/image_files.h"

#include <cstdio>
#include <string>

namespace {

struct Session {
    std::size_t first; // its tracks [first, end)
    std::size_t end;
};

std::vector<Session> sessions_of(const Options& options) {
    std::vector<Session> sessions;
    for (std::size_t t = 0; t < options.tracks.size(); ++t) {
        if (t == 0 || options.tracks[t].new_session) {
            sessions.push_back(Session{t, t});
        }
        sessions.back().end = t + 1;
    }
    return sessions;
}

std::uint8_t control_of(const TrackShape& track) {
    if (track.mode != TrackMode::audio) {
        return 4;
    }
    return static_cast<std::uint8_t>((track.four_channels ? 8 : 0) | (track.copy_permitted ? 2 : 0) |
                                     (track.pre_emphasis ? 1 : 0));
}

// One [Entry n]: a point of the session's table of contents, its address
// given both as minutes, seconds, frames and as a sector.
std::string entry(int n, std::size_t session, int point, std::uint8_t control, std::int32_t sector, int pmin = -1,
                  int psec = 0) {
    const std::int32_t frames = sector + CD_PREGAP_SECTORS;
    char text[320];
    std::snprintf(text, sizeof text,
                  "[Entry %d]\r\nSession=%zu\r\nPoint=0x%02x\r\nADR=0x01\r\nControl=0x%02x\r\nTrackNo=0\r\n"
                  "AMin=0\r\nASec=0\r\nAFrame=0\r\nALBA=-150\r\nZero=0\r\nPMin=%d\r\nPSec=%d\r\nPFrame=%d\r\n"
                  "PLBA=%d\r\n",
                  n, session, point, control, pmin >= 0 ? pmin : frames / CD_SECTORS_PER_MINUTE,
                  pmin >= 0 ? psec : frames / CD_SECTORS_PER_SECOND % 60,
                  pmin >= 0 ? 0 : frames % CD_SECTORS_PER_SECOND,
                  pmin >= 0 ? pmin * CD_SECTORS_PER_MINUTE - 150 : sector);
    return text;
}

// The [CDText] section: each pack's first 16 bytes as hexadecimal, its CRC
// left off as CloneCD leaves it.
std::string cd_text_entries(const std::string& packs) {
    constexpr std::size_t kPackBytes = 18;
    std::string text = "[CDText]\r\nEntries=" + std::to_string(packs.size() / kPackBytes) + "\r\n";
    for (std::size_t p = 0; p * kPackBytes < packs.size(); ++p) {
        text += "Entry " + std::to_string(p) + "=";
        for (std::size_t i = 0; i < 16; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, i < 15 ? "%02x " : "%02x",
                          static_cast<unsigned>(static_cast<std::uint8_t>(packs[p * kPackBytes + i])));
            text += byte;
        }
        text += "\r\n";
    }
    return text;
}

std::string ccd_text(const Options& options, const std::vector<TrackPlace>& places) {
    const std::vector<Session> sessions = sessions_of(options);
    std::string entries;
    int n = 0;
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        const Session& session = sessions[s];
        const std::uint8_t first_control = control_of(options.tracks[session.first]);
        const std::uint8_t last_control = control_of(options.tracks[session.end - 1]);
        entries += entry(n++, s + 1, 0xA0, first_control, 0, static_cast<int>(session.first + 1), 0);
        entries += entry(n++, s + 1, 0xA1, last_control, 0, static_cast<int>(session.end), 0);
        entries += entry(n++, s + 1, 0xA2, last_control, places[session.end - 1].end);
        for (std::size_t t = session.first; t < session.end; ++t) {
            entries += entry(n++, s + 1, static_cast<int>(t + 1), control_of(options.tracks[t]), places[t].start);
        }
    }
    const std::string packs = cd_text_packs(options.text, static_cast<int>(places.size()));
    std::string text = "[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=" + std::to_string(n) +
                       "\r\nSessions=" + std::to_string(sessions.size()) +
                       "\r\nDataTracksScrambled=0\r\nCDTextLength=" + std::to_string(packs.size()) + "\r\n";
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        text += "[Session " + std::to_string(s + 1) +
                "]\r\nPreGapMode=" + (options.tracks[sessions[s].first].mode == TrackMode::audio ? "0" : "1") +
                "\r\nPreGapSubC=0\r\n";
    }
    if (!packs.empty()) {
        text += cd_text_entries(packs);
    }
    text += entries;
    for (std::size_t t = 0; t < places.size(); ++t) {
        const TrackMode mode = options.tracks[t].mode;
        text += "[TRACK " + std::to_string(t + 1) + "]\r\nMODE=" +
                (mode == TrackMode::audio   ? "0"
                 : mode == TrackMode::mode1 ? "1"
                                            : "2") +
                "\r\n";
        // A pause inside the track before, INDEX 02 inside the track: absolute sectors.
        if (t > 0 && options.index0 > 0 && !options.tracks[t].new_session) {
            text += "INDEX 0=" + std::to_string(places[t].start - options.index0) + "\r\n";
        }
        text += "INDEX 1=" + std::to_string(places[t].start) + "\r\n";
        if (options.index2 > 0 && options.index2 < options.tracks[t].sectors) {
            text += "INDEX 2=" + std::to_string(places[t].start + options.index2) + "\r\n";
        }
    }
    return text;
}

} // namespace

bool write_clonecd_image(const Options& options, const std::vector<TrackPlace>& places) {
    const std::string img = options.base + ".img";
    const std::string sub = options.base + ".sub";
    std::FILE* sectors = std::fopen(img.c_str(), "wb");
    std::FILE* subchannel = std::fopen(sub.c_str(), "wb");
    bool written = sectors != nullptr && subchannel != nullptr;
    // Each session from its first track's pregap (sector 0 for the first;
    // with --lean-sessions from the first track itself) to its lead-out.
    for (const Session& session : sessions_of(options)) {
        const std::int32_t pregap = options.lean_sessions ? 0 : CD_PREGAP_SECTORS;
        const std::int32_t first = session.first == 0 ? 0 : places[session.first].start - pregap;
        std::size_t t = session.first;
        for (std::int32_t address = first; address < places[session.end - 1].end && written; ++address) {
            while (t + 1 < session.end && address >= places[t + 1].start) {
                ++t;
            }
            std::uint8_t raw[CDROM_RAW_SECTOR_BYTES];
            fill_sector(options, t, places[t], address, raw);
            const std::uint8_t q[CD_SUBCHANNEL_BYTES] = {};
            written = std::fwrite(raw, sizeof raw, 1, sectors) == 1 && std::fwrite(q, sizeof q, 1, subchannel) == 1;
        }
    }
    const bool closed =
        (sectors == nullptr || std::fclose(sectors) == 0) && (subchannel == nullptr || std::fclose(subchannel) == 0);
    if (!written || !closed) {
        std::perror(img.c_str());
        return false;
    }
    return write_text(options.base + ".ccd", ccd_text(options, places));
}
