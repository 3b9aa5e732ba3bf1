#include "cdrom/cdrom.h"

#include <cstdio>
#include <cstring>

namespace {

// One request whose packets are handed in whole; returns its status.
APIRET send(DriveHandle drive, std::uint32_t category, std::uint32_t function, void* parm, std::uint32_t parm_length,
            void* data, std::uint32_t data_length) {
    std::uint32_t parm_in = parm_length;
    std::uint32_t data_in = data_length;
    return DosDevIOCtl(drive, category, function, parm, parm_length, &parm_in, data, data_length, &data_in);
}

// The line of a failed request.
void print_failure(APIRET status, const char* label) {
    std::printf("sys%04u: %s error\n", static_cast<unsigned>(status), label);
}

// The same, printing its line on failure.
bool request(DriveHandle drive, std::uint32_t category, std::uint32_t function, void* parm, std::uint32_t parm_length,
             void* data, std::uint32_t data_length, const char* label) {
    const APIRET status = send(drive, category, function, parm, parm_length, data, data_length);
    if (status != NO_ERROR) {
        print_failure(status, label);
        return false;
    }
    return true;
}

// A read of raw sectors with the whole 14-byte packet.
ReadResult raw_read(DriveHandle drive, std::uint32_t function, CdParmPacket& packet, void* buffer,
                    std::uint32_t length) {
    std::uint32_t parm_in = sizeof packet;
    std::uint32_t data_in = length;
    const APIRET status =
        DosDevIOCtl(drive, IOCTL_CDROMDISK, function, &packet, sizeof packet, &parm_in, buffer, length, &data_in);
    return ReadResult{status, data_in};
}

// A request of the program's own that carries the signature alone; the
// packet handed in is the caller's, so the driver sees a copy of it.
APIRET send_signature(DriveHandle drive, std::uint32_t category, std::uint32_t function, const CdParmPacket& packet,
                      void* data, std::uint32_t data_length) {
    char signature[CDROM_SIGNATURE_LENGTH];
    std::memcpy(signature, packet.signature, sizeof signature);
    return send(drive, category, function, signature, sizeof signature, data, data_length);
}

// What a drive that tells no cache size is taken to hold.
constexpr std::uint32_t kAssumedCacheBytes = 8u << 20;

// The parameter packet that names one track.
TrackParmPacket track_packet(const CdParmPacket& packet, std::uint8_t track) {
    TrackParmPacket named;
    std::memcpy(named.signature, packet.signature, sizeof named.signature);
    named.track = track;
    return named;
}

} // namespace

bool get_driver(DriveHandle drive, CdParmPacket& packet) {
    char answer[4] = {};
    return request(drive, IOCTL_CDROMDISK, CDROMDISK_GETDRIVER, &packet, CDROM_SIGNATURE_LENGTH, answer, sizeof answer,
                   "IOCD_GETDRIVER");
}

bool reset_drive(DriveHandle drive, CdParmPacket& packet) {
    return request(drive, IOCTL_CDROMDISK, CDROMDISK_RESETDRIVE, &packet, CDROM_SIGNATURE_LENGTH, nullptr, 0,
                   "IOCD_RESETDRIVE");
}

bool get_audio_disk(DriveHandle drive, CdParmPacket& packet, DiscInfo& disc) {
    return request(drive, IOCTL_CDROMAUDIO, CDROMAUDIO_GETAUDIODISK, &packet, CDROM_SIGNATURE_LENGTH, &disc,
                   sizeof disc, "IOCD_GETAUDIODISK");
}

APIRET get_audio_track(DriveHandle drive, const CdParmPacket& packet, std::uint8_t track, TrackEntry& entry) {
    TrackParmPacket named = track_packet(packet, track);
    const APIRET status =
        send(drive, IOCTL_CDROMAUDIO, CDROMAUDIO_GETAUDIOTRACK, &named, sizeof named, &entry, sizeof entry);
    if (status != NO_ERROR && status != CDROM_NO_SUCH_TRACK) {
        print_failure(status, "IOCD_GETAUDIOTRACK");
    }
    return status;
}

APIRET get_session_end(DriveHandle drive, const CdParmPacket& packet, std::uint8_t track, MsfAddress& lead_out) {
    TrackParmPacket named = track_packet(packet, track);
    Le32 answer{};
    const APIRET status =
        send(drive, IOCTL_CDROMAUDIO, CDROMAUDIO_GETSESSIONEND, &named, sizeof named, &answer, sizeof answer);
    lead_out = load_le32(answer);
    return status;
}

ReadResult read_long(DriveHandle drive, CdParmPacket& packet, void* buffer, std::uint32_t length) {
    return raw_read(drive, CDROMDISK_READLONG, packet, buffer, length);
}

ReadResult read_long_c2(DriveHandle drive, CdParmPacket& packet, void* buffer, std::uint32_t length) {
    return raw_read(drive, CDROMDISK_READLONG_C2, packet, buffer, length);
}

ReadResult read_long_subq(DriveHandle drive, CdParmPacket& packet, void* buffer, std::uint32_t length) {
    return raw_read(drive, CDROMDISK_READLONG_SUBQ, packet, buffer, length);
}

ReadResult read_long_c2_subq(DriveHandle drive, CdParmPacket& packet, void* buffer, std::uint32_t length) {
    return raw_read(drive, CDROMDISK_READLONG_C2_SUBQ, packet, buffer, length);
}

bool get_position(DriveHandle drive, const CdParmPacket& packet, SectorPosition& position) {
    position = SectorPosition{};
    if (send_signature(drive, IOCTL_CDROMAUDIO, CDROMAUDIO_GETPOSITION, packet, &position, sizeof position) !=
        NO_ERROR) {
        position = SectorPosition{};
        return false;
    }
    return true;
}

APIRET get_cd_text(DriveHandle drive, const CdParmPacket& packet, std::uint8_t track, std::uint8_t field,
                   char (&text)[CDROM_TEXT_MAX + 1]) {
    TextParmPacket named{};
    std::memcpy(named.signature, packet.signature, sizeof named.signature);
    named.track = track;
    named.field = field;
    std::uint32_t parm_in = sizeof named;
    std::uint32_t data_in = CDROM_TEXT_MAX;
    const APIRET status = DosDevIOCtl(drive, IOCTL_CDROMAUDIO, CDROMAUDIO_GETTEXT, &named, sizeof named, &parm_in, text,
                                      CDROM_TEXT_MAX, &data_in);
    const std::uint32_t length = status == NO_ERROR && data_in <= CDROM_TEXT_MAX ? data_in : 0;
    text[length] = '\0';
    return status;
}

ReadCaps get_read_caps(DriveHandle drive, const CdParmPacket& packet) {
    ReadCaps caps{};
    if (send_signature(drive, IOCTL_CDROMDISK, CDROMDISK_GETREADCAPS, packet, &caps, sizeof caps) != NO_ERROR) {
        caps = ReadCaps{};
    }
    if (load_le32(caps.cache_bytes) == 0) {
        store_le32(caps.cache_bytes, kAssumedCacheBytes);
    }
    return caps;
}

bool get_drive_inquiry(DriveHandle drive, const CdParmPacket& packet, DriveInquiry& inquiry) {
    inquiry = DriveInquiry{};
    return send_signature(drive, IOCTL_CDROMDISK, CDROMDISK_GETINQUIRY, packet, &inquiry, sizeof inquiry) == NO_ERROR;
}

DiscCatalog get_catalog(DriveHandle drive, const CdParmPacket& packet) {
    DiscCatalog catalog{};
    if (send_signature(drive, IOCTL_CDROMAUDIO, CDROMAUDIO_GETCATALOG, packet, &catalog, sizeof catalog) != NO_ERROR) {
        return DiscCatalog{};
    }
    // A disc without a catalog number may still answer one of zeros.
    for (const char digit : catalog.digits) {
        if (digit != '0') {
            return catalog;
        }
    }
    return DiscCatalog{};
}

TrackIsrc get_track_isrc(DriveHandle drive, const CdParmPacket& packet, std::uint8_t track) {
    TrackParmPacket named = track_packet(packet, track);
    TrackIsrc isrc{};
    if (send(drive, IOCTL_CDROMAUDIO, CDROMAUDIO_GETTRACKISRC, &named, sizeof named, &isrc, sizeof isrc) != NO_ERROR) {
        return TrackIsrc{};
    }
    return isrc;
}
