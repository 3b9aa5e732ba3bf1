// What a drive's sense data means, in words: the sense key's name and that
// of the additional sense code and qualifier, for the line that follows a
// failed read.
#include "platform/posix/drive/scsi/scsi_command.h"

#include <cstdio>

namespace {

constexpr const char* kKeyNames[16] = {
    "no sense",       "recovered error", "not ready",   "medium error",    "hardware error", "illegal request",
    "unit attention", "data protect",    "blank check", "vendor specific", "copy aborted",   "aborted command",
    "equal",          "volume overflow", "miscompare",  "completed",
};

// The codes a CD drive's reads meet, as the SCSI command sets name them.
const struct {
    std::uint8_t code;
    std::uint8_t qualifier;
    const char* meaning;
} kCodes[] = {
    {0x00, 0x00, "no additional sense information"},
    {0x02, 0x00, "no seek complete"},
    {0x04, 0x00, "logical unit not ready, cause not reportable"},
    {0x04, 0x01, "logical unit is in process of becoming ready"},
    {0x04, 0x02, "logical unit not ready, initializing command required"},
    {0x04, 0x03, "logical unit not ready, manual intervention required"},
    {0x04, 0x07, "logical unit not ready, operation in progress"},
    {0x06, 0x00, "no reference position found"},
    {0x08, 0x00, "logical unit communication failure"},
    {0x08, 0x01, "logical unit communication time-out"},
    {0x09, 0x00, "track following error"},
    {0x09, 0x01, "tracking servo failure"},
    {0x09, 0x02, "focus servo failure"},
    {0x09, 0x03, "spindle servo failure"},
    {0x11, 0x00, "unrecovered read error"},
    {0x11, 0x01, "read retries exhausted"},
    {0x11, 0x02, "error too long to correct"},
    {0x11, 0x05, "L-EC uncorrectable error"},
    {0x11, 0x06, "CIRC unrecovered error"},
    {0x11, 0x0F, "error reading UPC/EAN number"},
    {0x11, 0x10, "error reading ISRC number"},
    {0x15, 0x00, "random positioning error"},
    {0x15, 0x01, "mechanical positioning error"},
    {0x15, 0x02, "positioning error detected by read of medium"},
    {0x20, 0x00, "invalid command operation code"},
    {0x21, 0x00, "logical block address out of range"},
    {0x24, 0x00, "invalid field in CDB"},
    {0x26, 0x00, "invalid field in parameter list"},
    {0x28, 0x00, "not ready to ready change, medium may have changed"},
    {0x29, 0x00, "power on, reset, or bus device reset occurred"},
    {0x2C, 0x00, "command sequence error"},
    {0x30, 0x00, "incompatible medium installed"},
    {0x30, 0x01, "cannot read medium - unknown format"},
    {0x30, 0x02, "cannot read medium - incompatible format"},
    {0x31, 0x00, "medium format corrupted"},
    {0x3A, 0x00, "medium not present"},
    {0x3A, 0x01, "medium not present - tray closed"},
    {0x3A, 0x02, "medium not present - tray open"},
    {0x3E, 0x00, "logical unit has not self-configured yet"},
    {0x44, 0x00, "internal target failure"},
    {0x57, 0x00, "unable to recover table-of-contents"},
    {0x63, 0x00, "end of user area encountered on this track"},
    {0x64, 0x00, "illegal mode for this track"},
    {0x6F, 0x03, "read of scrambled sector without authentication"},
};

} // namespace

std::string sense_meaning(const Sense& sense) {
    char numbers[16];
    std::snprintf(numbers, sizeof numbers, "%X/%02X/%02X", static_cast<unsigned>(sense.key & 0x0F),
                  static_cast<unsigned>(sense.code), static_cast<unsigned>(sense.qualifier));
    std::string meaning = kKeyNames[sense.key & 0x0F];
    for (const auto& known : kCodes) {
        if (known.code == sense.code && known.qualifier == sense.qualifier) {
            meaning = meaning + ", " + known.meaning;
            break;
        }
    }
    return meaning + " (sense " + numbers + ")";
}
