#include "tests/posix/drive_command.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

DriveAnswer send_drive_command(const std::string& path, const std::vector<std::uint8_t>& cdb, std::uint32_t length) {
    DriveAnswer answer{false, false, 0, 0, 0, std::vector<std::uint8_t>(length)};
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return answer;
    }
    std::vector<std::uint8_t> command = cdb;
    unsigned char sense[32] = {};
    sg_io_hdr_t header{};
    header.interface_id = 'S';
    header.dxfer_direction = SG_DXFER_FROM_DEV;
    header.cmd_len = static_cast<unsigned char>(command.size());
    header.cmdp = command.data();
    header.dxfer_len = length;
    header.dxferp = answer.data.data();
    header.mx_sb_len = sizeof sense;
    header.sbp = sense;
    header.timeout = 10000;
    answer.sent = ioctl(fd, SG_IO, &header) == 0;
    close(fd);
    answer.good = answer.sent && header.status == 0;
    answer.data.resize(answer.sent ? length - static_cast<std::uint32_t>(header.resid) : 0);
    if (answer.sent && !answer.good) {
        answer.key = sense[2] & 0x0F;
        answer.asc = sense[12];
        answer.ascq = sense[13];
    }
    return answer;
}
