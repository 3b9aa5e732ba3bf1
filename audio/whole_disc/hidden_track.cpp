// Whether the sectors before the first track's INDEX 01 hold a hidden track:
// read once, their Q noted into the whole-disc copy's trail.
#include "audio/whole_disc/hidden_track.h"
#include "audio/disc_marks/disc_marks.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>

namespace {

// The read buffer of the look: a read's sectors and their Q positions.
void* look_buffer;

// One read of [first, first + count) into the buffer, with Q where the drive
// gives it; one that refuses the Q is read plain from then on.
ReadResult read_look(DriveHandle drive, CdParmPacket& packet, std::int32_t first, std::uint16_t count,
                     std::uint32_t room, PositionTrail& trail) {
    store_le32(packet.start_sector, static_cast<std::uint32_t>(first));
    store_le16(packet.sector_count, count);
    auto* bytes = static_cast<std::uint8_t*>(look_buffer);
    if (!trail.refused) {
        const ReadResult read = read_long_subq(drive, packet, bytes, room);
        if (read.status != ERROR_BAD_COMMAND) {
            if (read.status == NO_ERROR) {
                SectorPosition positions[CDROM_MAX_SECTORS_PER_READ];
                std::memcpy(positions, bytes + count * CDROM_RAW_SECTOR_BYTES, count * sizeof(SectorPosition));
                note_positions(trail, first, count, positions);
            }
            return read;
        }
        trail.refused = true;
    }
    return read_long(drive, packet, bytes, room);
}

bool all_silence(const std::uint8_t* bytes, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

HiddenLook look_for_hidden_track(DriveHandle drive, CdParmPacket& packet, std::int32_t end,
                                 std::uint16_t sectors_per_read, PositionTrail& trail) {
    const std::uint16_t per_read =
        sectors_per_read < CDROM_MAX_SECTORS_PER_READ ? sectors_per_read : CDROM_MAX_SECTORS_PER_READ;
    const std::uint32_t room = per_read * (CDROM_RAW_SECTOR_BYTES + CDROM_POSITION_LENGTH);
    if (DosAllocMem(&look_buffer, room, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
        std::printf("Error: Not enough memory.\n");
        return HiddenLook::failed;
    }
    HiddenLook found = HiddenLook::silent;
    for (std::int32_t first = 0; first < end && found == HiddenLook::silent;) {
        const auto count = static_cast<std::uint16_t>(end - first < per_read ? end - first : per_read);
        const ReadResult read = read_look(drive, packet, first, count, room, trail);
        // Sectors the disc does not give are silence, as in a copy.
        if (read.status != NO_ERROR && read.status != ERROR_SECTOR_NOT_FOUND) {
            std::printf("Error: Could not read sector %d before track 1.\n", static_cast<int>(first));
            found = HiddenLook::failed;
        } else if (read.status == NO_ERROR &&
                   !all_silence(static_cast<const std::uint8_t*>(look_buffer), count * CDROM_RAW_SECTOR_BYTES)) {
            found = HiddenLook::audible;
        }
        first += count;
    }
    DosFreeMem(look_buffer);
    look_buffer = nullptr;
    return found;
}
