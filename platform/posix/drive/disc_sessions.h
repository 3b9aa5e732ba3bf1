// The sessions of the disc in a CD drive. Internal to the drive room.
#pragma once

#include "platform/posix/model/open_drive.h"

// The disc's sessions: from the full TOC, else from the start of the last
// session, else one session, the first that agrees with the tracks, settled
// into drive.layout. A drive whose tracks themselves are out of order is no
// drive to read: ERROR_INVALID_DRIVE.
APIRET choose_drive_sessions(OpenDrive& drive);
