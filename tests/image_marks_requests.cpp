#include "tests/image_marks_requests.h"
#include "tests/read_packet.h"

#include <gtest/gtest.h>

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

AskedPosition position_after_read(const std::string& path, std::int32_t first, std::uint16_t count, APIRET& status) {
    HFILE handle = 0;
    if (!open_image(path, handle)) {
        status = ERROR_INVALID_DRIVE;
        return AskedPosition{};
    }
    std::vector<std::uint8_t> parm = read_packet(count, first);
    std::vector<std::uint8_t> data(count * CDROM_RAW_SECTOR_BYTES);
    auto parm_in = static_cast<std::uint32_t>(parm.size());
    auto data_in = static_cast<std::uint32_t>(data.size());
    status = DosDevIOCtl(handle, IOCTL_CDROMDISK, CDROMDISK_READLONG, parm.data(), parm_in, &parm_in, data.data(),
                         data_in, &data_in);
    std::uint8_t at[CDROM_POSITION_LENGTH] = {};
    if (status == NO_ERROR) {
        std::uint8_t signature[CDROM_SIGNATURE_LENGTH] = {'C', 'D', '0', '1'};
        parm_in = sizeof signature;
        data_in = sizeof at;
        status = DosDevIOCtl(handle, IOCTL_CDROMAUDIO, CDROMAUDIO_GETPOSITION, signature, sizeof signature, &parm_in,
                             at, sizeof at, &data_in);
    }
    DosClose(handle);
    return AskedPosition{first + count - 1,
                         at[CDROM_POSITION_KNOWN_AT] == 1,
                         at[CDROM_POSITION_CONTROL_AT],
                         at[CDROM_POSITION_TRACK_AT],
                         at[CDROM_POSITION_INDEX_AT],
                         le32_at(at + CDROM_POSITION_ABSOLUTE_AT),
                         le32_at(at + CDROM_POSITION_RELATIVE_AT)};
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

void expect_positions(const std::string& path, const std::vector<ExpectedPosition>& expected,
                      const std::string& shown) {
    std::vector<std::int32_t> sectors;
    for (const ExpectedPosition& position : expected) {
        sectors.push_back(position.sector);
    }
    APIRET status = ERROR_BAD_COMMAND;
    const std::vector<AskedPosition> got = positions_of(path, sectors, status);
    ASSERT_EQ(status, NO_ERROR) << path << " " << shown;
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedPosition& want = expected[i];
        const std::string where = path + " " + shown + " sector " + std::to_string(want.sector);
        EXPECT_TRUE(got[i].known) << where;
        EXPECT_EQ(got[i].track, want.track) << where;
        EXPECT_EQ(got[i].index, want.index) << where;
        EXPECT_EQ(got[i].absolute, want.sector) << where;
        EXPECT_EQ(got[i].relative, want.relative) << where;
    }
}
