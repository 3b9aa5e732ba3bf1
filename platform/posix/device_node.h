// Device nodes: whether a descriptor is a CD drive with a disc in it.
// Internal to platform/posix.
#pragma once

#include "platform/platform.h"

// NO_ERROR for a CD drive with a disc, ERROR_INVALID_DRIVE for a node that is
// no CD drive, ERROR_NOT_READY for no disc, an open tray or a drive not ready.
APIRET cd_device_status(int fd);
