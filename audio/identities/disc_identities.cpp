#include "audio/identities/disc_identities.h"

#include <cstdio>
#include <cstring>

namespace {

bool audio_track(const TrackTable& table, std::uint32_t t) {
    return track_on_disc(table, t) && (table[t - 1].control & TRACK_CONTROL_DATA) == 0;
}

std::int32_t track_start(const TrackTable& table, std::uint32_t t) {
    return msf_to_sector(load_le32(table[t - 1].start));
}

struct AudioSpan {
    std::uint32_t first;       // the disc's first track, audio or not
    std::uint32_t first_audio; // 0: the disc has no audio track
    std::uint32_t last_audio;
    std::int32_t lead_out; // sector where the audio ends
};

// Which tracks MusicBrainz and CTDB count. MusicBrainz's library keeps a
// data track at the disc's start (its releases begin with track 1) and
// leaves out those after the last audio track; CTDB counts the audio alone.
AudioSpan audio_span(const TrackTable& table, const DiscInfo& disc) {
    AudioSpan span{first_table_track(disc), 0, 0, msf_to_sector(load_le32(disc.lead_out))};
    for (std::uint32_t t = span.first; t <= disc.last_track; t = next_track(table, disc, t)) {
        if (audio_track(table, t)) {
            span.first_audio = span.first_audio == 0 ? t : span.first_audio;
            span.last_audio = t;
        }
    }
    if (span.first_audio == 0) {
        return span;
    }
    const std::uint32_t after = next_track(table, disc, span.last_audio);
    if (after > disc.last_track) {
        return span;
    }
    // A data track follows the audio: an Enhanced CD's audio session ends
    // 11400 sectors (its lead-out, the data session's lead-in and pregap)
    // before it. Where the data track lies closer than that, in the same
    // session, the audio ends where it starts.
    const std::int32_t data_start = track_start(table, after);
    const std::int32_t session_end = data_start - CD_GAP_AFTER_FIRST_SESSION;
    span.lead_out = session_end > track_start(table, span.last_audio) ? session_end : data_start;
    return span;
}

// Appends "%s%d" to text at `used`; the text's room holds every table.
void append_number(char (&text)[kTocTextMax], std::size_t& used, const char* separator, std::int64_t number) {
    const int n = std::snprintf(text + used, kTocTextMax - used, "%s%lld", separator, static_cast<long long>(number));
    used += n > 0 ? static_cast<std::size_t>(n) : 0;
}

// 1. MusicBrainz: the tracks it counts, through libdiscid.
void name_for_musicbrainz(const TrackTable& table, const AudioSpan& span, DiscIdentities& ids) {
    std::int32_t offsets[MUSICBRAINZ_TRACK_SLOTS] = {};
    offsets[0] = span.lead_out + CD_PREGAP_SECTORS;
    for (std::uint32_t t = span.first; t <= span.last_audio; ++t) {
        offsets[t] = track_on_disc(table, t) ? track_start(table, t) + CD_PREGAP_SECTORS : 0;
    }
    const MusicBrainzIds found = musicbrainz_ids(span.first, span.last_audio, offsets);
    ids.musicbrainz_ok = found.ok;
    ids.musicbrainz_tracks = span.last_audio - span.first + 1;
    std::memcpy(ids.musicbrainz, found.disc_id, sizeof ids.musicbrainz);
    std::size_t used = 0;
    append_number(ids.musicbrainz_toc, used, "", span.first);
    append_number(ids.musicbrainz_toc, used, "+", span.last_audio);
    append_number(ids.musicbrainz_toc, used, "+", offsets[0]);
    for (std::uint32_t t = span.first; t <= span.last_audio; ++t) {
        append_number(ids.musicbrainz_toc, used, "+", offsets[t]);
    }
}

// 2. FreeDB: every track, data too, up to the disc's last lead-out, through
// libdiscid as well.
bool name_for_freedb(const TrackTable& table, const DiscInfo& disc, DiscIdentities& ids) {
    std::int32_t offsets[MUSICBRAINZ_TRACK_SLOTS] = {};
    offsets[0] = msf_to_sector(load_le32(disc.lead_out)) + CD_PREGAP_SECTORS;
    const std::uint32_t first = first_table_track(disc);
    for (std::uint32_t t = first; t <= disc.last_track; ++t) {
        offsets[t] = track_on_disc(table, t) ? track_start(table, t) + CD_PREGAP_SECTORS : 0;
    }
    const MusicBrainzIds found = musicbrainz_ids(first, disc.last_track, offsets);
    ids.freedb = found.freedb;
    return found.ok;
}

// 3. CTDB: the audio tracks' starts after the first and the audio's end, from
// the first's start, as 100 hex numbers under SHA-1; its lookup's table
// every track and the disc's lead-out.
void name_for_ctdb(const TrackTable& table, const DiscInfo& disc, const AudioSpan& span, DiscIdentities& ids) {
    char hex[MUSICBRAINZ_TRACK_SLOTS * 8 + 1] = {};
    std::size_t values = 0;
    const std::int32_t first_start = track_start(table, span.first_audio);
    for (std::uint32_t t = next_track(table, disc, span.first_audio); t <= span.last_audio;
         t = next_track(table, disc, t)) {
        if (audio_track(table, t)) {
            std::snprintf(hex + values++ * 8, 9, "%08X", static_cast<unsigned>(track_start(table, t) - first_start));
        }
    }
    std::snprintf(hex + values++ * 8, 9, "%08X", static_cast<unsigned>(span.lead_out - first_start));
    for (; values < MUSICBRAINZ_TRACK_SLOTS; ++values) {
        std::memcpy(hex + values * 8, "00000000", 8);
    }
    digest_text(sha1_digest(hex, MUSICBRAINZ_TRACK_SLOTS * 8), ids.ctdb);

    std::size_t used = 0;
    const char* separator = "";
    for (std::uint32_t t = first_table_track(disc); t <= disc.last_track; t = next_track(table, disc, t)) {
        const std::int32_t start = track_start(table, t);
        if (audio_track(table, t)) {
            append_number(ids.ctdb_toc, used, separator, start);
        } else {
            // "-0" for a data track at the disc's start: the sign is the mark.
            append_number(ids.ctdb_toc, used, separator[0] == '\0' ? "-" : ":-", start);
        }
        separator = ":";
    }
    append_number(ids.ctdb_toc, used, separator, msf_to_sector(load_le32(disc.lead_out)));
}

} // namespace

void digest_text(const Sha1Digest& digest, char (&text)[kDigestTextCharacters + 1]) {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
    // Six groups of three bytes make 24 characters; the last two bytes make
    // three more and one '-' for the byte that is not there.
    std::uint32_t out = 0;
    for (std::uint32_t i = 0; i < SHA1_DIGEST_BYTES; i += 3) {
        const std::uint32_t left = SHA1_DIGEST_BYTES - i;
        const std::uint32_t group = static_cast<std::uint32_t>(digest.bytes[i]) << 16 |
                                    static_cast<std::uint32_t>(digest.bytes[i + 1]) << 8 |
                                    (left > 2 ? digest.bytes[i + 2] : 0u);
        text[out++] = kAlphabet[group >> 18 & 63];
        text[out++] = kAlphabet[group >> 12 & 63];
        text[out++] = kAlphabet[group >> 6 & 63];
        text[out++] = left > 2 ? kAlphabet[group & 63] : '-';
    }
    text[out] = '\0';
}

DiscIdentities disc_identities(const TrackTable& table, const DiscInfo& disc) {
    DiscIdentities ids{};
    const AudioSpan span = audio_span(table, disc);
    if (span.first_audio == 0) {
        return ids;
    }
    ids.accuraterip = disc_ids(table, disc);
    ids.audio_tracks = ids.accuraterip.audio_tracks;
    name_for_musicbrainz(table, span, ids);
    ids.musicbrainz_ok = name_for_freedb(table, disc, ids) && ids.musicbrainz_ok;
    name_for_ctdb(table, disc, span, ids);
    return ids;
}
