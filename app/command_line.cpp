#include "app/app.h"
#include "platform/platform.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kVersion = "0.95 / beta";
constexpr const char* kBuildDate = "Jul  9 1996";

constexpr const char* kUsage = "Usage: KORVEX.EXE drive [options]\n"
                               "\n"
                               "Options:\n"
                               "\n"
                               "t      - Show table of contents (TOC) on CD.\n"
                               "g [x]  - Grab track [x].\n"
                               "i name - MMPM CD-devicename (default = CD01).\n"
                               "s [x]  - Sectors to read (default = 27).\n"
                               "\n"
                               "Examples:\n"
                               "\n"
                               "KORVEX.EXE j: t\n"
                               "KORVEX.EXE j: g 1\n"
                               "KORVEX.EXE j: t g 1 i CD02 s 10\n";

// Ten sectors of samples either way: more than any drive's offset.
constexpr std::int32_t kMaxReadOffset = 5880;

[[noreturn]] void fail(const char* message) {
    std::fputs(message, stdout);
    std::exit(1);
}

bool is_option(const char* word, char letter) {
    return std::tolower(static_cast<unsigned char>(word[0])) == letter && word[1] == '\0';
}

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_letter_colon(const char* name) {
    return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// A letter-colon name is cut to its two characters, as a drive letter; any
// other name is a device node or an image and is kept whole.
void set_drive_name(const char* argument, RunSettings& settings) {
    const std::size_t length = is_letter_colon(argument) ? 2 : std::strlen(argument);
    const std::size_t kept = length < kDriveNameMax ? length : kDriveNameMax;
    std::memcpy(settings.drive_name, argument, kept);
    settings.drive_name[kept] = '\0';
}

} // namespace

void print_banner() {
    std::printf("\nKorvex - The Digital CDROM grabber, version %s (%s)\n", kVersion, kBuildDate);
    std::printf("Copies audio tracks off a CD into WAV files and lists the disc's contents.\n");
    std::printf("\n");
}

NumberReading read_number(const char* word) {
    const char* p = word;
    while (is_white_space(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        return NumberReading{false, 0};
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu; // keeps the sum bounded; the result is fixed below
        }
    }
    if (overflow) {
        return NumberReading{true, negative ? 2147483648u : 2147483647u};
    }
    const auto magnitude = static_cast<std::uint32_t>(value);
    return NumberReading{true, negative ? 0u - magnitude : magnitude};
}

void parse_command_line(int argc, char** argv, RunSettings& settings) {
    print_banner();
    if (argc < 3) {
        std::fputs(kUsage, stdout);
        std::exit(0);
    }
    settings.actions = 0;
    std::memcpy(settings.device_signature, CDROM_DEFAULT_SIGNATURE, CDROM_SIGNATURE_LENGTH);
    set_drive_name(argv[1], settings);

    for (int i = 2; i < argc; ++i) {
        const char* word = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (is_option(word, 't')) {
            settings.actions |= kActionList;
        } else if (is_option(word, 'g')) {
            if (value == nullptr) {
                fail("Error: You must supply tracknumber to grab.\n");
            }
            const NumberReading track = read_number(value);
            if (!track.ok) {
                fail("Error: Converting track to grab.\n");
            }
            settings.grab_track = track.value;
            settings.actions |= kActionGrab;
            ++i;
        } else if (is_option(word, 'i')) {
            if (value == nullptr) {
                fail("Error: You must supply MMPM CD-devicename.\n");
            }
            if (std::strlen(value) != CDROM_SIGNATURE_LENGTH) {
                fail("Error: MMPM CD-devicename must be exact 4 characters.\n");
            }
            std::memcpy(settings.device_signature, value, CDROM_SIGNATURE_LENGTH);
            ++i;
        } else if (is_option(word, 's')) {
            if (value == nullptr) {
                fail("Error: You must supply sectorsize.\n");
            }
            const NumberReading sectors = read_number(value);
            if (!sectors.ok) {
                fail("Error: Converting sectorsize.\n");
            }
            if (sectors.value < 1 || sectors.value > CDROM_MAX_SECTORS_PER_READ) {
                std::printf("Error: Sectorsize (%d) must be between 1 and 27.\n",
                            static_cast<std::int32_t>(sectors.value));
                std::exit(1);
            }
            settings.sectors_per_read = static_cast<std::uint16_t>(sectors.value);
            ++i;
        } else if (is_option(word, 'o')) {
            if (value == nullptr) {
                fail("Error: You must supply read offset.\n");
            }
            const NumberReading offset = read_number(value);
            if (!offset.ok) {
                fail("Error: Converting read offset.\n");
            }
            const auto samples = static_cast<std::int32_t>(offset.value);
            if (samples < -kMaxReadOffset || samples > kMaxReadOffset) {
                std::printf("Error: Read offset (%d) must be between -5880 and 5880.\n", samples);
                std::exit(1);
            }
            settings.read_offset = samples;
            ++i;
        } else if (is_option(word, 'v')) {
            settings.verify = true;
        } else if (is_option(word, 'a')) {
            settings.actions |= kActionWholeDisc;
        } else if (is_option(word, 'd')) {
            settings.actions |= kActionIdentities;
        } else if (is_option(word, 'r')) {
            if (value == nullptr) {
                fail("Error: You must supply AccurateRip file.\n");
            }
            settings.database = value;
            ++i;
        }
    }
}
