// A BIN opened without a sheet, and the sheet beside a BIN. Internal to the
// image room's top.
#pragma once

#include "platform/posix/image/sheet/sheet_text.h"
#include "platform/posix/model/open_drive.h"

#include <string>

// A BIN with no sheet, open as drive.hold_fd: one audio track of all its sectors.
APIRET open_lone_bin(OpenDrive& drive, SheetRefusal& refusal);

// The sheet of the same name beside a BIN, or "" when there is none.
std::string sheet_beside(const std::string& bin_path);
