// simdrive's answers to the MMC commands: INQUIRY, MODE SENSE, GET
// CONFIGURATION, READ TOC formats 0, 1 and 2 and TEST UNIT READY (READ CD in
// read_cd.cpp, READ SUB-CHANNEL in sub_channel.cpp), with the sense data of a failed one in the form the
// description asks for.
#include "tests/simdrive/simdrive.h"

#include "platform/big_endian.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace simdrive {

namespace {

void give(Transfer& io, const std::uint8_t* bytes, std::uint32_t size) {
    const std::uint32_t n = size < io.length ? size : io.length;
    std::memcpy(io.buffer, bytes, n);
    io.moved = n;
}

Sense inquiry(Transfer& io) {
    std::uint8_t data[36] = {0x05, 0x80, 0x05, 0x32, 31};
    std::memset(data + 8, ' ', 28);
    std::memcpy(data + 8, disc.vendor.data(), disc.vendor.size() < 8 ? disc.vendor.size() : 8);
    std::memcpy(data + 16, disc.product.data(), disc.product.size() < 16 ? disc.product.size() : 16);
    std::memcpy(data + 32, disc.revision.data(), disc.revision.size() < 4 ? disc.revision.size() : 4);
    give(io, data, sizeof data);
    return kGood;
}

Sense mode_sense(const std::uint8_t* cdb, Transfer& io) {
    if ((cdb[2] & 0x3F) != 0x2A && (cdb[2] & 0x3F) != 0x3F) {
        return Sense{5, 0x24, 0x00};
    }
    // The capabilities page: reads CD-DA, with accurate streaming; after a
    // block descriptor of 2048-byte blocks where the description asks.
    std::uint8_t data[8 + 8 + 28] = {};
    const std::uint16_t descriptors = disc.block_descriptor ? 8 : 0;
    const auto size = static_cast<std::uint16_t>(8 + descriptors + 28);
    store_be16(data, static_cast<std::uint16_t>(size - 2));
    store_be16(data + 6, descriptors);
    if (disc.block_descriptor) {
        store_be32(data + 12, CD_MODE1_DATA_BYTES);
    }
    std::uint8_t* page = data + 8 + descriptors;
    page[0] = 0x2A;
    page[1] = 26;
    page[2] = 0x03;
    page[4] = 0x71;
    page[5] = disc.c2_unsupported ? 0x03 : 0x13; // C2 pointers unless the knob says none
    page[6] = 0x29;
    store_be16(page + 8, 8467);                                                              // 52x in kB/s
    store_be16(page + 12, static_cast<std::uint16_t>(disc.cache_frames * kRawBytes / 1024)); // buffer in KiB
    give(io, data, size);
    return kGood;
}

Sense get_configuration(Transfer& io) {
    std::uint8_t data[8 + 8] = {};
    store_be32(data, static_cast<std::uint32_t>(sizeof data - 4));
    store_be16(data + 6, 0x0008); // current profile: CD-ROM
    data[9] = 0x00;               // feature 0: the profile list
    data[10] = 0x03;
    data[11] = 4;
    store_be16(data + 12, 0x0008);
    data[14] = 0x01;
    give(io, data, sizeof data);
    return kGood;
}

Sense read_toc(const std::uint8_t* cdb, Transfer& io) {
    const bool msf = (cdb[1] & 0x02) != 0;
    const int format = cdb[2] & 0x0F;
    if (format == 5) {
        return read_cd_text(io); // in cd_text.cpp
    }
    std::vector<std::uint8_t> data(4);
    auto address = [&](std::uint8_t* at, int lba) {
        if (msf) {
            at[0] = 0;
            put_msf(at + 1, lba);
        } else {
            store_be32(at, static_cast<std::uint32_t>(lba));
        }
    };
    if (format == 0) {
        data[2] = static_cast<std::uint8_t>(disc.first_track);
        data[3] = static_cast<std::uint8_t>(disc.last_track);
        const int from = cdb[6] == 0 ? disc.first_track : cdb[6];
        if (from > disc.last_track && from != 0xAA) {
            return Sense{5, 0x24, 0x00};
        }
        for (int t = from; t <= disc.last_track + 1; ++t) {
            const bool lead_out = t > disc.last_track;
            std::uint8_t entry[8] = {};
            entry[1] = static_cast<std::uint8_t>(
                0x10 | (lead_out ? disc.tracks[disc.last_track].control : disc.tracks[t].control));
            entry[2] = static_cast<std::uint8_t>(lead_out ? 0xAA : t);
            address(entry + 4, lead_out ? disc.session_lead_out[disc.sessions] : disc.tracks[t].start);
            data.insert(data.end(), entry, entry + 8);
        }
    } else if (format == 1) {
        data[2] = 1;
        data[3] = static_cast<std::uint8_t>(disc.sessions);
        const int first = last_session_first_track();
        std::uint8_t entry[8] = {};
        entry[1] = static_cast<std::uint8_t>(0x10 | disc.tracks[first].control);
        entry[2] = static_cast<std::uint8_t>(first);
        address(entry + 4, disc.tracks[first].start);
        data.insert(data.end(), entry, entry + 8);
    } else if (format == 2 && !disc.no_full_toc) {
        data[2] = 1;
        data[3] = static_cast<std::uint8_t>(disc.sessions);
        auto descriptor = [&](int session, int control, int point, int pmin, int psec, int pframe) {
            const std::uint8_t entry[11] = {static_cast<std::uint8_t>(session),
                                            static_cast<std::uint8_t>(0x10 | control),
                                            0,
                                            static_cast<std::uint8_t>(point),
                                            0,
                                            0,
                                            0,
                                            0,
                                            static_cast<std::uint8_t>(pmin),
                                            static_cast<std::uint8_t>(psec),
                                            static_cast<std::uint8_t>(pframe)};
            data.insert(data.end(), entry, entry + 11);
        };
        for (int s = 1; s <= disc.sessions; ++s) {
            int first = 0, last = 0;
            for (int t = disc.first_track; t <= disc.last_track; ++t) {
                if (disc.tracks[t].session == s) {
                    first = first == 0 ? t : first;
                    last = t;
                }
            }
            if (first == 0) {
                continue;
            }
            const int control = disc.tracks[first].control;
            std::uint8_t at[3];
            descriptor(s, control, 0xA0, first, s > 1 ? 0x20 : 0x00, 0);
            descriptor(s, disc.tracks[last].control, 0xA1, last, 0, 0);
            put_msf(at, disc.told_lead_out[s] != 0 ? disc.told_lead_out[s] : disc.session_lead_out[s]);
            if (!disc.no_lead_out_points) {
                descriptor(s, control, 0xA2, at[0], at[1], at[2]);
            }
            for (int t = first; t <= last; ++t) {
                put_msf(at, disc.tracks[t].start);
                descriptor(s, disc.tracks[t].control, t, at[0], at[1], at[2]);
            }
        }
        if (disc.stray_session != 0) {
            std::uint8_t at[3];
            put_msf(at, disc.stray_lead_out);
            descriptor(disc.stray_session, 0, 0xA2, at[0], at[1], at[2]);
        }
    } else {
        return Sense{5, 0x24, 0x00};
    }
    store_be16(data.data(), static_cast<std::uint16_t>(data.size() - 2));
    if (format == 2 && disc.toc_trailing_bytes) {
        const std::uint8_t stray[11] = {7, 0x14, 0, 0xA2, 0, 0, 0, 0, 10, 0, 0};
        data.insert(data.end(), stray, stray + 11);
    }
    give(io, data.data(), static_cast<std::uint32_t>(data.size()));
    return kGood;
}

} // namespace

Sense run_command(const std::uint8_t* cdb, Transfer& io) {
    ++counts.commands;
    io.moved = 0;
    if (std::getenv("KORVEX_SIMDRIVE_TRACE") != nullptr) {
        std::fprintf(stderr, "simdrive: command %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x\n", cdb[0],
                     cdb[1], cdb[2], cdb[3], cdb[4], cdb[5], cdb[6], cdb[7], cdb[8], cdb[9], cdb[10], cdb[11]);
    }
    const std::uint8_t opcode = cdb[0];
    switch (opcode) {
    case 0x00: // TEST UNIT READY
        return not_ready_sense(drive_state());
    case 0x12: // INQUIRY
        return inquiry(io);
    case 0x5A: // MODE SENSE(10)
        return mode_sense(cdb, io);
    case 0x46: // GET CONFIGURATION
        return get_configuration(io);
    case 0x1E: // PREVENT ALLOW MEDIUM REMOVAL
    case 0xBB: // SET CD SPEED
        return kGood;
    default:
        break;
    }
    const State state = drive_state();
    if (state != State::ready) {
        return not_ready_sense(state);
    }
    switch (opcode) {
    case 0x43: // READ TOC/PMA/ATIP
        return read_toc(cdb, io);
    case 0xBE: // READ CD
        return read_cd(cdb, io);
    case 0x42: // READ SUB-CHANNEL
        return read_sub_channel(cdb, io);
    default:
        return Sense{5, 0x20, 0x00}; // invalid command operation code
    }
}

void put_msf(std::uint8_t* at, int lba) {
    const CdMsf msf = msf_of_sector(lba);
    at[0] = static_cast<std::uint8_t>(msf.minute);
    at[1] = static_cast<std::uint8_t>(msf.second);
    at[2] = static_cast<std::uint8_t>(msf.frame);
}

int last_session_first_track() {
    for (int t = disc.first_track; t <= disc.last_track; ++t) {
        if (disc.tracks[t].session == disc.sessions) {
            return t;
        }
    }
    return disc.first_track;
}

namespace {

struct Named {
    bool valid;
    std::uint64_t sector;
};

Named named_sector(const Sense& sense) {
    const auto at_fault = static_cast<std::uint64_t>(sense.at_fault);
    switch (disc.naming) {
    case Naming::named:
        return Named{true, at_fault};
    case Naming::unnamed:
        return Named{false, 0};
    case Naming::invalid_field:
        return Named{false, at_fault + 1};
    case Naming::past_command:
        return Named{true, static_cast<std::uint64_t>(sense.command_end)};
    case Naming::wide:
        return disc.descriptor_sense ? Named{true, (std::uint64_t{1} << 32) + at_fault + 1} : Named{false, 0};
    }
    return Named{false, 0};
}

// Fixed format: INFORMATION in bytes 3 to 6, valid where byte 0 has 0x80.
std::uint32_t fill_fixed_sense(std::uint8_t* at, std::uint32_t room, const Sense& sense) {
    std::uint8_t fixed[18] = {0x70, 0, sense.key, 0, 0, 0, 0, 10};
    fixed[12] = sense.asc;
    fixed[13] = sense.ascq;
    if (sense.at_fault >= 0) {
        const Named named = named_sector(sense);
        fixed[0] |= named.valid ? 0x80 : 0x00;
        store_be32(fixed + 3, static_cast<std::uint32_t>(named.sector));
    }
    const std::uint32_t size = room < sizeof fixed ? room : sizeof fixed;
    std::memcpy(at, fixed, size);
    return size;
}

// Descriptor format: the key and codes in bytes 1 to 3, descriptors from
// byte 8: a sense-key-specific one (type 2) the program passes over, then
// the information descriptor (type 0, VALID in its byte 2, the sector in
// the 8 bytes from its byte 4).
std::uint32_t fill_descriptor_sense(std::uint8_t* at, std::uint32_t room, const Sense& sense) {
    std::uint8_t data[8 + 8 + 12] = {0x72, sense.key, sense.asc, sense.ascq};
    std::uint8_t* key_specific = data + 8;
    key_specific[0] = 0x02;
    key_specific[1] = 6;
    std::uint32_t size = 16;
    if (sense.at_fault >= 0) {
        const Named named = named_sector(sense);
        std::uint8_t* information = data + 16;
        information[0] = 0x00;
        information[1] = 10;
        information[2] = named.valid ? 0x80 : 0x00;
        store_be32(information + 4, static_cast<std::uint32_t>(named.sector >> 32));
        store_be32(information + 8, static_cast<std::uint32_t>(named.sector));
        size = sizeof data;
    }
    data[7] = static_cast<std::uint8_t>(size - 8);
    size = room < size ? room : size;
    std::memcpy(at, data, size);
    return size;
}

} // namespace

std::uint32_t fill_sense(std::uint8_t* at, std::uint32_t room, const Sense& sense) {
    return disc.descriptor_sense ? fill_descriptor_sense(at, room, sense) : fill_fixed_sense(at, room, sense);
}

} // namespace simdrive
