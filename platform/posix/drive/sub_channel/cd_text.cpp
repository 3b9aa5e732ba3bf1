// The disc's CD-TEXT from a CD drive: READ TOC/PMA/ATIP (43h) format 5, its
// length first from the answer's header, then its packs whole; read once,
// decoded by the model's pack reader and kept. libcdio reads it for a node
// that takes no commands.
#include "platform/posix/drive/cd_drive.h"

#include "platform/big_endian.h"
#include "platform/posix/drive/cd_device.h"
#include "platform/posix/drive/scsi/scsi_command.h"
#include "platform/posix/model/cd_text_packs.h"

#include <cdio/cdio.h>

#include <vector>

namespace {

constexpr std::uint8_t kReadToc = 0x43;
constexpr std::uint8_t kReadTocLength = 10;
constexpr std::uint8_t kCdTextFormat = 0x05;
constexpr std::uint32_t kHeaderBytes = 4; // the data length (not counting its own two bytes), two reserved
constexpr std::uint32_t kLengthBytes = 2;
// Eight blocks of at most 255 packs each.
constexpr std::uint32_t kLongestAnswer = kHeaderBytes + 8 * 255 * CD_TEXT_PACK_BYTES;

struct TextAnswer {
    APIRET status;
    std::vector<std::uint8_t> bytes; // the header and the packs
};

TextAnswer ask_cd_text(OpenDrive& drive, std::uint32_t length) {
    std::uint8_t cdb[kReadTocLength] = {kReadToc, 0, kCdTextFormat};
    store_be16(cdb + 7, static_cast<std::uint16_t>(length));
    TextAnswer answer{NO_ERROR, std::vector<std::uint8_t>(length)};
    const CommandResult result = run_read_command(drive.hold_fd, cdb, kReadTocLength, answer.bytes.data(), length);
    if (!result.sent && means_no_pass_through(result.error)) {
        drive.device->no_pass_through = true;
        answer.status = ERROR_BAD_COMMAND;
    } else if (!result.sent) {
        answer.status = ERROR_GEN_FAILURE;
    } else if (!result.good) {
        answer.status = refused_command(result.sense) ? ERROR_BAD_COMMAND : status_of_sense(result.sense);
    }
    answer.bytes.resize(result.good ? result.moved : 0);
    return answer;
}

// The packs' texts from an answer, its header first.
void decode_answer(OpenDrive& drive, const std::uint8_t* bytes, std::size_t moved) {
    const std::size_t told = moved >= kHeaderBytes ? kLengthBytes + load_be16(bytes) : 0;
    const std::size_t given = told < moved ? told : moved;
    const std::size_t packs = given > kHeaderBytes ? (given - kHeaderBytes) / CD_TEXT_PACK_BYTES : 0;
    decode_cd_text_packs(bytes + kHeaderBytes, packs, false, drive.device->text);
}

// libcdio's reading of the packs; none where it reads none.
APIRET cdio_text(OpenDrive& drive) {
    std::uint8_t* reply = cdio_get_cdtext_raw(drive.device->cdio);
    if (reply == nullptr) {
        return ERROR_BAD_COMMAND;
    }
    // libcdio gives no length of its own: the header's, up to the longest.
    const std::size_t told = kLengthBytes + load_be16(reply);
    decode_answer(drive, reply, told < kLongestAnswer ? told : kLongestAnswer);
    cdio_free(reply);
    return NO_ERROR;
}

// The CD-TEXT from the drive: the header for its length, then the packs.
APIRET read_text(OpenDrive& drive) {
    if (drive.device->no_pass_through) {
        return cdio_text(drive);
    }
    const TextAnswer header = ask_cd_text(drive, kHeaderBytes);
    if (drive.device->no_pass_through) {
        return cdio_text(drive);
    }
    if (header.status != NO_ERROR) {
        return header.status;
    }
    if (header.bytes.size() < kLengthBytes) {
        return ERROR_BAD_COMMAND;
    }
    const std::uint32_t told = kLengthBytes + load_be16(header.bytes.data());
    if (told <= kHeaderBytes) {
        return NO_ERROR; // no packs: no text
    }
    const TextAnswer whole = ask_cd_text(drive, told < kLongestAnswer ? told : kLongestAnswer);
    if (whole.status != NO_ERROR) {
        return whole.status;
    }
    decode_answer(drive, whole.bytes.data(), whole.bytes.size());
    return NO_ERROR;
}

} // namespace

APIRET cd_device_text(OpenDrive& drive, std::uint8_t track, std::uint8_t field, std::string& text) {
    text.clear();
    // Kept once the drive has given it or refused it; asked again after
    // any other failure (a drive not ready).
    if (!drive.device->text_read) {
        drive.device->text_status = read_text(drive);
        drive.device->text_read =
            drive.device->text_status == NO_ERROR || drive.device->text_status == ERROR_BAD_COMMAND;
    }
    if (drive.device->text_status != NO_ERROR) {
        return drive.device->text_status;
    }
    text = drive.device->text[track][field];
    return NO_ERROR;
}
