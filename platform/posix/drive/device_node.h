// Device nodes: whether a descriptor is a CD drive, and whether it has a
// disc ready. Internal to platform/posix.
#pragma once

enum class DriveState {
    disc,    // a disc in the drive, ready (or the drive cannot tell)
    no_disc, // no disc, or the tray open
    becoming_ready,
};

// Whether the node behind `fd` is a CD drive.
bool is_cd_drive(int fd);

DriveState cd_drive_state(int fd);
