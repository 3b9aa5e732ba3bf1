// simdrive's answers to the ioctls of the drive's node: the MMC commands
// through SG_IO and CDROM_SEND_PACKET, and the kernel's own CD-ROM ioctls
// as the kernel answers them from the drive's TOC.
#include "tests/simdrive/simdrive.h"

#include "platform/big_endian.h"

#include <scsi/scsi.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace simdrive {

namespace {

int sg_io(sg_io_hdr_t* header) {
    if (disc.no_medium_after > 0 && counts.frames >= disc.no_medium_after) {
        errno = ENOMEDIUM;
        return -1;
    }
    if (disc.adapter_longest > 0 && header->dxfer_len > static_cast<unsigned>(disc.adapter_longest) * kRawBytes) {
        errno = EIO;
        return -1;
    }
    Transfer io{static_cast<std::uint8_t*>(header->dxferp), header->dxfer_len, 0};
    const Sense sense = run_command(header->cmdp, io);
    counts.failed_commands += sense.key != 0 ? 1 : 0;
    const bool failed = sense.key != 0;
    header->resid = failed && disc.no_residue_on_error ? 0 : static_cast<int>(header->dxfer_len - io.moved);
    header->sb_len_wr = 0;
    header->status = 0;
    header->masked_status = 0;
    header->host_status = 0;
    header->driver_status = 0;
    header->info = 0;
    header->duration = 1;
    if (sense.key != 0) {
        header->status = 0x02; // CHECK CONDITION
        header->masked_status = 0x01;
        header->driver_status = 0x08; // sense data given
        header->info = SG_INFO_CHECK;
        if (header->sbp != nullptr && header->mx_sb_len > 0) {
            header->sb_len_wr = static_cast<unsigned char>(fill_sense(header->sbp, header->mx_sb_len, sense));
        }
    }
    return 0;
}

int send_packet(cdrom_generic_command* command) {
    Transfer io{command->buffer, command->buflen, 0};
    const Sense sense = run_command(command->cmd, io);
    counts.failed_commands += sense.key != 0 ? 1 : 0;
    if (sense.key == 0) {
        command->stat = 0;
        return 0;
    }
    command->stat = 0x02;
    if (command->sense != nullptr) {
        fill_sense(reinterpret_cast<std::uint8_t*>(command->sense), sizeof(request_sense), sense);
    }
    errno = EIO;
    return -1;
}

// The kernel retries a TOC request while the drive becomes ready, 20 s at most.
int wait_for_toc() {
    for (int tries = 0; tries < 10 && drive_state() == State::becoming_ready; ++tries) {
        sleep_for(2.0);
    }
    switch (drive_state()) {
    case State::ready:
        return 0;
    case State::becoming_ready:
        errno = EIO;
        return -1;
    default:
        errno = ENOMEDIUM;
        return -1;
    }
}

void put_address(cdrom_addr& address, std::uint8_t format, int lba) {
    if (format == CDROM_MSF) {
        std::uint8_t msf[3];
        put_msf(msf, lba);
        address.msf.minute = msf[0];
        address.msf.second = msf[1];
        address.msf.frame = msf[2];
    } else {
        address.lba = lba;
    }
}

int toc_entry(cdrom_tocentry* entry) {
    const int t = entry->cdte_track;
    const bool lead_out = t == CDROM_LEADOUT;
    if (!lead_out && (t < disc.first_track || t > disc.last_track)) {
        errno = EINVAL;
        return -1;
    }
    const int lba = lead_out ? disc.session_lead_out[disc.sessions] : disc.tracks[t].start;
    const int control = disc.tracks[lead_out ? disc.last_track : t].control;
    entry->cdte_adr = 1;
    entry->cdte_ctrl = static_cast<std::uint8_t>(control) & 0x0F;
    entry->cdte_datamode = (control & 0x04) != 0 ? 1 : 0;
    put_address(entry->cdte_addr, entry->cdte_format, lba);
    return 0;
}

// The kernel's READ SUB-CHANNEL: the current position, that of the sector
// read last, as minute, second and frame or as sector numbers.
int sub_channel_position(cdrom_subchnl* sub) {
    std::uint8_t at[11] = {};
    const bool msf = sub->cdsc_format == CDROM_MSF;
    current_position(at, disc.last_read < 0 ? 0 : disc.last_read, msf);
    sub->cdsc_audiostatus = CDROM_AUDIO_NO_STATUS;
    sub->cdsc_adr = static_cast<std::uint8_t>(at[0] >> 4) & 0x0F;
    sub->cdsc_ctrl = at[0] & 0x0F;
    sub->cdsc_trk = at[1];
    sub->cdsc_ind = at[2];
    if (msf) {
        sub->cdsc_absaddr.msf = cdrom_msf0{at[4], at[5], at[6]};
        sub->cdsc_reladdr.msf = cdrom_msf0{at[8], at[9], at[10]};
    } else {
        sub->cdsc_absaddr.lba = static_cast<int>(load_be32(at + 3));
        sub->cdsc_reladdr.lba = static_cast<int>(load_be32(at + 7));
    }
    return 0;
}

int multisession(cdrom_multisession* info) {
    const int lba = disc.sessions > 1 ? disc.tracks[last_session_first_track()].start : 0;
    info->xa_flag = disc.sessions > 1 ? 1 : 0;
    put_address(info->addr, info->addr_format, lba);
    return 0;
}

int disc_status() {
    bool audio = false, data = false;
    for (int t = disc.first_track; t <= disc.last_track; ++t) {
        ((disc.tracks[t].control & 0x04) != 0 ? data : audio) = true;
    }
    return audio && data ? CDS_MIXED : data ? CDS_DATA_1 : CDS_AUDIO;
}

int drive_status() {
    switch (drive_state()) {
    case State::ready:
        return CDS_DISC_OK;
    case State::tray_open:
        return CDS_TRAY_OPEN;
    case State::no_disc:
        return CDS_NO_DISC;
    case State::becoming_ready:
        break;
    }
    return CDS_DRIVE_NOT_READY;
}

} // namespace

int drive_ioctl(unsigned long request, void* argument) {
    ++counts.ioctls;
    if (disc.node == Node::disk && request != SG_IO) {
        errno = ENOTTY;
        return -1;
    }
    switch (request) {
    case SG_IO:
        if (disc.node == Node::disk || disc.no_sg_io || disc.sg_io_einval) {
            errno = disc.sg_io_einval ? EINVAL : ENOTTY; // a partition takes no commands
            return -1;
        }
        return sg_io(static_cast<sg_io_hdr_t*>(argument));
    case CDROM_SEND_PACKET:
        return send_packet(static_cast<cdrom_generic_command*>(argument));
    case SG_GET_VERSION_NUM: // the generic driver's version 3.5.36, as SG_IO needs
        *static_cast<int*>(argument) = 30536;
        return 0;
    case SG_SET_RESERVED_SIZE: // a buffer for indirect transfers: simdrive moves every transfer itself
    case SG_GET_RESERVED_SIZE:
        if (request == SG_GET_RESERVED_SIZE) {
            *static_cast<int*>(argument) = 65536;
        }
        return 0;
    case SCSI_IOCTL_GET_BUS_NUMBER:
        *static_cast<int*>(argument) = 0;
        return 0;
    case SCSI_IOCTL_GET_IDLUN: {
        auto* ids = static_cast<int*>(argument);
        ids[0] = 0;
        ids[1] = 0;
        return 0;
    }
    default:
        break;
    }
    if (disc.node == Node::sg) {
        errno = EINVAL; // a generic node knows no CD-ROM ioctls
        return -1;
    }
    switch (request) {
    case CDROM_GET_CAPABILITY:
        return CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_SELECT_SPEED | CDC_MULTI_SESSION | CDC_MCN |
               CDC_MEDIA_CHANGED | CDC_PLAY_AUDIO | CDC_DRIVE_STATUS | CDC_GENERIC_PACKET;
    case CDROM_DRIVE_STATUS:
        ++counts.commands; // the kernel asks the drive with TEST UNIT READY
        return drive_status();
    case CDROM_DISC_STATUS:
        return wait_for_toc() == 0 ? disc_status() : -1;
    case CDROM_MEDIA_CHANGED:
    case CDROM_SELECT_SPEED:
    case CDROM_LOCKDOOR:
        return 0;
    case CDROMREADTOCHDR: {
        ++counts.commands;
        if (wait_for_toc() != 0) {
            return -1;
        }
        auto* header = static_cast<cdrom_tochdr*>(argument);
        header->cdth_trk0 = static_cast<std::uint8_t>(disc.first_track);
        header->cdth_trk1 = static_cast<std::uint8_t>(disc.last_track);
        return 0;
    }
    case CDROMREADTOCENTRY:
        ++counts.commands;
        return wait_for_toc() == 0 ? toc_entry(static_cast<cdrom_tocentry*>(argument)) : -1;
    case CDROMMULTISESSION:
        ++counts.commands;
        return wait_for_toc() == 0 ? multisession(static_cast<cdrom_multisession*>(argument)) : -1;
    case CDROMSUBCHNL:
        ++counts.commands;
        return wait_for_toc() == 0 ? sub_channel_position(static_cast<cdrom_subchnl*>(argument)) : -1;
    default:
        break;
    }
    if (std::getenv("KORVEX_SIMDRIVE_TRACE") != nullptr) {
        std::fprintf(stderr, "simdrive: ioctl 0x%lx not answered\n", request);
    }
    errno = ENOTTY;
    return -1;
}

} // namespace simdrive
