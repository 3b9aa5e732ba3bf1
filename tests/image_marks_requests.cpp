#include "tests/image_marks_requests.h"

#include <cstring>

namespace {

std::int32_t le32_at(const std::uint8_t* at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                                     static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24);
}

bool open_image(const std::string& path, HFILE& handle) {
    std::uint32_t action = 0;
    return DosOpen(path.c_str(), &handle, &action, 0, 0, 1, 0xE090, nullptr) == NO_ERROR;
}

} // namespace

std::vector<AskedPosition> positions_of(const std::string& path, const std::vector<std::int32_t>& sectors,
                                        APIRET& status) {
    std::vector<AskedPosition> positions;
    HFILE handle = 0;
    status = open_image(path, handle) ? NO_ERROR : ERROR_INVALID_DRIVE;
    for (std::size_t i = 0; i < sectors.size() && status == NO_ERROR; ++i) {
        // The read packet: signature, addressing mode 0, one sector, the
        // start sector (little-endian).
        std::uint8_t parm[CDROM_READ_PARM_LENGTH] = {'C', 'D', '0', '1', 0, 1, 0};
        const auto s = static_cast<std::uint32_t>(sectors[i]);
        for (int b = 0; b < 4; ++b) {
            parm[CDROM_READ_START_SECTOR_AT + static_cast<std::uint32_t>(b)] = static_cast<std::uint8_t>(s >> (8 * b));
        }
        std::uint8_t data[CDROM_RAW_SECTOR_BYTES + CDROM_POSITION_LENGTH] = {};
        std::uint32_t parm_in = sizeof parm;
        std::uint32_t data_in = sizeof data;
        status = DosDevIOCtl(handle, IOCTL_CDROMDISK, CDROMDISK_READLONG_SUBQ, parm, sizeof parm, &parm_in, data,
                             sizeof data, &data_in);
        const std::uint8_t* at = data + CDROM_RAW_SECTOR_BYTES;
        positions.push_back(AskedPosition{sectors[i], at[CDROM_POSITION_KNOWN_AT] == 1, at[CDROM_POSITION_CONTROL_AT],
                                          at[CDROM_POSITION_TRACK_AT], at[CDROM_POSITION_INDEX_AT],
                                          le32_at(at + CDROM_POSITION_ABSOLUTE_AT),
                                          le32_at(at + CDROM_POSITION_RELATIVE_AT)});
    }
    if (status != ERROR_INVALID_DRIVE) {
        DosClose(handle);
    }
    return positions;
}

std::string text_of(const std::string& path, int track, int field, APIRET& status) {
    HFILE handle = 0;
    if (!open_image(path, handle)) {
        status = ERROR_INVALID_DRIVE;
        return "";
    }
    std::uint8_t parm[CDROM_TEXT_PARM_LENGTH] = {'C', 'D', '0', '1'};
    parm[CDROM_TEXT_TRACK_AT] = static_cast<std::uint8_t>(track);
    parm[CDROM_TEXT_FIELD_AT] = static_cast<std::uint8_t>(field);
    char text[CDROM_TEXT_MAX];
    std::uint32_t parm_in = sizeof parm;
    std::uint32_t data_in = sizeof text;
    status = DosDevIOCtl(handle, IOCTL_CDROMAUDIO, CDROMAUDIO_GETTEXT, parm, sizeof parm, &parm_in, text, sizeof text,
                         &data_in);
    DosClose(handle);
    return status == NO_ERROR ? std::string(text, data_in) : "";
}
