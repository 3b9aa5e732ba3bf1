#include "tests/fake/fake_platform.h"

#include "tools/sectors/sector_pattern.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

FakeDrive fake_drive;

namespace {

constexpr HFILE kFakeHandle = 7;

std::uint32_t calls_of(std::uint32_t category, std::uint32_t function) {
    std::uint32_t n = 0;
    const CallLog* log = fake_drive.log;
    for (std::uint32_t i = 0; log != nullptr && i < log->count && i < kMaxRecordedCalls; ++i) {
        n += log->calls[i].kind == CallKind::ioctl && log->calls[i].category == category &&
             log->calls[i].function == function;
    }
    return n;
}

RecordedCall* record(CallKind kind) {
    CallLog* log = fake_drive.log;
    if (log == nullptr) {
        return nullptr;
    }
    const std::uint32_t index = log->count++;
    if (index >= kMaxRecordedCalls) {
        return nullptr;
    }
    RecordedCall* call = &log->calls[index];
    *call = RecordedCall{};
    call->kind = kind;
    return call;
}

const ScriptedFailure* failure_for(std::uint32_t category, std::uint32_t function, std::uint32_t occurrence) {
    for (int i = 0; i < fake_drive.failure_count; ++i) {
        const ScriptedFailure& f = fake_drive.failures[i];
        if (f.category == category && f.function == function && f.occurrence == occurrence) {
            return &f;
        }
    }
    return nullptr;
}

FakeBadSector* bad_sector(std::int32_t sector) {
    for (int i = 0; i < fake_drive.bad_count; ++i) {
        if (fake_drive.bad[i].sector == sector) {
            return &fake_drive.bad[i];
        }
    }
    return nullptr;
}

// The reading a read of the sector gets: the cached one while the sector is
// in the cache, else a new reading from the disc, which the cache then keeps.
std::uint32_t reading_of(std::int32_t sector) {
    FakeDrive& d = fake_drive;
    for (std::uint32_t i = 0; i < d.cache_used; ++i) {
        if (d.cached[i] == sector) {
            return d.cached_reading[i];
        }
    }
    const std::int32_t index = sector - kFirstCounted;
    const std::uint32_t reading = index >= 0 && index < kCountedSectors ? ++d.disc_reads[index] : 1;
    if (d.cache_sectors > 0) {
        const std::uint32_t size = d.cache_sectors < kMaxCachedSectors ? d.cache_sectors : kMaxCachedSectors;
        d.cached[d.cache_next] = sector;
        d.cached_reading[d.cache_next] = reading;
        d.cache_next = (d.cache_next + 1) % size;
        d.cache_used = d.cache_used < size ? d.cache_used + 1 : size;
    }
    return reading;
}

bool listed_flag(std::int32_t address, std::uint32_t reading) {
    if (address >= fake_drive.flagged_first && address < fake_drive.flagged_end) {
        return true;
    }
    for (int i = 0; i < fake_drive.flagged_count; ++i) {
        if (fake_drive.flagged[i].sector == address && fake_drive.flagged[i].reading == reading) {
            return true;
        }
    }
    return false;
}

// One sector's bytes as read now; gives whether C2 flags it.
bool read_sector(std::uint8_t* sector, std::int32_t address) {
    const std::uint32_t reading = reading_of(address);
    const FakeBadSector* bad = bad_sector(address);
    if (bad == nullptr || (bad->bad_reads != 0 && reading > bad->bad_reads)) {
        fill_pattern_sector(sector, address);
        return listed_flag(address, reading);
    }
    fake_bad_bytes(sector, address, reading, bad->same_each_time);
    return bad->flagged || listed_flag(address, reading);
}

void fill_read(void* data, std::uint32_t data_max, const std::uint8_t* parm, std::uint32_t delivered,
               std::uint8_t* flags = nullptr) {
    const auto start = static_cast<std::int32_t>(load_le32(parm + 7));
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::uint8_t sector[CDROM_RAW_SECTOR_BYTES];
    for (std::uint32_t at = 0; at < delivered && at < data_max; at += CDROM_RAW_SECTOR_BYTES) {
        const bool flagged = read_sector(sector, start + static_cast<std::int32_t>(at / CDROM_RAW_SECTOR_BYTES));
        if (flags != nullptr) {
            flags[at / CDROM_RAW_SECTOR_BYTES] = flagged ? 1 : 0;
        }
        const std::uint32_t n = delivered - at < CDROM_RAW_SECTOR_BYTES ? delivered - at : CDROM_RAW_SECTOR_BYTES;
        std::memcpy(bytes + at, sector, n);
        fake_drive.last_read = start + static_cast<std::int32_t>(at / CDROM_RAW_SECTOR_BYTES);
        fake_drive.read_any = true;
    }
}

// Whether the fake disc has every sector of the read.
bool readable(const std::uint8_t* parm) {
    const auto start = static_cast<std::int32_t>(load_le32(parm + 7));
    const auto count = static_cast<std::int32_t>(load_le16(parm + 5));
    const bool unreadable = fake_drive.unreadable_first < fake_drive.unreadable_end &&
                            start < fake_drive.unreadable_end && start + count > fake_drive.unreadable_first;
    return !unreadable &&
           (!fake_drive.limited || (start >= fake_drive.readable_first && start + count <= fake_drive.readable_end));
}

} // namespace

void fake_set_disc(int first_track, int last_track, int lead_minute, int lead_second, int lead_frame,
                   const FakeTrack* tracks, int track_count) {
    CallLog* log = fake_drive.log;
    fake_drive = FakeDrive{};
    fake_drive.log = log;
    fake_drive.disc_info[0] = static_cast<std::uint8_t>(first_track);
    fake_drive.disc_info[1] = static_cast<std::uint8_t>(last_track);
    fake_drive.disc_info[2] = static_cast<std::uint8_t>(lead_frame);
    fake_drive.disc_info[3] = static_cast<std::uint8_t>(lead_second);
    fake_drive.disc_info[4] = static_cast<std::uint8_t>(lead_minute);
    for (int i = 0; i < track_count; ++i) {
        std::uint8_t* entry = fake_drive.track_entries[(first_track + i) & 0xFF];
        entry[0] = static_cast<std::uint8_t>(tracks[i].frame);
        entry[1] = static_cast<std::uint8_t>(tracks[i].second);
        entry[2] = static_cast<std::uint8_t>(tracks[i].minute);
        entry[3] = 0;
        entry[4] = tracks[i].control;
    }
}

void fake_catalog(const char* digits, std::uint8_t known) {
    fake_drive.catalog_answered = true;
    fake_drive.catalog[0] = known;
    std::memcpy(fake_drive.catalog + 1, digits, CDROM_CATALOG_DIGITS);
}

void fake_isrc(int track, const char* code, std::uint8_t known) {
    fake_drive.isrc_answered[track & 0xFF] = true;
    fake_drive.isrcs[track & 0xFF][0] = known;
    std::memcpy(fake_drive.isrcs[track & 0xFF] + 1, code, CDROM_ISRC_CHARACTERS);
}

void fake_inquiry(const char* vendor, const char* product, const char* revision) {
    fake_drive.inquiry_answered = true;
    std::memset(fake_drive.inquiry, ' ', sizeof fake_drive.inquiry);
    std::memcpy(fake_drive.inquiry, vendor, std::strlen(vendor));
    std::memcpy(fake_drive.inquiry + 8, product, std::strlen(product));
    std::memcpy(fake_drive.inquiry + 24, revision, std::strlen(revision));
}

void fake_caps(std::uint32_t cache_bytes, std::uint8_t flags) {
    fake_drive.caps_known = true;
    store_le32(fake_drive.caps, cache_bytes);
    fake_drive.caps[4] = flags;
    fake_drive.caps[5] = 0;
}

void fake_bad_sector(std::int32_t sector, std::uint32_t bad_reads, bool same_each_time, bool flagged) {
    fake_drive.bad[fake_drive.bad_count++] = FakeBadSector{sector, bad_reads, same_each_time, flagged};
}

void fake_flag(std::int32_t sector, std::uint32_t reading) {
    fake_drive.flagged[fake_drive.flagged_count++] = FakeFlag{sector, reading};
}

void fake_bad_bytes(std::uint8_t* sector, std::int32_t address, std::uint32_t reading, bool same_each_time) {
    fill_pattern_sector(sector, address);
    sector[100] = static_cast<std::uint8_t>(sector[100] ^ (same_each_time ? 0x5Au : reading));
}

void fake_key(int code, std::uint32_t after_reads) {
    fake_drive.keys[fake_drive.key_count++] = ScriptedKey{after_reads, code};
}

void fake_fail(std::uint32_t category, std::uint32_t function, std::uint32_t occurrence, APIRET status,
               std::uint32_t delivered) {
    fake_drive.failures[fake_drive.failure_count++] =
        ScriptedFailure{category, function, occurrence, status, delivered};
}

APIRET DosOpen(const char* name, HFILE* handle, std::uint32_t*, std::uint32_t, std::uint32_t, std::uint32_t open_flags,
               std::uint32_t open_mode, void*) {
    if (RecordedCall* call = record(CallKind::open)) {
        std::strncpy(call->name, name, sizeof call->name - 1);
        call->open_flags = open_flags;
        call->open_mode = open_mode;
    }
    if (fake_drive.open_status != NO_ERROR) {
        return fake_drive.open_status;
    }
    *handle = kFakeHandle;
    return NO_ERROR;
}

const char* read_failure_reason() {
    return fake_drive.read_reason != nullptr ? fake_drive.read_reason : "";
}

const char* open_failure_reason() {
    return fake_drive.open_status != NO_ERROR && fake_drive.open_reason != nullptr ? fake_drive.open_reason : "";
}

bool is_image_file(HFILE handle, const char* name) {
    return handle == kFakeHandle && fake_drive.image_file != nullptr && std::strcmp(name, fake_drive.image_file) == 0;
}

APIRET DosDevIOCtl(HFILE handle, std::uint32_t category, std::uint32_t function, void* parm,
                   std::uint32_t parm_length_max, std::uint32_t* parm_length, void* data, std::uint32_t data_length_max,
                   std::uint32_t* data_length) {
    // Counted only where a failure is scripted: long copies make many calls.
    const std::uint32_t occurrence = fake_drive.failure_count > 0 ? calls_of(category, function) + 1 : 0;
    if (RecordedCall* call = record(CallKind::ioctl)) {
        call->category = category;
        call->function = function;
        std::memcpy(call->parm, parm, parm_length_max < sizeof call->parm ? parm_length_max : sizeof call->parm);
        call->parm_max = parm_length_max;
        call->parm_in = *parm_length;
        call->data_null = data == nullptr;
        call->data_max = data_length_max;
        call->data_in = *data_length;
    }
    if (handle != kFakeHandle) {
        return ERROR_INVALID_HANDLE;
    }
    const auto* parm_bytes = static_cast<const std::uint8_t*>(parm);
    if (const ScriptedFailure* failure = failure_for(category, function, occurrence)) {
        if (category == IOCTL_CDROMDISK && function == CDROMDISK_READLONG) {
            fill_read(data, data_length_max, parm_bytes, failure->delivered);
        }
        *data_length = failure->delivered;
        return failure->status;
    }
    switch (category << 8 | function) {
    case IOCTL_CDROMDISK << 8 | CDROMDISK_GETDRIVER:
        std::memcpy(data, CDROM_DEFAULT_SIGNATURE, CDROM_SIGNATURE_LENGTH);
        break;
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETAUDIODISK:
        std::memcpy(data, fake_drive.disc_info, sizeof fake_drive.disc_info);
        break;
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETAUDIOTRACK:
        std::memcpy(data, fake_drive.track_entries[parm_bytes[4]], 5);
        break;
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETSESSIONEND:
        // A driver of this kind knows no sessions unless a test gives them.
        if (load_le32(fake_drive.session_ends[parm_bytes[4]]) == 0) {
            return ERROR_BAD_COMMAND;
        }
        std::memcpy(data, fake_drive.session_ends[parm_bytes[4]], 4);
        *data_length = 4;
        break;
    case IOCTL_CDROMDISK << 8 | CDROMDISK_READLONG: {
        const std::uint32_t count = load_le16(parm_bytes + 5);
        const std::uint32_t delivered = count * CDROM_RAW_SECTOR_BYTES;
        *data_length = 0;
        if (delivered > data_length_max) {
            return ERROR_INVALID_PARAMETER;
        }
        if (!readable(parm_bytes)) {
            return ERROR_SECTOR_NOT_FOUND;
        }
        fill_read(data, data_length_max, parm_bytes, delivered);
        *data_length = delivered;
        break;
    }
    case IOCTL_CDROMDISK << 8 | CDROMDISK_READLONG_C2: {
        const std::uint32_t count = load_le16(parm_bytes + 5);
        const std::uint32_t delivered = count * (CDROM_RAW_SECTOR_BYTES + 1);
        *data_length = 0;
        if (fake_drive.c2_refused) {
            return ERROR_BAD_COMMAND;
        }
        if (delivered > data_length_max) {
            return ERROR_INVALID_PARAMETER;
        }
        if (!readable(parm_bytes)) {
            return ERROR_SECTOR_NOT_FOUND;
        }
        auto* bytes = static_cast<std::uint8_t*>(data);
        fill_read(bytes, data_length_max, parm_bytes, count * CDROM_RAW_SECTOR_BYTES,
                  bytes + count * CDROM_RAW_SECTOR_BYTES);
        *data_length = delivered;
        break;
    }
    case IOCTL_CDROMDISK << 8 | CDROMDISK_READLONG_SUBQ:
    case IOCTL_CDROMDISK << 8 | CDROMDISK_READLONG_C2_SUBQ: {
        // The sectors, their C2 flags where asked, then their positions.
        const bool c2 = function == CDROMDISK_READLONG_C2_SUBQ;
        const std::uint32_t count = load_le16(parm_bytes + 5);
        const std::uint32_t sector_bytes = count * CDROM_RAW_SECTOR_BYTES;
        const std::uint32_t flag_bytes = c2 ? count : 0;
        const std::uint32_t delivered = sector_bytes + flag_bytes + count * CDROM_POSITION_LENGTH;
        *data_length = 0;
        if (!fake_drive.q_answered || (c2 && fake_drive.c2_refused)) {
            return ERROR_BAD_COMMAND;
        }
        if (delivered > data_length_max) {
            return ERROR_INVALID_PARAMETER;
        }
        if (!readable(parm_bytes)) {
            return ERROR_SECTOR_NOT_FOUND;
        }
        auto* bytes = static_cast<std::uint8_t*>(data);
        fill_read(bytes, data_length_max, parm_bytes, sector_bytes, c2 ? bytes + sector_bytes : nullptr);
        fake_positions(static_cast<std::int32_t>(load_le32(parm_bytes + 7)), count, bytes + sector_bytes + flag_bytes);
        *data_length = delivered;
        break;
    }
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETPOSITION:
        if (!fake_drive.position_answered || !fake_drive.read_any) {
            return ERROR_BAD_COMMAND;
        }
        fake_positions(fake_drive.last_read, 1, static_cast<std::uint8_t*>(data));
        *data_length = CDROM_POSITION_LENGTH;
        break;
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETTEXT:
        return fake_cd_text(parm_bytes, data, data_length_max, data_length);
    case IOCTL_CDROMDISK << 8 | CDROMDISK_GETREADCAPS:
        if (!fake_drive.caps_known) {
            return ERROR_BAD_COMMAND;
        }
        std::memcpy(data, fake_drive.caps, sizeof fake_drive.caps);
        *data_length = sizeof fake_drive.caps;
        break;
    case IOCTL_CDROMDISK << 8 | CDROMDISK_GETINQUIRY:
        if (!fake_drive.inquiry_answered) {
            return ERROR_BAD_COMMAND;
        }
        std::memcpy(data, fake_drive.inquiry, sizeof fake_drive.inquiry);
        *data_length = sizeof fake_drive.inquiry;
        break;
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETCATALOG:
        if (!fake_drive.catalog_answered) {
            return ERROR_BAD_COMMAND;
        }
        std::memcpy(data, fake_drive.catalog, sizeof fake_drive.catalog);
        *data_length = sizeof fake_drive.catalog;
        break;
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETTRACKISRC:
        if (!fake_drive.isrc_answered[parm_bytes[4]]) {
            return ERROR_BAD_COMMAND;
        }
        std::memcpy(data, fake_drive.isrcs[parm_bytes[4]], sizeof fake_drive.isrcs[0]);
        *data_length = sizeof fake_drive.isrcs[0];
        break;
    default:
        break;
    }
    return NO_ERROR;
}

APIRET DosClose(HFILE) {
    record(CallKind::close);
    return NO_ERROR;
}

APIRET DosBeep(std::uint32_t frequency, std::uint32_t duration) {
    if (RecordedCall* call = record(CallKind::beep)) {
        call->beep_frequency = frequency;
        call->beep_duration = duration;
    }
    return NO_ERROR;
}

bool key_waiting() {
    return fake_drive.keys_taken < fake_drive.key_count &&
           fake_drive.keys[fake_drive.keys_taken].after_reads <=
               calls_of(IOCTL_CDROMDISK, CDROMDISK_READLONG) + calls_of(IOCTL_CDROMDISK, CDROMDISK_READLONG_C2) +
                   calls_of(IOCTL_CDROMDISK, CDROMDISK_READLONG_SUBQ) +
                   calls_of(IOCTL_CDROMDISK, CDROMDISK_READLONG_C2_SUBQ);
}

int read_key() {
    record(CallKind::key_read);
    if (fake_drive.keys_taken == fake_drive.key_count) {
        return KEY_ENTER;
    }
    return fake_drive.keys[fake_drive.keys_taken++].code;
}

std::uint32_t milliseconds_elapsed() {
    record(CallKind::clock);
    const std::uint32_t now = fake_drive.clock_ms;
    fake_drive.clock_ms += fake_drive.clock_step_ms;
    return now;
}

LocalTime local_time() {
    LocalTime now{};
    std::snprintf(now.text, sizeof now.text, "%s", kFakeLocalTime);
    return now;
}

// Each block is kept behind a header that holds its size, so that the
// memory in use can be told when it is freed.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

APIRET DosAllocMem(void** memory, std::uint32_t bytes, std::uint32_t) {
    *memory = nullptr;
    if (bytes == fake_drive.refused_allocation) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    auto* block = static_cast<std::uint8_t*>(std::malloc(kBlockHeader + (bytes == 0 ? 1 : bytes)));
    if (block == nullptr) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    std::memcpy(block, &bytes, sizeof bytes);
    if (CallLog* log = fake_drive.log) {
        log->memory_in_use += bytes;
        log->memory_peak = log->memory_in_use > log->memory_peak ? log->memory_in_use : log->memory_peak;
    }
    *memory = block + kBlockHeader;
    return NO_ERROR;
}

APIRET DosFreeMem(void* memory) {
    record(CallKind::memory_free);
    auto* block = static_cast<std::uint8_t*>(memory) - kBlockHeader;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    if (CallLog* log = fake_drive.log) {
        log->memory_in_use -= bytes;
    }
    std::free(block);
    return NO_ERROR;
}

bool stdout_is_terminal() {
    return false;
}
