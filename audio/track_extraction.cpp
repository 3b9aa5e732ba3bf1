#include "audio/audio.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>

namespace {

// The copy's read buffer and output file. A failed copy leaves them to the end
// of the process, whose normal exit writes out and closes the file.
void* read_buffer;
WaveFile output_file;

// Sectors for the next pass: a full pass, the rest of the track, or 0 when
// the read position has reached the end. Also for a position past the end,
// the count never exceeds what the read buffer holds.
std::uint16_t pass_count(std::int32_t position, std::int32_t end, std::uint16_t sectors_per_read) {
    const std::int64_t left = static_cast<std::int64_t>(end) - position;
    if (left <= 0) {
        return 0;
    }
    return left < sectors_per_read ? static_cast<std::uint16_t>(left) : sectors_per_read;
}

// The progress line: the read position and what is left of the track, as
// sectors and as playing time. No line end: the next line overwrites it.
void print_progress(std::uint32_t track, std::int32_t position, std::int32_t end) {
    const std::int64_t left = static_cast<std::int64_t>(end) - position;
    std::printf("Reading track %d, sector %7ld, %7ld sectors left, Time left %-6s", static_cast<int>(track),
                static_cast<long>(position), static_cast<long>(left),
                format_duration(static_cast<std::uint32_t>(left)));
}

// KB of 1024 bytes per second of the copy loop. A loop over within a tick of
// the clock counts as one millisecond, so the figure stays a number.
double throughput(std::uint32_t bytes, std::uint32_t start_ms, std::uint32_t stop_ms) {
    std::int32_t elapsed = static_cast<std::int32_t>(stop_ms - start_ms);
    if (elapsed < 1) {
        elapsed = 1;
    }
    return static_cast<double>(bytes) / (static_cast<double>(elapsed) / 1000.0) / 1024.0;
}

void print_write_failure(const char* name) {
    std::printf("\nError: Could not write to '%s'.\nMaybe the harddrive is full?\n", name);
}

// What the passes of one track's copy read from and write to.
struct TrackCopy {
    const CopySettings& settings;
    DriveHandle drive;
    CdParmPacket& packet; // its start sector is the read position
    std::uint8_t* buffer;
    std::uint32_t buffer_length; // L: what every read is told the buffer holds
    std::int32_t end;
    WaveFile& file;
    WaveHeader& header;
    const char* name;
};

// The passes, until the end of the track or Esc; false after a failure's
// lines. The read position is the packet's start sector itself.
bool copy_passes(TrackCopy& copy) {
    for (;;) {
        if (key_waiting() && read_key() == KEY_ESC) {
            return true;
        }
        const auto position = static_cast<std::int32_t>(load_le32(copy.packet.start_sector));
        const std::uint16_t count = pass_count(position, copy.end, copy.settings.sectors_per_read);
        if (count == 0) {
            return true;
        }
        print_progress(copy.settings.track, position, copy.end);
        store_le16(copy.packet.sector_count, count);
        const ReadResult read = read_long(copy.drive, copy.packet, copy.buffer, copy.buffer_length);
        if (read.status != NO_ERROR) {
            std::printf("\n\nError: Read %ld bytes.\n\n", static_cast<long>(read.delivered));
            std::printf("sys%ld: IOCD_READ_LONG error\n", static_cast<long>(read.status));
            const char* reason = read_failure_reason();
            if (*reason != '\0') {
                std::printf("%s\n", reason);
            }
            return false;
        }
        std::printf("\r");
        store_le32(copy.packet.start_sector, static_cast<std::uint32_t>(position + count));
        // A driver never reports more than it was given room for; should one, the
        // bytes behind the buffer are not ours to write.
        const std::uint32_t delivered = read.delivered < copy.buffer_length ? read.delivered : copy.buffer_length;
        if (!write_wave_data(copy.file, copy.header, copy.buffer, delivered)) {
            print_write_failure(copy.name);
            return false;
        }
    }
}

// Asks before it replaces a file of the name, then opens the output and
// places it behind the header; false after the failure's lines.
bool prepare_output(const char* name, WaveFile& file) {
    if (path_exists(name)) {
        std::printf("File '%s' already exist, Overwrite? (y/N) ", name);
        if (ask_yes_no() == 0) {
            std::printf("\n");
            return false;
        }
        std::printf("\n\n");
    }
    if (!open_wave_file(name, file)) {
        std::printf("Error: Could not open '%s' for writing.\n", name);
        return false;
    }
    if (!set_write_buffer(file)) {
        std::printf("Warning: Could not allocate enough memory for writebuffer.\n");
    }
    if (!reserve_wave_header(file)) {
        std::printf("Error: Could not seek in '%s'.\n", name);
        return false;
    }
    return true;
}

} // namespace

bool extract_track(const CopySettings& settings, DriveHandle drive, CdParmPacket& packet, const DiscInfo& disc,
                   const TrackTable& table, const SessionEnds& ends, WaveHeader& header) {
    if (!check_grab_track(settings.track, disc)) {
        return false;
    }
    const std::uint32_t buffer_length = settings.sectors_per_read * CDROM_RAW_SECTOR_BYTES;
    if (DosAllocMem(&read_buffer, buffer_length + CDROM_RAW_SECTOR_BYTES, PAG_COMMIT | PAG_READ | PAG_WRITE) !=
        NO_ERROR) {
        std::printf("Error: Not enough memory.\n");
        return false;
    }
    const GrabExtent extent = grab_extent(settings.track, table, ends, disc);
    store_le32(packet.start_sector, static_cast<std::uint32_t>(extent.first_sector));

    char name[256];
    std::snprintf(name, sizeof name, "Track%d.Wav", static_cast<int>(settings.track));
    if (!prepare_output(name, output_file)) {
        return false;
    }

    TrackCopy copy{.settings = settings,
                   .drive = drive,
                   .packet = packet,
                   .buffer = static_cast<std::uint8_t*>(read_buffer),
                   .buffer_length = buffer_length,
                   .end = extent.end_sector,
                   .file = output_file,
                   .header = header,
                   .name = name};
    const std::uint32_t start_ms = milliseconds_elapsed();
    if (!copy_passes(copy)) {
        return false;
    }
    const std::uint32_t stop_ms = milliseconds_elapsed();
    std::printf("\r");
    print_progress(settings.track, static_cast<std::int32_t>(load_le32(packet.start_sector)), extent.end_sector);

    if (!finish_wave_file(output_file, header)) {
        print_write_failure(name);
        return false;
    }
    DosFreeMem(read_buffer);
    read_buffer = nullptr;
    std::printf("\n\nThruput %.02f KB / Second\n", throughput(load_le32(header.data_size), start_ms, stop_ms));
    DosBeep(1000, 300);
    return true;
}
