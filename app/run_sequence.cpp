#include "app/app.h"
#include "audio/accuraterip/accuraterip_database.h"
#include "audio/audio.h"
#include "audio/identities/disc_identities.h"
#include "cdrom/cdrom.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

// The records of the run, one each for the process.
// Parsing sets the drive, the signature and the actions; the rest start here.
RunSettings settings = {.drive_name = {},
                        .device_signature = {},
                        .actions = 0,
                        .grab_track = 0,
                        .sectors_per_read = CDROM_MAX_SECTORS_PER_READ,
                        .read_offset = 0,
                        .verify = false,
                        .database = nullptr};
CdParmPacket parm_packet;
WaveHeader wave_header;
DiscInfo disc_info;
DriveHandle drive;
TrackTable track_table;
SessionEnds session_ends;
AccurateRipDatabase database;

} // namespace

int run_korvex(int argc, char** argv) {
    parse_command_line(argc, argv, settings);
    prepare_parm_packet(parm_packet, settings.device_signature);
    prepare_wave_header(wave_header);

    drive = open_drive(settings.drive_name);
    if (!get_driver(drive, parm_packet)) {
        std::printf("Error: Could not find CDROM-driver.\n");
        return 1;
    }
    if (!reset_drive(drive, parm_packet)) {
        std::printf("Error: Could not reset CD-ROM.\n");
        return 1;
    }
    if (!get_audio_disk(drive, parm_packet, disc_info)) {
        std::printf("Error: Could not get audio CD track info.\n");
        return 1;
    }
    if (!read_track_table(drive, parm_packet, disc_info, track_table, session_ends)) {
        return 1;
    }
    if ((settings.actions & kActionList) != 0) {
        list_contents(stdout, track_table, session_ends, disc_info);
        if ((settings.actions & (kActionIdentities | kActionGrab | kActionWholeDisc)) != 0) {
            std::printf("\n");
        }
    }
    if ((settings.actions & kActionIdentities) != 0) {
        if (!print_disc_identities(stdout, track_table, disc_info)) {
            return 1;
        }
        if ((settings.actions & (kActionGrab | kActionWholeDisc)) != 0) {
            std::printf("\n");
        }
    }
    const bool copying = (settings.actions & (kActionGrab | kActionWholeDisc)) != 0;
    if (copying && !load_database(settings.database, track_table, disc_info, database)) {
        return 1;
    }
    const CopySettings copy{settings.grab_track,
                            settings.sectors_per_read,
                            settings.read_offset,
                            settings.verify,
                            database.bytes != nullptr ? &database : nullptr,
                            false,
                            nullptr,
                            nullptr};
    if ((settings.actions & kActionWholeDisc) != 0) {
        const RunHeading heading{settings.drive_name, argc - 2, argv + 2};
        const int status =
            copy_whole_disc(copy, heading, drive, parm_packet, disc_info, track_table, session_ends, wave_header);
        if (status != 0) {
            return status;
        }
    } else if ((settings.actions & kActionGrab) != 0) {
        if (extract_track(copy, drive, parm_packet, disc_info, track_table, session_ends, wave_header) ==
            CopyEnd::failed) {
            return 1;
        }
    }

    DosClose(drive);
    DosFreeMem(track_table);
    if (database.bytes != nullptr) {
        DosFreeMem(const_cast<std::uint8_t*>(database.bytes));
    }
    return 0;
}
