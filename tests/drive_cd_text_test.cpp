// The CD drive's CD-TEXT through the driver (CDROMAUDIO_GETTEXT), on the
// simulated drive preloaded into this test program: the sheet's cd-text
// lines back as UTF-8, a pack with a wrong CRC left out, a drive that reads
// none, a disc that has none, read once however often it is asked.
#include "platform/platform.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kOpenMode = 0xE090;

const std::vector<std::string> kTracks{"audio:300", "audio:300", "audio:300"};
const std::string kToc = "track 1 0 0 1\ntrack 2 300 0 1\ntrack 3 600 0 1\nlead-out 1 900\n";

// The packs, 12 text bytes each: the titles "Disc\0One\0Two\0Three\0" (19
// bytes) in packs 0 and 1, Two's zero and Three in pack 1; the performers
// "The Band\0Caf\xE9 Trio\0Solo\0Guest\0" (9 + 10 + 5 + 6 bytes) in packs 2
// ("The Band\0Caf"), 3 ("\xE9 Trio\0Solo\0") and 4 ("Guest\0"); the message
// in pack 5.
const std::string kText = "cd-text 0 title Disc\ncd-text 1 title One\ncd-text 2 title Two\ncd-text 3 title Three\n"
                          "cd-text 0 performer The Band\ncd-text 1 performer Caf\xE9 Trio\n"
                          "cd-text 2 performer Solo\ncd-text 3 performer Guest\n"
                          "cd-text 0 message Thanks\n";

HFILE open_simulated(const std::string& lines, SimulatedDrive& drive) {
    drive = simulate_drive(kTracks, kToc + lines);
    setenv("KORVEX_SIMDRIVE", drive.description.c_str(), 1);
    HFILE handle = 0;
    std::uint32_t action = 0;
    EXPECT_EQ(DosOpen(kDrivePath.c_str(), &handle, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR);
    return handle;
}

struct Text {
    APIRET status;
    std::string utf8;
};

Text text_of(HFILE handle, std::uint8_t track, std::uint8_t field) {
    std::uint8_t parm[CDROM_TEXT_PARM_LENGTH] = {'C', 'D', '0', '1', track, field};
    std::string answer(CDROM_TEXT_MAX, '\x55');
    std::uint32_t parm_in = sizeof parm;
    std::uint32_t data_in = CDROM_TEXT_MAX;
    const APIRET status = DosDevIOCtl(handle, IOCTL_CDROMAUDIO, CDROMAUDIO_GETTEXT, parm, sizeof parm, &parm_in,
                                      answer.data(), CDROM_TEXT_MAX, &data_in);
    return Text{status, status == NO_ERROR ? answer.substr(0, data_in) : ""};
}

// Every field of the disc and its tracks, "track field text" a line, for
// the texts not "".
std::string all_texts(HFILE handle) {
    std::string lines;
    for (std::uint8_t track = 0; track <= 3; ++track) {
        for (std::uint8_t field = 0; field < CD_TEXT_FIELDS; ++field) {
            const Text text = text_of(handle, track, field);
            EXPECT_EQ(text.status, NO_ERROR) << int{track} << " " << int{field};
            if (!text.utf8.empty()) {
                lines += std::to_string(track) + " " + std::to_string(field) + " " + text.utf8 + "\n";
            }
        }
    }
    return lines;
}

long long count_so_far(const SimulatedDrive& drive, const std::string& name) {
    const int fd = open(kDrivePath.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    close(fd);
    return drive_count(drive, name);
}

// Fields: 0 title, 1 performer, 5 message; é (E9 in ISO-8859-1) is C3 A9 in
// UTF-8.
const std::string kAllTexts = "0 0 Disc\n0 1 The Band\n0 5 Thanks\n1 0 One\n1 1 Caf\xC3\xA9 Trio\n2 0 Two\n2 1 Solo\n"
                              "3 0 Three\n3 1 Guest\n";

TEST(DriveCdText, TheSheetsTextComesBackAsUtf8) {
    const struct {
        const char* knobs;
        std::string texts;
    } cases[] = {
        {"", kAllTexts},
        // Packs 0 and 1 hold the titles, Two's end and Three in pack 1.
        {"bad-pack-crc 1\n",
         "0 0 Disc\n0 1 The Band\n0 5 Thanks\n1 0 One\n1 1 Caf\xC3\xA9 Trio\n2 1 Solo\n3 1 Guest\n"},
        // Pack 3 holds the end of track 1's performer and all of track 2's.
        {"bad-pack-crc 3\n", "0 0 Disc\n0 1 The Band\n0 5 Thanks\n1 0 One\n2 0 Two\n3 0 Three\n3 1 Guest\n"},
        // Without pass-through, libcdio reads the packs.
        {"no-sg-io\n", kAllTexts},
    };
    for (const auto& c : cases) {
        SimulatedDrive drive;
        const HFILE handle = open_simulated(kText + c.knobs, drive);
        EXPECT_EQ(all_texts(handle), c.texts) << c.knobs;
        DosClose(handle);
    }
}

// A track without a text of a field between two with one: its string is
// empty, and the next track's text is the next track's.
TEST(DriveCdText, ATrackWithoutTextLeavesTheNextTracksInPlace) {
    SimulatedDrive drive;
    const HFILE handle =
        open_simulated("cd-text 1 title One\ncd-text 3 title Three\ncd-text 2 performer Solo\n", drive);
    EXPECT_EQ(all_texts(handle), "1 0 One\n2 1 Solo\n3 0 Three\n");
    DosClose(handle);
}

TEST(DriveCdText, ADriveThatReadsNoneAndADiscThatHasNone) {
    {
        SimulatedDrive drive;
        const HFILE handle = open_simulated(kText + "no-cd-text\n", drive);
        EXPECT_EQ(text_of(handle, 0, CD_TEXT_TITLE).status, ERROR_BAD_COMMAND);
        EXPECT_EQ(text_of(handle, 1, CD_TEXT_PERFORMER).status, ERROR_BAD_COMMAND);
        DosClose(handle);
    }
    {
        SimulatedDrive drive;
        const HFILE handle = open_simulated("", drive);
        EXPECT_EQ(all_texts(handle), "");
        DosClose(handle);
    }
}

TEST(DriveCdText, TheTextIsReadOnce) {
    SimulatedDrive drive;
    const HFILE handle = open_simulated(kText, drive);
    EXPECT_EQ(text_of(handle, 2, CD_TEXT_TITLE).utf8, "Two");
    const long long commands = count_so_far(drive, "commands");
    EXPECT_EQ(all_texts(handle), kAllTexts);
    EXPECT_EQ(count_so_far(drive, "commands"), commands);
    DosClose(handle);
}

} // namespace
