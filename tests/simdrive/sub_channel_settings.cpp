// The description's settings of the sub-channel and CD-TEXT, one a line:
//   index TRACK N LBA        the track's INDEX N begins there: N = 0 is its pause, counted in Q as
//                            the track's, index 0, the relative time counting down (for the first
//                            track, the disc's sectors from there on: a hidden track); N >= 2 a mark
//   cd-text TRACK FIELD TEXT CD-TEXT of the disc (TRACK 0) or a track, block 0, ISO-8859-1; FIELD
//                            title, performer, songwriter, composer, arranger or message
//   bad-q-crc LBA            that sector's Q has a wrong CRC
//   q-shift N                READ CD gives with each sector the Q of the sector N after it
//   binary-q                 the Q's track, index and times in binary, not BCD (the CRC over them)
//   q-pre-emphasis TRACK     that track's Q tells pre-emphasis, its TOC entry not
//   no-sub-channel-reads     READ CD asking for sub-channel fails with 5/24/00
//   no-cd-text               READ TOC format 5 fails with 5/24/00
//   bad-pack-crc N           CD-TEXT pack N (from 0) has a wrong CRC
// The catalog and isrc settings also put catalog (ADR 2) and ISRC (ADR 3)
// frames into the Q, at sectors 50 and 75 of each hundred.
#include "tests/simdrive/simdrive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace simdrive {

namespace {

const char* const kFields[] = {"title", "performer", "songwriter", "composer", "arranger", "message"};

bool read_cd_text_line(const char* line) {
    int track = 0;
    char field[32] = "";
    int consumed = 0;
    if (std::sscanf(line, "%*s %d %31s %n", &track, field, &consumed) != 2 || track < 0 || track > kMaxTrack) {
        return true;
    }
    std::string text = line + consumed;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    for (int i = 0; i < 6; ++i) {
        if (std::strcmp(field, kFields[i]) == 0) {
            disc.cd_text.push_back(CdText{0x80 + i, track, text});
        }
    }
    return true;
}

} // namespace

bool read_sub_channel_setting(const std::string& key, const char* line) {
    int track = 0, n = 0, lba = 0;
    if (key == "index") {
        if (std::sscanf(line, "%*s %d %d %d", &track, &n, &lba) == 3 && track >= 1 && track <= kMaxTrack && n >= 0 &&
            n <= kMaxIndex && n != 1) {
            disc.tracks[track].indexes.at[n] = lba;
        }
    } else if (key == "cd-text") {
        return read_cd_text_line(line);
    } else if (key == "bad-q-crc" && std::sscanf(line, "%*s %d", &lba) == 1) {
        disc.bad_q_crcs.push_back(lba);
    } else if (key == "q-shift" && std::sscanf(line, "%*s %d", &n) == 1) {
        disc.q_shift = n;
    } else if (key == "binary-q") {
        disc.binary_q = true;
    } else if (key == "q-pre-emphasis" && std::sscanf(line, "%*s %d", &track) == 1 && track >= 1 &&
               track <= kMaxTrack) {
        disc.tracks[track].q_pre_emphasis = true;
    } else if (key == "no-sub-channel-reads") {
        disc.no_sub_channel_reads = true;
    } else if (key == "no-cd-text") {
        disc.no_cd_text = true;
    } else if (key == "bad-pack-crc" && std::sscanf(line, "%*s %d", &n) == 1) {
        disc.bad_packs.push_back(n);
    } else {
        return false;
    }
    return true;
}

} // namespace simdrive
