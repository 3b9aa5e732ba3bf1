#include "cdrom/cdrom.h"

#include <cstring>

void prepare_parm_packet(CdParmPacket& packet, const char (&signature)[4]) {
    std::memcpy(packet.signature, signature, sizeof packet.signature);
    packet.addressing_mode = 0;
    store_le16(packet.sector_count, 0);
    store_le32(packet.start_sector, 0);
    packet.reserved = 0;
    packet.interleave_size = 0;
    packet.interleave_skip = 0;
}
