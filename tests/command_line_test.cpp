#include "app/app.h"
#include "tests/fake/fake_run.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct NumberCase {
    const char* word;
    bool ok;
    std::uint32_t value;
};

TEST(ReadNumber, ConvertsAsTheOptionValuesAreRead) {
    const NumberCase cases[] = {
        {"12", true, 12},
        {"12abc", true, 12},
        {"3.5", true, 3},
        {"0x10", true, 0},
        {"+5", true, 5},
        {"-1", true, 4294967295u},
        {"-27", true, 4294967269u},
        {"4294967295", true, 4294967295u},
        {"4294967296", true, 2147483647u},
        {"99999999999", true, 2147483647u},
        {"-99999999999", true, 2147483648u},
        {"0000000000000000000007", true, 7},
        {" \t\n\v\f\r42", true, 42},
        {"", false, 0},
        {"x1", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"- 1", false, 0},
        {"+-1", false, 0},
        {"   ", false, 0},
    };
    for (const NumberCase& c : cases) {
        const NumberReading reading = read_number(c.word);
        EXPECT_EQ(reading.ok, c.ok) << "word '" << c.word << "'";
        if (c.ok) {
            EXPECT_EQ(reading.value, c.value) << "word '" << c.word << "'";
        }
    }
}

struct ExitCase {
    std::vector<std::string> arguments;
    std::string printed; // after the banner
    int status;
};

// Every way the command line ends the run itself; no drive is opened.
TEST(CommandLine, EndsTheRunWithItsMessageAndStatus) {
    const ExitCase cases[] = {
        {{}, kUsage, 0},
        {{"j:"}, kUsage, 0},
        {{"j:", "g"}, "Error: You must supply tracknumber to grab.\n", 1},
        {{"j:", "g", "t"}, "Error: Converting track to grab.\n", 1},
        {{"j:", "g", ""}, "Error: Converting track to grab.\n", 1},
        {{"j:", "i"}, "Error: You must supply MMPM CD-devicename.\n", 1},
        {{"j:", "i", "t"}, "Error: MMPM CD-devicename must be exact 4 characters.\n", 1},
        {{"j:", "i", "CD0"}, "Error: MMPM CD-devicename must be exact 4 characters.\n", 1},
        {{"j:", "i", "CD002"}, "Error: MMPM CD-devicename must be exact 4 characters.\n", 1},
        {{"j:", "s"}, "Error: You must supply sectorsize.\n", 1},
        {{"j:", "s", "x1"}, "Error: Converting sectorsize.\n", 1},
        {{"j:", "s", "0"}, "Error: Sectorsize (0) must be between 1 and 27.\n", 1},
        {{"j:", "s", "28"}, "Error: Sectorsize (28) must be between 1 and 27.\n", 1},
        {{"j:", "s", "-1"}, "Error: Sectorsize (-1) must be between 1 and 27.\n", 1},
        {{"j:", "s", "99999999999"}, "Error: Sectorsize (2147483647) must be between 1 and 27.\n", 1},
        {{"j:", "s", "10", "s", "40"}, "Error: Sectorsize (40) must be between 1 and 27.\n", 1},
        {{"j:", "S", "3000000000"}, "Error: Sectorsize (-1294967296) must be between 1 and 27.\n", 1},
        // The first bad value ends the run; later words are not looked at.
        {{"j:", "g", "x", "s", "0"}, "Error: Converting track to grab.\n", 1},
        {{"j:", "s", "0", "g"}, "Error: Sectorsize (0) must be between 1 and 27.\n", 1},
        {{"j:", "o"}, "Error: You must supply read offset.\n", 1},
        {{"j:", "g", "1", "O"}, "Error: You must supply read offset.\n", 1},
        {{"j:", "o", "x6"}, "Error: Converting read offset.\n", 1},
        {{"j:", "o", "v"}, "Error: Converting read offset.\n", 1},
        {{"j:", "o", "5881"}, "Error: Read offset (5881) must be between -5880 and 5880.\n", 1},
        {{"j:", "o", "-5881"}, "Error: Read offset (-5881) must be between -5880 and 5880.\n", 1},
        {{"j:", "o", "2147483648"}, "Error: Read offset (-2147483648) must be between -5880 and 5880.\n", 1},
        {{"j:", "o", "-1", "o", "3000000000"}, "Error: Read offset (-1294967296) must be between -5880 and 5880.\n", 1},
        {{"j:", "o", "99999999999"}, "Error: Read offset (2147483647) must be between -5880 and 5880.\n", 1},
        {{"j:", "o", "-99999999999"}, "Error: Read offset (-2147483648) must be between -5880 and 5880.\n", 1},
        {{"j:", "r"}, "Error: You must supply AccurateRip file.\n", 1},
        {{"j:", "g", "1", "R"}, "Error: You must supply AccurateRip file.\n", 1},
        {{"j:", "r", "x.bin", "o", "x"}, "Error: Converting read offset.\n", 1},
    };
    for (const ExitCase& c : cases) {
        fake_drive.open_status = NO_ERROR;
        const ChildResult result = run_with_fake(c.arguments);
        std::string shown;
        for (const std::string& word : c.arguments) {
            shown += "'" + word + "' ";
        }
        EXPECT_EQ(result.out, kBanner + c.printed) << shown;
        EXPECT_EQ(result.exit_code, c.status) << shown;
        EXPECT_EQ(call_log().count, 0u) << shown << ": no drive may be opened";
    }
}

// The settings a successful parse leaves, read back from a child.
RunSettings parsed(const std::vector<std::string>& arguments) {
    static auto* settings = static_cast<RunSettings*>(shared_memory(sizeof(RunSettings)));
    const ChildResult result = run_in_child([&] {
        std::vector<std::string> words{"korvex"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        *settings = RunSettings{{}, {}, 0, 0, 27, 0, false, nullptr};
        parse_command_line(static_cast<int>(words.size()), argv.data(), *settings);
        return 0;
    });
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.exit_code, 0);
    return *settings;
}

struct SettingsCase {
    std::vector<std::string> arguments;
    const char* drive_name;
    const char* signature;
    std::uint8_t actions;
    std::uint32_t grab_track;
    std::uint16_t sectors_per_read;
};

TEST(CommandLine, FillsTheRunSettings) {
    const SettingsCase cases[] = {
        {{"j:", "x"}, "j:", "CD01", 0, 0, 27},
        {{"j:", "-t", "/t", "tg", "gg"}, "j:", "CD01", 0, 0, 27},
        {{"j:", "t"}, "j:", "CD01", kActionList, 0, 27},
        {{"j:", "T", "G", "3"}, "j:", "CD01", kActionList | kActionGrab, 3, 27},
        {{"j:", "g", "1", "t"}, "j:", "CD01", kActionList | kActionGrab, 1, 27},
        {{"j:", "g", "2x"}, "j:", "CD01", kActionGrab, 2, 27},
        {{"j:", "g", "-1"}, "j:", "CD01", kActionGrab, 4294967295u, 27},
        {{"j:", "g", "12345678901"}, "j:", "CD01", kActionGrab, 2147483647u, 27},
        {{"j:", "g", "3", "g", "5"}, "j:", "CD01", kActionGrab, 5, 27},
        {{"j:", "g", " 12"}, "j:", "CD01", kActionGrab, 12, 27},
        {{"j:", "s", "1"}, "j:", "CD01", 0, 0, 1},
        {{"j:", "s", "27"}, "j:", "CD01", 0, 0, 27},
        {{"j:", "s", "\t10"}, "j:", "CD01", 0, 0, 10},
        {{"j:", "i", "cd02"}, "j:", "cd02", 0, 0, 27},
        {{"j:", "I", "g 1 "}, "j:", "g 1 ", 0, 0, 27},
        {{"j:", "t", "g", "1", "i", "CD02", "s", "10"}, "j:", "CD02", kActionList | kActionGrab, 1, 10},
        // The first argument is the drive whatever it holds.
        {{"t", "g", "1"}, "t", "CD01", kActionGrab, 1, 27},
        {{"j:\\music", "t"}, "j:", "CD01", kActionList, 0, 27},
        {{"J:", "t"}, "J:", "CD01", kActionList, 0, 27},
        {{"j", "t"}, "j", "CD01", kActionList, 0, 27},
        {{"", "t"}, "", "CD01", kActionList, 0, 27},
        {{"/dev/sr0", "t"}, "/dev/sr0", "CD01", kActionList, 0, 27},
        {{"../images/disc one.cue", "t"}, "../images/disc one.cue", "CD01", kActionList, 0, 27},
        {{"1:", "t"}, "1:", "CD01", kActionList, 0, 27},
        // "a" is a word of its own, of either case; a "g" beside it is still read.
        {{"j:", "a"}, "j:", "CD01", kActionWholeDisc, 0, 27},
        {{"j:", "A", "t", "g", "4"}, "j:", "CD01", kActionWholeDisc | kActionList | kActionGrab, 4, 27},
        {{"j:", "aa", "-a", "a1"}, "j:", "CD01", 0, 0, 27},
        // "d" likewise, whole and in either case.
        {{"j:", "D", "t"}, "j:", "CD01", kActionIdentities | kActionList, 0, 27},
        {{"j:", "g", "2", "d"}, "j:", "CD01", kActionIdentities | kActionGrab, 2, 27},
        {{"j:", "dd", "-d", "d1"}, "j:", "CD01", 0, 0, 27},
    };
    for (const SettingsCase& c : cases) {
        const RunSettings settings = parsed(c.arguments);
        const std::string shown = c.arguments[0] + " " + c.arguments[1];
        EXPECT_STREQ(settings.drive_name, c.drive_name) << shown;
        EXPECT_EQ(std::string(settings.device_signature, 4), c.signature) << shown;
        EXPECT_EQ(settings.actions, c.actions) << shown;
        EXPECT_EQ(settings.grab_track, c.grab_track) << shown;
        EXPECT_EQ(settings.sectors_per_read, c.sectors_per_read) << shown;
    }
}

struct CopyOptionCase {
    std::vector<std::string> arguments;
    std::int32_t read_offset;
    bool verify;
};

TEST(CommandLine, ReadsTheReadOffsetAndTheVerifyFlag) {
    const CopyOptionCase cases[] = {
        {{"j:", "g", "1"}, 0, false},
        {{"j:", "o", "6"}, 6, false},
        {{"j:", "O", "-6"}, -6, false},
        {{"j:", "o", "+667"}, 667, false},
        {{"j:", "o", "5880"}, 5880, false},
        {{"j:", "o", "-5880"}, -5880, false},
        {{"j:", "o", " 12abc"}, 12, false},
        {{"j:", "o", "4294967290"}, -6, false}, // read as 32 bits, then signed
        {{"j:", "o", "3", "o", "-2"}, -2, false},
        {{"j:", "v"}, 0, true},
        {{"j:", "V", "g", "2"}, 0, true},
        {{"j:", "g", "2", "v", "o", "48"}, 48, true},
        {{"j:", "vv", "-v", "ov"}, 0, false}, // words matched whole
    };
    for (const CopyOptionCase& c : cases) {
        const RunSettings settings = parsed(c.arguments);
        std::string shown;
        for (const std::string& word : c.arguments) {
            shown += "'" + word + "' ";
        }
        EXPECT_EQ(settings.read_offset, c.read_offset) << shown;
        EXPECT_EQ(settings.verify, c.verify) << shown;
    }
}

TEST(CommandLine, KeepsALongPathUpToTheLimit) {
    const std::string path = "/" + std::string(kDriveNameMax + 100, 'a');
    const RunSettings settings = parsed({path, "t"});
    EXPECT_EQ(std::strlen(settings.drive_name), kDriveNameMax);
    EXPECT_EQ(std::string(settings.drive_name), path.substr(0, kDriveNameMax));
}

} // namespace
