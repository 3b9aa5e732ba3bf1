// The .ccd of a CloneCD image: INI sections and their keys, of which the
// disc's own and the table of contents' entries are kept.
#include "platform/posix/image/clonecd/clonecd_image.h"

#include "platform/disc_arithmetic.h"
#include "platform/posix/model/disc_codes.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::size_t kCcdPackBytes = 16;

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// A decimal number, or a hexadecimal one after 0x, as CloneCD writes
// points and control.
bool read_number(const std::string& text, long& value) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    char* end = nullptr;
    value = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
    return !digits.empty() && *end == '\0' && digits.size() <= 9;
}

// The number after a section's name, as in "ENTRY 12"; -1 for none.
int section_number(const std::string& section, const std::string& name) {
    long number = -1;
    if (section.compare(0, name.size() + 1, name + " ") != 0 ||
        !read_number(trimmed(section.substr(name.size() + 1)), number) || number < 0 || number > 10000) {
        return -1;
    }
    return static_cast<int>(number);
}

struct EntryFields {
    long pmin = -1, psec = -1, pframe = -1;
    bool plba = false;
};

// One key of an [Entry n] section.
void read_entry_key(const std::string& key, long value, CcdEntry& entry, EntryFields& fields) {
    if (key == "SESSION") {
        entry.session = static_cast<int>(value);
    } else if (key == "POINT") {
        entry.point = static_cast<int>(value);
    } else if (key == "CONTROL") {
        entry.control = static_cast<int>(value);
    } else if (key == "PLBA") {
        entry.address = static_cast<std::int32_t>(value);
        fields.plba = true;
    } else if (key == "PMIN") {
        fields.pmin = value;
    } else if (key == "PSEC") {
        fields.psec = value;
    } else if (key == "PFRAME") {
        fields.pframe = value;
    }
}

// An entry's address from PMin/PSec/PFrame where it gives no PLBA; A0's and
// A1's PMin is a track number.
bool finish_entry(CcdEntry& entry, const EntryFields& fields, SheetRefusal& refusal) {
    entry.pmin = static_cast<int>(fields.pmin);
    if (!fields.plba && (fields.pmin < 0 || fields.psec < 0 || fields.pframe < 0)) {
        return refuse(refusal, entry.line, "gives the entry no PLBA nor PMin, PSec and PFrame");
    }
    if (!fields.plba) {
        entry.address = static_cast<std::int32_t>(sector_of_msf(fields.pmin, fields.psec, fields.pframe));
    }
    if (entry.session < 1 || entry.point < 0) {
        return refuse(refusal, entry.line, "gives the entry no Session or no Point");
    }
    return true;
}

// An index key of a [TRACK n] section, as in "INDEX 2=" with its absolute
// sector: INDEX 0 the pause, INDEX 2 and on in order (one missing ends
// them), INDEX 1 the track's start, which its entry gives.
void read_index_key(const std::string& key, bool numeric, long value, GivenMarks& marks) {
    long number = -1;
    if (!numeric || !read_number(trimmed(key.substr(6)), number) || number < 0 || number > kMaxIndex) {
        return;
    }
    const auto sector = static_cast<std::int32_t>(value);
    if (number == 0) {
        marks.pause_start = sector;
    } else if (number >= 2 && static_cast<std::size_t>(number) == marks.index_starts.size() + 2) {
        marks.index_starts.push_back(sector);
    }
}

// A [CDText] entry: 16 bytes written as two hexadecimal digits each,
// separated by blanks, one pack without its CRC.
void read_text_entry(const std::string& given, std::vector<std::uint8_t>& packs) {
    std::uint8_t pack[kCcdPackBytes];
    std::size_t count = 0;
    for (std::size_t at = 0; at < given.size();) {
        const std::size_t end = std::min(given.find_first_of(" \t", at), given.size());
        const std::string digits = given.substr(at, end - at);
        char* stop = nullptr;
        const long byte = std::strtol(digits.c_str(), &stop, 16);
        if (digits.empty() || digits.size() > 2 || *stop != '\0' || count == kCcdPackBytes) {
            return;
        }
        pack[count++] = static_cast<std::uint8_t>(byte);
        at = given.find_first_not_of(" \t", end);
        at = at == std::string::npos ? given.size() : at;
    }
    if (count == kCcdPackBytes) {
        packs.insert(packs.end(), pack, pack + kCcdPackBytes);
    }
}

} // namespace

bool read_ccd_sheet(const std::string& text, CcdSheet& sheet, SheetRefusal& refusal) {
    sheet = CcdSheet{false, -1, -1, false, "", {}, {}, {}, {}};
    std::string section;
    EntryFields fields;
    bool in_entry = false;
    int track = -1; // of a [TRACK n] section
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = trimmed(text.substr(at, end - at + (end > at && text[end - 1] == '\r' ? -1 : 0)));
        at = end + 1;
        ++number;
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') {
                return refuse(refusal, number, "has a section name without its \"]\"");
            }
            if (in_entry && !finish_entry(sheet.entries.back(), fields, refusal)) {
                return false;
            }
            section = upper_case(trimmed(line.substr(1, line.size() - 2)));
            sheet.clonecd = sheet.clonecd || section == "CLONECD";
            const int entry = section_number(section, "ENTRY");
            track = section_number(section, "TRACK");
            in_entry = entry >= 0;
            if (in_entry && entry != static_cast<int>(sheet.entries.size())) {
                return refuse(refusal, number,
                              "has [Entry " + std::to_string(entry) + "] where [Entry " +
                                  std::to_string(sheet.entries.size()) + "] belongs");
            }
            if (in_entry) {
                sheet.entries.push_back(CcdEntry{number, 0, -1, 0, 0, -1});
                fields = EntryFields{};
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return refuse(refusal, number, "has a line that is no section and no key=value");
        }
        const std::string key = upper_case(trimmed(line.substr(0, equals)));
        const std::string given = trimmed(line.substr(equals + 1));
        long value = 0;
        const bool numeric = read_number(given, value);
        // The disc's codes: one of another form is none, as in a CUE sheet.
        if (section == "DISC" && key == "CATALOG") {
            sheet.catalog = sheet_catalog(given);
        } else if (track >= 1 && track <= kMaxTracks && key == "ISRC") {
            sheet.isrc[track] = sheet_isrc(given);
        } else if (track >= 1 && track <= kMaxTracks && key.compare(0, 6, "INDEX ") == 0) {
            read_index_key(key, numeric, value, sheet.marks[track]);
        } else if (section == "CDTEXT" && key.compare(0, 6, "ENTRY ") == 0) {
            read_text_entry(given, sheet.text_packs);
        } else if (section == "DISC" && (key == "TOCENTRIES" || key == "SESSIONS" || key == "DATATRACKSSCRAMBLED")) {
            if (!numeric || value < 0 || value > 10000) {
                return refuse(refusal, number, "gives " + key + " no number");
            }
            if (key == "TOCENTRIES") {
                sheet.toc_entries = static_cast<int>(value);
            } else if (key == "SESSIONS") {
                sheet.sessions = static_cast<int>(value);
            } else {
                sheet.scrambled = value != 0;
            }
        } else if (in_entry) {
            if (!numeric) {
                return refuse(refusal, number, "gives the entry's " + key + " no number");
            }
            read_entry_key(key, value, sheet.entries.back(), fields);
        }
    }
    return !in_entry || finish_entry(sheet.entries.back(), fields, refusal);
}
