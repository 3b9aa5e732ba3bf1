// What the drive room asks of libcdio beyond the room's own header.
#pragma once

#include "platform/posix/drive/cd_device.h"

// The tracks and lead-out of the disc libcdio has open; ERROR_NOT_READY when
// it reports none.
APIRET read_cdio_layout(const _CdIo* cdio, DiscLayout& layout);

// The status of a libcdio driver return code; `failure` for a failed operation.
APIRET status_of_cdio(int code, APIRET failure);
