#include "audio/audio.h"
#include "audio/track_copy.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>

namespace {

// The copy's read buffer and output file. A failed copy leaves them to the end
// of the process, whose normal exit writes out and closes the file.
void* read_buffer;
WaveFile output_file;

// KB of 1024 bytes per second of the copy loop. A loop over within a tick of
// the clock counts as one millisecond, so the figure stays a number.
double throughput(std::uint32_t bytes, std::uint32_t start_ms, std::uint32_t stop_ms) {
    std::int32_t elapsed = static_cast<std::int32_t>(stop_ms - start_ms);
    if (elapsed < 1) {
        elapsed = 1;
    }
    return static_cast<double>(bytes) / (static_cast<double>(elapsed) / 1000.0) / 1024.0;
}

// Asks before it replaces a file of the name, then opens the output and
// places it behind the header; false after the failure's lines.
bool prepare_output(DriveHandle drive, const char* name, WaveFile& file) {
    if (!may_write(drive, name)) {
        return false;
    }
    if (!open_wave_file(name, file)) {
        print_open_failure(name);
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

// One pass, the only reading of the bytes: also the first.
VerifyResult single_pass(TrackCopy& copy) {
    const VerifyResult result{copy_pass(copy, Pass::plain, nullptr), {}};
    copy.figures.first_crc = copy.figures.crc;
    return result;
}

// The passes the settings ask for. A verified copy of a disc image reads once:
// the file gives the same bytes every time.
VerifyResult run_passes(TrackCopy& copy, const DiscInfo& disc, const TrackTable& table, const SessionEnds& ends) {
    if (!copy.settings.verify) {
        return single_pass(copy);
    }
    const ReadCaps caps = get_read_caps(copy.drive, copy.packet);
    if ((caps.flags & READ_CAPS_STABLE) != 0) {
        return single_pass(copy);
    }
    copy.c2 = (caps.flags & READ_CAPS_C2_POINTERS) != 0;
    const std::uint32_t cache_sectors =
        (load_le32(caps.cache_bytes) + CDROM_RAW_SECTOR_BYTES - 1) / CDROM_RAW_SECTOR_BYTES;
    // The hidden track lies in the first track's session, from its sector 0.
    const std::uint32_t track = hidden_track_copy(copy.settings) ? first_table_track(disc) : copy.settings.track;
    GrabExtent session = session_extent(track, table, ends, disc);
    session.first_sector = track == copy.settings.track ? session.first_sector : 0;
    return verified_passes(copy, cache_sectors, session, audio_track_index(table, disc, track));
}

// The error lines of the sectors that never settled: the track's own, then
// those outside it that the read offset reaches; whether there were any.
bool print_unsettled(const Unsettled& left, const CopyStream& stream, std::uint32_t track) {
    if (left.own != 0) {
        std::printf("Error: %u of the %u sectors of track %u did not read the same twice, the first at sector %d.\n",
                    static_cast<unsigned>(left.own), static_cast<unsigned>(stream.track_end - stream.track_first),
                    static_cast<unsigned>(track), static_cast<int>(left.first_own));
    }
    if (left.outside != 0) {
        const std::int32_t inside_first =
            stream.disc_first > stream.track_first ? stream.disc_first : stream.track_first;
        const std::int32_t inside_end = stream.disc_end < stream.track_end ? stream.disc_end : stream.track_end;
        const std::int32_t inside = inside_end > inside_first ? inside_end - inside_first : 0;
        std::printf("Error: %u of the %u sectors outside track %u that the read offset reaches did not read the same "
                    "twice, the first at sector %d.\n",
                    static_cast<unsigned>(left.outside),
                    static_cast<unsigned>(stream.disc_end - stream.disc_first - inside), static_cast<unsigned>(track),
                    static_cast<int>(left.first_outside));
    }
    return left.own != 0 || left.outside != 0;
}

// What the log keeps of a finished copy.
TrackOutcome outcome_of(const TrackCopy& copy, const Unsettled& left, const CopyJudgement* judgement) {
    TrackOutcome outcome{.sectors = static_cast<std::uint32_t>(copy.stream.track_end - copy.stream.track_first),
                         .copy_crc = copy.figures.crc,
                         .test_crc = copy.figures.first_crc,
                         .v1 = copy.figures.sums.v1,
                         .v2 = copy.figures.sums.v2,
                         .judgement = {},
                         .accurate = false,
                         .reread = left.reread,
                         .reread_at = {},
                         .unsettled = left.own + left.outside};
    for (std::uint32_t i = 0; i < left.reread && i < kRereadsShown; ++i) {
        outcome.reread_at[i] = left.reread_at[i] - copy.stream.track_first;
    }
    if (judgement != nullptr) {
        judgement_line(*judgement, copy.settings.track, outcome.judgement);
        outcome.accurate = judgement->own.confidence != 0 || judgement->pressing.found;
    }
    return outcome;
}

void print_figures(const CopyFigures& figures, const TrackTable& table, const DiscInfo& disc) {
    const DiscIds ids = disc_ids(table, disc);
    std::printf("CRC32 %08X\n", static_cast<unsigned>(figures.crc));
    std::printf("AccurateRip v1 %08X, v2 %08X\n", static_cast<unsigned>(figures.sums.v1),
                static_cast<unsigned>(figures.sums.v2));
    std::printf("AccurateRip disc %03u-%08x-%08x-%08x\n", static_cast<unsigned>(ids.audio_tracks),
                static_cast<unsigned>(ids.sum), static_cast<unsigned>(ids.weighted), static_cast<unsigned>(ids.freedb));
}

} // namespace

bool hidden_track_copy(const CopySettings& settings) {
    return settings.track == 0 && settings.whole_disc;
}

GrabExtent copy_extent(std::uint32_t track, const TrackTable& table, const SessionEnds& ends, const DiscInfo& disc) {
    if (track != 0) {
        return grab_extent(track, table, ends, disc);
    }
    return GrabExtent{0, grab_extent(first_table_track(disc), table, ends, disc).first_sector};
}

CopyEnd extract_track(const CopySettings& settings, DriveHandle drive, CdParmPacket& packet, const DiscInfo& disc,
                      const TrackTable& table, const SessionEnds& ends, WaveHeader& header) {
    const bool hidden = hidden_track_copy(settings);
    if (!hidden && !check_grab_track(settings.track, disc, table)) {
        return CopyEnd::failed;
    }
    // The buffer holds a pass, and a pass's C2 flags and Q positions behind it.
    const std::uint32_t buffer_length = settings.sectors_per_read * CDROM_RAW_SECTOR_BYTES;
    if (DosAllocMem(&read_buffer, read_buffer_bytes(settings.sectors_per_read), PAG_COMMIT | PAG_READ | PAG_WRITE) !=
        NO_ERROR) {
        std::printf("Error: Not enough memory.\n");
        return CopyEnd::failed;
    }
    const GrabExtent extent = copy_extent(settings.track, table, ends, disc);
    const CopyStream stream = copy_stream(extent.first_sector, extent.end_sector, settings.read_offset);

    char name[256];
    std::snprintf(name, sizeof name, "Track%d.Wav", static_cast<int>(settings.track));
    if (!prepare_output(drive, name, output_file)) {
        return CopyEnd::failed;
    }
    guard_wave_file(output_file.stream, &header);

    const auto words = static_cast<std::uint32_t>((stream.out_end - stream.out_first) / 4);
    // The hidden track counts as no track of the disc's AccurateRip sums.
    const AccurateRipSums sums = hidden ? accuraterip_start(words, false, false)
                                        : accuraterip_start(words, first_audio_track(table, disc, settings.track),
                                                            last_audio_track(table, disc, settings.track));
    TrackCopy copy{.settings = settings,
                   .drive = drive,
                   .packet = packet,
                   .buffer = static_cast<std::uint8_t*>(read_buffer),
                   .buffer_length = buffer_length,
                   .flags = {},
                   .c2 = false,
                   .stream = stream,
                   .file = output_file,
                   .header = header,
                   .name = name,
                   .figures = {.kept = settings.verify || settings.database != nullptr || settings.outcome != nullptr,
                               .crc = 0,
                               .first_crc = 0,
                               .sums = sums},
                   .label = "Reading",
                   .position = stream.track_first,
                   .clock = nullptr};
    const std::uint32_t start_ms = milliseconds_elapsed();
    const VerifyResult copied = run_passes(copy, disc, table, ends);
    if (copied.end == CopyEnd::failed) {
        return CopyEnd::failed;
    }
    const std::uint32_t stop_ms = milliseconds_elapsed();
    std::printf("\r");
    print_progress(copy, copy.position);

    if (!finish_wave_file(output_file, header)) {
        print_write_failure(name);
        return CopyEnd::failed;
    }
    // Judged while the buffer is there for the sectors around the track.
    const bool judged = settings.database != nullptr && copied.end == CopyEnd::finished;
    const CopyJudgement judgement = judged ? judge_copy(copy, table, disc, ends) : CopyJudgement{};
    DosFreeMem(read_buffer);
    read_buffer = nullptr;
    std::printf("\n\nThruput %.02f KB / Second\n", throughput(load_le32(header.data_size), start_ms, stop_ms));
    if (settings.verify && copied.end == CopyEnd::finished) {
        print_figures(copy.figures, table, disc);
    }
    if (judged) {
        char line[kJudgementLineMax];
        judgement_line(judgement, settings.track, line);
        std::printf("%s\n", line);
    }
    if (print_unsettled(copied.left, stream, settings.track)) {
        return CopyEnd::failed;
    }
    if (settings.outcome != nullptr && copied.end == CopyEnd::finished) {
        *settings.outcome = outcome_of(copy, copied.left, judged ? &judgement : nullptr);
    }
    DosBeep(1000, 300);
    return copied.end;
}
