// The disc's media catalog number and its tracks' ISRCs, asked for with
// CDROMAUDIO_GETCATALOG and CDROMAUDIO_GETTRACKISRC: from the simulated
// drive's READ SUB-CHANNEL, from the CATALOG and ISRC lines of a CUE sheet
// and a cdrdao TOC file, from a CloneCD sheet and a Nero image.
#include "platform/platform.h"
#include "tests/disc_images.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kOpenMode = 0xE090;

struct Code {
    APIRET status;
    std::string answer; // the whole answer: the known byte, then the characters
};

Code ask(HFILE handle, std::uint32_t function, std::vector<std::uint8_t> parm, std::uint32_t data_max) {
    std::string data(data_max, '\x55');
    auto parm_in = static_cast<std::uint32_t>(parm.size());
    std::uint32_t data_in = data_max;
    const APIRET status = DosDevIOCtl(handle, IOCTL_CDROMAUDIO, function, parm.data(), parm_in, &parm_in, data.data(),
                                      data_max, &data_in);
    return Code{status, status == NO_ERROR ? data.substr(0, data_in) : ""};
}

Code catalog(HFILE handle) {
    return ask(handle, CDROMAUDIO_GETCATALOG, {'C', 'D', '0', '1'}, CDROM_CATALOG_LENGTH);
}

Code isrc(HFILE handle, std::uint8_t track) {
    return ask(handle, CDROMAUDIO_GETTRACKISRC, {'C', 'D', '0', '1', track}, CDROM_ISRC_LENGTH);
}

const std::string kNoCatalog(CDROM_CATALOG_LENGTH, '\0');
const std::string kNoIsrc(CDROM_ISRC_LENGTH, '\0');

HFILE open_drive(const std::string& name) {
    HFILE handle = 0;
    std::uint32_t action = 0;
    EXPECT_EQ(DosOpen(name.c_str(), &handle, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR) << name;
    return handle;
}

HFILE open_simulated(const SimulatedDrive& drive) {
    setenv("KORVEX_SIMDRIVE", drive.description.c_str(), 1);
    return open_drive(kDrivePath);
}

const std::vector<std::string> kTracks{"audio:300", "audio:300", "audio:300"};
const std::string kToc = "track 1 0 0 1\ntrack 2 300 2 1\ntrack 3 600 0 1\nlead-out 1 900\n";

TEST(DiscCodes, TheDriveTellsWhatItsSubChannelHolds) {
    const SimulatedDrive drive =
        simulate_drive(kTracks, kToc + "catalog 0724354526329\nisrc 1 GBAYE6700012\nisrc 3 USRC17607839\n");
    const HFILE handle = open_simulated(drive);
    EXPECT_EQ(catalog(handle).status, NO_ERROR);
    EXPECT_EQ(catalog(handle).answer, std::string("\x01") + "0724354526329");
    // Asked last track first: each answer kept for its own track.
    EXPECT_EQ(isrc(handle, 3).answer, std::string("\x01") + "USRC17607839");
    EXPECT_EQ(isrc(handle, 2).status, NO_ERROR);
    EXPECT_EQ(isrc(handle, 2).answer, kNoIsrc); // TCVal clear
    EXPECT_EQ(isrc(handle, 1).answer, std::string("\x01") + "GBAYE6700012");
    EXPECT_EQ(isrc(handle, 3).answer, std::string("\x01") + "USRC17607839");
    DosClose(handle);
}

TEST(DiscCodes, ADriveTellsNoneWhereItsCodesAreNotValid) {
    const struct {
        const char* lines;
        const char* why;
    } cases[] = {
        {"", "no codes"},
        {"catalog 0724354526329\nisrc 1 GBAYE6700012\ncodes-not-valid\n", "MCVal and TCVal clear"},
        {"catalog 0000000000000\nisrc 1 GBAYE67000\n", "an all-zero catalog, an ISRC too short"},
        {"catalog 07243545263X9\nisrc 1 gb-aye-67-00012\n", "a catalog and an ISRC of the wrong form"},
        // A drive's ISRC keeps ISO 3901's form, a country of two letters.
        {"isrc 1 012345678901\n", "an ISRC whose country is digits"},
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kTracks, kToc + c.lines);
        const HFILE handle = open_simulated(drive);
        const Code disc = catalog(handle);
        EXPECT_EQ(disc.status, NO_ERROR) << c.why;
        EXPECT_EQ(disc.answer, kNoCatalog) << c.why;
        EXPECT_EQ(isrc(handle, 1).answer, kNoIsrc) << c.why;
        DosClose(handle);
    }
}

TEST(DiscCodes, RequestsOffTheDiscOrTooShortAreInvalid) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc + "catalog 0724354526329\nisrc 3 USRC17607839\n");
    const HFILE handle = open_simulated(drive);
    EXPECT_EQ(isrc(handle, 0).status, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(isrc(handle, 4).status, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ask(handle, CDROMAUDIO_GETTRACKISRC, {'C', 'D', '0', '1'}, CDROM_ISRC_LENGTH).status,
              ERROR_INVALID_PARAMETER); // no track number
    EXPECT_EQ(ask(handle, CDROMAUDIO_GETTRACKISRC, {'C', 'D', '0', '1', 3}, CDROM_ISRC_LENGTH - 1).status,
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ask(handle, CDROMAUDIO_GETCATALOG, {'C', 'D', '0', '1'}, CDROM_CATALOG_LENGTH - 1).status,
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ask(handle, CDROMAUDIO_GETCATALOG, {'C', 'D', '0'}, CDROM_CATALOG_LENGTH).status,
              ERROR_INVALID_PARAMETER);
    DosClose(handle);
}

// Three tracks of 75, 150 and 75 sectors in disc.bin, described by a sheet
// written by the test.
class DiscCodesImage : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
        make_disc(directory, "disc", {"audio:75", "audio:150", "audio:75"});
    }

    HFILE open_sheet(const std::string& name, const std::string& text) {
        write_file(directory + "/" + name, text);
        return open_drive(directory + "/" + name);
    }

    std::string directory;
};

const std::string kCueTracks = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                               "  TRACK 02 AUDIO\n    ISRC DEXXX9800001\n    INDEX 01 00:01:00\n"
                               "  TRACK 03 AUDIO\n    FLAGS DCP\n    ISRC USRC17607839\n    INDEX 01 00:03:00\n";

TEST_F(DiscCodesImage, ACueSheetsCatalogAndIsrcLines) {
    const HFILE handle = open_sheet("codes.cue", "CATALOG 4006381333931\nFILE \"disc.bin\" BINARY\n" + kCueTracks);
    EXPECT_EQ(catalog(handle).answer, std::string("\x01") + "4006381333931");
    EXPECT_EQ(isrc(handle, 1).answer, kNoIsrc);
    EXPECT_EQ(isrc(handle, 2).answer, std::string("\x01") + "DEXXX9800001");
    EXPECT_EQ(isrc(handle, 3).answer, std::string("\x01") + "USRC17607839");
    EXPECT_EQ(isrc(handle, 4).status, ERROR_INVALID_PARAMETER);
    DosClose(handle);

    // No CATALOG line, or one of zeros: none.
    for (const char* head : {"", "CATALOG 0000000000000\n"}) {
        const HFILE without = open_sheet("codes.cue", head + std::string("FILE \"disc.bin\" BINARY\n") + kCueTracks);
        EXPECT_EQ(catalog(without).status, NO_ERROR);
        EXPECT_EQ(catalog(without).answer, kNoCatalog) << head;
        DosClose(without);
    }
}

TEST_F(DiscCodesImage, ATocFilesCatalogAndIsrcStatements) {
    const HFILE handle =
        open_sheet("codes.toc", "CD_DA\nCATALOG \"4006381333931\"\n"
                                "TRACK AUDIO\nAUDIOFILE \"disc.bin\" 0 00:01:00\n"
                                "TRACK AUDIO\nCOPY\nISRC \"DEXXX9800001\"\n"
                                "AUDIOFILE \"disc.bin\" 00:01:00 00:02:00\n"
                                "TRACK AUDIO\nISRC \"USRC17607839\"\nAUDIOFILE \"disc.bin\" 00:03:00\n");
    EXPECT_EQ(catalog(handle).answer, std::string("\x01") + "4006381333931");
    EXPECT_EQ(isrc(handle, 1).answer, kNoIsrc);
    EXPECT_EQ(isrc(handle, 2).answer, std::string("\x01") + "DEXXX9800001");
    EXPECT_EQ(isrc(handle, 3).answer, std::string("\x01") + "USRC17607839");
    DosClose(handle);
}

// CloneCD keeps the catalog in [Disc] and a track's ISRC in its [TRACK n];
// one of another form is none, as in a CUE sheet.
TEST_F(DiscCodesImage, ACloneCdSheetsCatalogAndIsrcs) {
    const std::string ccd = make_disc(directory, "clone", {"audio:75", "audio:150"}, {"--ccd"});
    const std::string made = read_file(ccd);
    const std::size_t disc = made.find("[Disc]\r\n");
    const std::size_t track2 = made.find("[TRACK 2]\r\n");
    ASSERT_NE(disc, std::string::npos);
    ASSERT_NE(track2, std::string::npos);
    const struct {
        const char* disc_line;
        const char* track_line;
        std::string catalog;
        std::string isrc;
    } cases[] = {
        {"CATALOG=0724354526329\r\n", "ISRC=USRC17607839\r\n", "0724354526329", "USRC17607839"},
        {"Catalog = 0000000000000\r\n", "Isrc = 012345678901\r\n", "", "012345678901"},
        {"", "ISRC=US-RC1-76-07839\r\n", "", "USRC17607839"},
        {"CATALOG=07243545263\r\n", "ISRC=000000000000\r\n", "", ""},
        {"CATALOG=072435452632X\r\n", "ISRC=USRC1760783\r\n", "", ""},
        {"CATALOG=\r\n", "ISRC=\r\n", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(made).insert(track2 + 11, c.track_line).insert(disc + 8, c.disc_line);
        write_file(ccd, text);
        const HFILE handle = open_drive(ccd);
        EXPECT_EQ(catalog(handle).answer, c.catalog.empty() ? kNoCatalog : "\x01" + c.catalog) << text;
        EXPECT_EQ(isrc(handle, 1).answer, kNoIsrc) << text;
        EXPECT_EQ(isrc(handle, 2).answer, c.isrc.empty() ? kNoIsrc : "\x01" + c.isrc) << text;
        DosClose(handle);
    }
}

// A Nero image's DAO chunk holds the UPC/EAN after its length and 12 bytes
// of ISRC at the head of each track's entry; zeros where there is none.
TEST_F(DiscCodesImage, ANeroImagesDaoChunk) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--nrg", "--dao"}, std::vector<std::string>{"--nrg", "--dao", "--v1"}}) {
        const std::string nrg = make_disc(directory, "nero", {"audio:75", "audio:150"}, options);
        std::string image = read_file(nrg);
        const bool v1 = options.size() == 3;
        const std::size_t chunk = image.rfind(v1 ? "DAOI" : "DAOX");
        ASSERT_NE(chunk, std::string::npos);
        const std::size_t data = chunk + 8; // past the chunk's name and size
        const std::size_t entry = v1 ? 30 : 42;
        EXPECT_EQ(image.substr(data + 4, 13), std::string(13, '\0')) << "made without a catalog";
        {
            const HFILE handle = open_drive(nrg);
            EXPECT_EQ(catalog(handle).answer, kNoCatalog);
            EXPECT_EQ(isrc(handle, 1).answer, kNoIsrc);
            DosClose(handle);
        }
        image.replace(data + 4, 13, "0724354526329");
        image.replace(data + 22 + entry, 12, "USRC17607839");
        image.replace(data + 22, 12, "US-RC-176078");
        write_file(nrg, image);
        const HFILE handle = open_drive(nrg);
        EXPECT_EQ(catalog(handle).answer, std::string("\x01") + "0724354526329");
        EXPECT_EQ(isrc(handle, 1).answer, kNoIsrc); // not of an ISRC's form
        EXPECT_EQ(isrc(handle, 2).answer, std::string("\x01") + "USRC17607839");
        DosClose(handle);
    }
}

// A CUE sheet's CATALOG or ISRC of another form is none: the disc is read
// as it would be without the line. The form: a catalog number is 13 digits;
// an ISRC five capital letters or digits, then seven digits, or written
// CC-OOO-YY-NNNNN; all zeros is none.
TEST_F(DiscCodesImage, ACueSheetsCodesOfAnotherFormAreNone) {
    const std::string file = "FILE \"disc.bin\" BINARY\n";
    const std::string track1 = "  TRACK 01 AUDIO\n";
    const std::string rest = "    INDEX 01 00:00:00\n" + kCueTracks.substr(kCueTracks.find("  TRACK 02"));
    const struct {
        std::string head;  // before FILE
        std::string track; // in TRACK 01, before its INDEX
        std::string catalog;
        std::string isrc;
    } cases[] = {
        {"CATALOG 400638133393\n", "", "", ""},
        {"CATALOG 40063813339310\n", "", "", ""},
        {"CATALOG 400638133393X\n", "", "", ""},
        {"CATALOG\n", "", "", ""},
        {"CATALOG 4006381333931 4006381333931\n", "", "", ""},
        {"CATALOG \"4006381333931\"\n", "", "4006381333931", ""},
        {"ISRC DEXXX9800001\n", "", "", ""}, // before any TRACK: no track's
        {"", "ISRC DEXXX980000\n", "", ""},
        {"", "ISRC DEXXX98000012\n", "", ""},
        {"", "ISRC DEX-X9800001\n", "", ""},
        {"", "ISRC DEXXX98000A1\n", "", ""},
        {"", "ISRC dexxx9800001\n", "", ""},
        {"", "ISRC DEXXX9800001 X\n", "", ""},
        {"", "ISRC\n", "", ""},
        {"", "ISRC 000000000000\n", "", ""},
        {"", "ISRC AB-CD7-65-4321\n", "", ""},
        {"", "ISRC ABC-D7-65-43210\n", "", ""},
        {"", "ISRC 012345678901\n", "", "012345678901"},
        {"", "ISRC 1EXXX9800001\n", "", "1EXXX9800001"},
        {"", "ISRC AB-CD7-65-43210\n", "", "ABCD76543210"},
        {"", "ISRC GB-AYE-67-00012\n", "", "GBAYE6700012"},
    };
    for (const auto& c : cases) {
        const std::string text = c.head + file + track1 + c.track + rest;
        const HFILE handle = open_sheet("x.cue", text);
        EXPECT_EQ(catalog(handle).answer, c.catalog.empty() ? kNoCatalog : "\x01" + c.catalog) << text;
        EXPECT_EQ(isrc(handle, 1).answer, c.isrc.empty() ? kNoIsrc : "\x01" + c.isrc) << text;
        EXPECT_EQ(isrc(handle, 2).answer, std::string("\x01") + "DEXXX9800001") << text;
        DosClose(handle);
    }
}

// A TOC file's codes as cdrdao takes them: what cdrdao show-toc calls an
// illegal catalog number or ISRC is refused with its line; all zeros is a
// code cdrdao takes, and names none.
TEST_F(DiscCodesImage, ATocFilesCodesAsCdrdaoTakesThem) {
    const bool cdrdao = tool_installed("/usr/bin/cdrdao");
    const std::string track = "TRACK AUDIO\n";
    const std::string audio = "AUDIOFILE \"disc.bin\" 0\n";
    const std::string isrc_form =
        "x.toc:2: ISRC needs 12 characters: five capital letters or digits, then seven digits";
    const std::string catalog_form = "x.toc:1: CATALOG needs 13 digits";
    const struct {
        std::string head;     // before TRACK
        std::string in_track; // after it
        std::string refusal;  // "" where cdrdao takes the file
        std::string catalog;
        std::string isrc;
    } cases[] = {
        {"CATALOG \"4006381333931\"\n", "", "", "4006381333931", ""},
        {"CATALOG \"0000000000000\"\n", "", "", "", ""},
        {"CATALOG \"400638133393\"\n", "", catalog_form, "", ""},
        {"CATALOG \"40063813339310\"\n", "", catalog_form, "", ""},
        {"CATALOG \"40063813339x1\"\n", "", catalog_form, "", ""},
        {"CATALOG \" 4006381333931\"\n", "", catalog_form, "", ""},
        {"", "ISRC \"USRC17607839\"\n", "", "", "USRC17607839"},
        {"", "ISRC \"000000000000\"\n", "", "", ""},
        {"", "ISRC \"012345678901\"\n", "", "", "012345678901"},
        {"", "ISRC \"D1XXX9800001\"\n", "", "", "D1XXX9800001"},
        {"", "ISRC \"0000A0000000\"\n", "", "", "0000A0000000"},
        {"", "ISRC \"DEXXX98000\"\n", isrc_form, "", ""},
        {"", "ISRC \"DEXXX98000012\"\n", isrc_form, "", ""},
        {"", "ISRC \"DEX-X9800001\"\n", isrc_form, "", ""},
        {"", "ISRC \"DEXXX98000A1\"\n", isrc_form, "", ""},
        {"", "ISRC \"DEXXx9800001\"\n", isrc_form, "", ""},
        {"", "ISRC \"00000A000000\"\n", isrc_form, "", ""},
        {"", "ISRC \"AB-CD7-65-43210\"\n", isrc_form, "", ""},
    };
    for (const auto& c : cases) {
        const std::string text = c.head + track + c.in_track + audio;
        write_file(directory + "/x.toc", text);
        if (cdrdao) {
            // cdrdao itself, without the simulated drive and sanitizer preloaded here.
            const ChildResult shown =
                run_program({"/usr/bin/cdrdao", "show-toc", "--force", "x.toc"}, directory, {0, 0}, {"LD_PRELOAD="});
            EXPECT_EQ(shown.exit_code == 0, c.refusal.empty()) << text << shown.err;
        }
        if (!c.refusal.empty()) {
            expect_refused_sheets(directory, "x.toc", {{text, "Drive x.toc is invalid.\n", c.refusal}});
            continue;
        }
        const HFILE handle = open_drive(directory + "/x.toc");
        EXPECT_EQ(catalog(handle).answer, c.catalog.empty() ? kNoCatalog : "\x01" + c.catalog) << text;
        EXPECT_EQ(isrc(handle, 1).answer, c.isrc.empty() ? kNoIsrc : "\x01" + c.isrc) << text;
        DosClose(handle);
    }
}

} // namespace
