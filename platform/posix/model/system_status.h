// The one mapping of the system's error numbers onto the status codes the
// drive layer reports. Internal to platform/posix.
#pragma once

#include "platform/platform.h"

APIRET status_of_errno(int error);
