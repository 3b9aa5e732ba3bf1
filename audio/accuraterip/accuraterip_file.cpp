// The database file of the run: found, read and checked before any copy.
#include "audio/accuraterip/accuraterip_database.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

// Far more than the database serves for a disc: a response of 99 tracks is
// under 1 KiB.
constexpr std::uint32_t kMaxDatabaseBytes = 16 * 1024 * 1024;

} // namespace

bool load_database(const char* name, const TrackTable& table, const DiscInfo& disc, AccurateRipDatabase& database) {
    database = AccurateRipDatabase{nullptr, 0};
    // 1. The file named, else this disc's own where the folder has it.
    const DiscIds ids = disc_ids(table, disc);
    char own_name[kDatabaseNameLength + 1];
    database_file_name(ids, own_name);
    if (name == nullptr) {
        if (!path_exists(own_name)) {
            return true;
        }
        name = own_name;
    }
    // 2. Its bytes.
    void* bytes = nullptr;
    std::uint32_t length = 0;
    if (read_whole_file(name, kMaxDatabaseBytes, &bytes, &length) != NO_ERROR) {
        std::printf("Error: Could not open '%s' for reading.\n", name);
        return false;
    }
    // 3. Whole responses, and all of this disc.
    const DatabaseCheck check = check_database(static_cast<const std::uint8_t*>(bytes), length, ids);
    if (!check.whole) {
        std::printf("Error: %s is no AccurateRip database file.\n", name);
        DosFreeMem(bytes);
        return false;
    }
    if (check.other_disc) {
        char theirs[kDiscIdLength + 1];
        char ours[kDiscIdLength + 1];
        disc_id_text(check.disc, theirs);
        disc_id_text(ids, ours);
        std::printf("Error: %s is the AccurateRip file of disc %s, not of this disc (%s).\n", name, theirs, ours);
        DosFreeMem(bytes);
        return false;
    }
    database = AccurateRipDatabase{static_cast<const std::uint8_t*>(bytes), length};
    return true;
}
