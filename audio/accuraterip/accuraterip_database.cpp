#include "audio/accuraterip/accuraterip_database.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kHeadBytes = sizeof(DatabaseResponseHead);
constexpr std::uint32_t kEntryBytes = sizeof(DatabaseTrackEntry);

// The bytes of a response of `tracks` tracks.
std::uint32_t response_bytes(std::uint32_t tracks) {
    return kHeadBytes + tracks * kEntryBytes;
}

DiscIds response_disc(const DatabaseResponseHead& head) {
    return DiscIds{head.track_count, load_le32(head.disc_sum), load_le32(head.disc_weighted), load_le32(head.freedb)};
}

bool same_disc(const DiscIds& a, const DiscIds& b) {
    return a.audio_tracks == b.audio_tracks && a.sum == b.sum && a.weighted == b.weighted && a.freedb == b.freedb;
}

DatabaseResponseHead head_at(const std::uint8_t* bytes, std::uint32_t at) {
    DatabaseResponseHead head;
    std::memcpy(&head, bytes + at, sizeof head);
    return head;
}

DatabaseTrackEntry entry_at(const std::uint8_t* bytes, std::uint32_t at, std::uint32_t index) {
    DatabaseTrackEntry entry;
    std::memcpy(&entry, bytes + at + kHeadBytes + index * kEntryBytes, sizeof entry);
    return entry;
}

} // namespace

DatabaseCheck check_database(const std::uint8_t* bytes, std::uint32_t length, const DiscIds& ids) {
    DatabaseCheck check{length != 0, false, ids};
    for (std::uint32_t at = 0; at < length;) {
        // 1. A head, then as many tracks as it says, all inside the file.
        if (length - at < kHeadBytes) {
            return DatabaseCheck{false, false, ids};
        }
        const DatabaseResponseHead head = head_at(bytes, at);
        if (head.track_count == 0 || length - at < response_bytes(head.track_count)) {
            return DatabaseCheck{false, false, ids};
        }
        // 2. Whose disc it names: the first other one is kept.
        const DiscIds disc = response_disc(head);
        if (!check.other_disc && !same_disc(disc, ids)) {
            check.other_disc = true;
            check.disc = disc;
        }
        at += response_bytes(head.track_count);
    }
    return check;
}

TrackMatch match_track(const AccurateRipDatabase& database, std::uint32_t index, std::uint32_t v1, std::uint32_t v2) {
    TrackMatch match{0, 0};
    for (std::uint32_t at = 0; at < database.length;) {
        const DatabaseResponseHead head = head_at(database.bytes, at);
        if (index < head.track_count) {
            const DatabaseTrackEntry entry = entry_at(database.bytes, at, index);
            const std::uint32_t checksum = load_le32(entry.checksum);
            if (entry.confidence != 0) {
                ++match.responses;
                if (checksum == v1 || checksum == v2) {
                    match.confidence += entry.confidence;
                }
            }
        }
        at += response_bytes(head.track_count);
    }
    return match;
}

bool holds_frame_450(const AccurateRipDatabase& database, std::uint32_t index, std::uint32_t sum) {
    if (sum == 0) {
        return false;
    }
    for (std::uint32_t at = 0; at < database.length;) {
        const DatabaseResponseHead head = head_at(database.bytes, at);
        if (index < head.track_count) {
            const DatabaseTrackEntry entry = entry_at(database.bytes, at, index);
            if (entry.confidence != 0 && load_le32(entry.frame_450) == sum) {
                return true;
            }
        }
        at += response_bytes(head.track_count);
    }
    return false;
}

std::uint32_t audio_track_index(const TrackTable& table, const DiscInfo& disc, std::uint32_t t) {
    std::uint32_t index = 0;
    for (std::uint32_t before = first_table_track(disc); before < t; before = next_track(table, disc, before)) {
        if ((table[before - 1].control & TRACK_CONTROL_DATA) == 0) {
            ++index;
        }
    }
    return index;
}

void disc_id_text(const DiscIds& ids, char (&text)[kDiscIdLength + 1]) {
    std::snprintf(text, sizeof text, "%03u-%08x-%08x-%08x", static_cast<unsigned>(ids.audio_tracks % 1000),
                  static_cast<unsigned>(ids.sum), static_cast<unsigned>(ids.weighted),
                  static_cast<unsigned>(ids.freedb));
}

void database_file_name(const DiscIds& ids, char (&name)[kDatabaseNameLength + 1]) {
    char id[kDiscIdLength + 1];
    disc_id_text(ids, id);
    std::snprintf(name, sizeof name, "dBAR-%s.bin", id);
}
