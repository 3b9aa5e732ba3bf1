// CD-TEXT packs into texts: each text type's strings, ended by a zero, run
// from pack to pack, track after track, from the track the pack names; the
// pack's character position and sequence number tell where a run broken by
// a pack left out starts again.
#include "platform/posix/model/cd_text_packs.h"

#include "platform/big_endian.h"
#include "platform/posix/model/sub_channel_crc.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t kTextBytes = 12;

struct CdTextPack {
    std::uint8_t type;             // 0x80 TITLE to 0x85 MESSAGE, then others
    std::uint8_t track;            // bit 7: an extension pack; bits 0-6 the track of the first character
    std::uint8_t sequence;         // counts the block's packs
    std::uint8_t block_and_place;  // bit 7 double-byte; bits 4-6 the block; bits 0-3 the first character's place
    std::uint8_t text[kTextBytes]; // strings, each ended by a zero
    std::uint8_t crc[2];           // only in the 18-byte form
};
static_assert(sizeof(CdTextPack) == CD_TEXT_PACK_BYTES);
static_assert(offsetof(CdTextPack, block_and_place) == 3 && offsetof(CdTextPack, text) == 4);
static_assert(offsetof(CdTextPack, crc) == CD_TEXT_PACK_BYTES_WITHOUT_CRC);

constexpr std::uint8_t kFirstType = 0x80;
constexpr std::uint8_t kExtension = 0x80;
constexpr std::uint8_t kDoubleByte = 0x80;
constexpr int kBlockShift = 4;
constexpr std::uint8_t kBlockBits = 0x07;
constexpr std::uint8_t kPlaceBits = 0x0F;
constexpr std::size_t kLastPlace = 15; // the place of a character 15 or more into its string
constexpr char kSameAsBefore = '\t';

// Where one field's run of strings stands after the packs read so far.
struct TextRun {
    bool started;        // a pack of the field has been read
    bool lost_start;     // the string being read began in a pack left out: its rest is skipped
    int track;           // the string's track
    std::string latin;   // its characters so far, ISO-8859-1
    std::uint8_t before; // the last pack's sequence number
};

std::string utf8_of_latin1(const std::string& latin) {
    std::string utf8;
    for (const char c : latin) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code < 0x80) {
            utf8.push_back(c);
        } else {
            utf8.push_back(static_cast<char>(0xC0 | code >> 6));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return utf8;
}

// A string ended: the track's text, or the track before's where it is a TAB.
void end_string(TextRun& run, std::uint8_t field, std::string (&text)[kMaxTracks + 1][CD_TEXT_FIELDS]) {
    if (!run.lost_start && run.track <= kMaxTracks) {
        const bool same = run.latin.size() == 1 && run.latin[0] == kSameAsBefore;
        text[run.track][field] = same ? (run.track > 0 ? text[run.track - 1][field] : "") : utf8_of_latin1(run.latin);
    }
    run.latin.clear();
    run.lost_start = false;
    ++run.track;
}

// One pack of a field: it goes on with the run where it is the next pack
// and starts where the run stands; else it starts the run afresh, the
// string it begins inside of being lost.
void read_pack(const CdTextPack& pack, TextRun& run, std::string (&text)[kMaxTracks + 1][CD_TEXT_FIELDS]) {
    const int track = pack.track;
    const std::size_t place = pack.block_and_place & kPlaceBits;
    const std::size_t standing = run.latin.size() < kLastPlace ? run.latin.size() : kLastPlace;
    const bool goes_on = run.started && pack.sequence == static_cast<std::uint8_t>(run.before + 1) &&
                         run.track == track && (run.lost_start || place == standing);
    if (!goes_on) {
        run.track = track;
        run.latin.clear();
        run.lost_start = place != 0;
    }
    run.started = true;
    run.before = pack.sequence;
    const auto field = static_cast<std::uint8_t>(pack.type - kFirstType);
    for (const std::uint8_t byte : pack.text) {
        if (byte == 0) {
            end_string(run, field, text);
        } else if (!run.lost_start) {
            run.latin.push_back(static_cast<char>(byte));
        }
    }
}

} // namespace

std::size_t decode_cd_text_packs(const std::uint8_t* packs, std::size_t count, bool without_crc,
                                 std::string (&text)[kMaxTracks + 1][CD_TEXT_FIELDS]) {
    for (auto& track : text) {
        for (std::string& field : track) {
            field.clear();
        }
    }
    const std::size_t pack_bytes = without_crc ? CD_TEXT_PACK_BYTES_WITHOUT_CRC : CD_TEXT_PACK_BYTES;
    TextRun runs[CD_TEXT_FIELDS] = {};
    std::size_t left_out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // 1. The pack, its CRC checked where it has one.
        CdTextPack pack{};
        const std::uint8_t* bytes = packs + i * pack_bytes;
        std::memcpy(&pack, bytes, pack_bytes);
        if (!without_crc && sub_channel_crc(bytes, CD_TEXT_PACK_BYTES_WITHOUT_CRC) != load_be16(pack.crc)) {
            ++left_out;
            continue;
        }
        // 2. Only block 0's single-byte texts of the six fields.
        const bool field_text = pack.type >= kFirstType && pack.type < kFirstType + CD_TEXT_FIELDS;
        const bool block_zero = (pack.block_and_place >> kBlockShift & kBlockBits) == 0;
        if (!field_text || !block_zero || (pack.block_and_place & kDoubleByte) != 0 || (pack.track & kExtension) != 0) {
            continue;
        }
        // 3. Its strings, going on with the field's run.
        read_pack(pack, runs[pack.type - kFirstType], text);
    }
    return left_out;
}
