// The image room's reading of a sheet's bytes, asked directly.
#include "platform/posix/image/sheet/sheet_text.h"

#include <gtest/gtest.h>

namespace {

// A descriptor the system does not know: fstat fails, and the sheet is said
// to be unreadable, not too large.
TEST(SheetReading, SaysASheetThatCannotBeExaminedCannotBeRead) {
    OpenDrive drive{};
    drive.hold_fd = -1;
    std::string text = "left over";
    SheetRefusal refusal{7, ""};
    EXPECT_FALSE(read_sheet_text(drive, text, refusal));
    EXPECT_EQ(refusal.line, 0);
    EXPECT_EQ(refusal.reason, "cannot be read");
}

} // namespace
