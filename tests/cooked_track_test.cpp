// Data tracks stored cooked (user data without the raw sector's sync,
// header and checks), copied by the real program as a drive reads them raw;
// each sector against the test's own construction (tests/reference_sector.cpp).
#include "tests/disc_images.h"
#include "tests/image_directory.h"
#include "tests/pattern_bytes.h"
#include "tests/reference_sector.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cstdio>

namespace {

const std::string kForm1SubHeader("\x00\x00\x08\x00\x00\x00\x08\x00", 8);
const std::string kForm2SubHeader("\x00\x00\x20\x00\x00\x00\x20\x00", 8);

// How a mode stores its sectors, and the raw sector a drive reads of each.
struct StoredForm {
    std::size_t bytes;       // a sector in the file
    ReferenceForm reference; // the raw sector's; form 1 for a stored sub-header, whose sectors alternate with form 2
    bool stores_sub_header;  // 2336 bytes from the sub-header on
    std::string sub_header;  // the mode 2 forms' default one
    bool checks_made_anew;   // of a stored sub-header: EDC and ECC by its form (cdrdao's MODE2_FORM_MIX), not as stored
};

// The file of `count` stored sectors, and their raw sectors from disc sector `first`.
struct Stored {
    std::string file;
    std::string raw;
};

Stored stored_sectors(const StoredForm& form, std::int32_t first, int count) {
    Stored out;
    for (int i = 0; i < count; ++i) {
        const std::int32_t sector = first + i;
        if (!form.stores_sub_header) {
            const std::string data = varied_bytes(form.bytes, static_cast<unsigned>(i));
            out.file += data;
            out.raw += reference_sector(sector, form.reference, form.sub_header, data);
            continue;
        }
        // 2336 bytes with their own sub-header: form 1, form 2, and form 2
        // with no EDC (zero) in turn, followed in the file by checks that
        // are not the form's: a disc's deliberately wrong parity.
        const bool form2 = i % 3 != 0;
        const std::string sub = form2 ? std::string("\x01\x03\x64\x00\x01\x03\x64\x00", 8) : kForm1SubHeader;
        const std::string data = varied_bytes(form2 ? 2324 : 2048, static_cast<unsigned>(i));
        const std::string checks(2336 - 8 - data.size(), i % 3 == 2 ? '\0' : '\x5A');
        out.file += sub + data + checks;
        // Kept: the sync and the header, then the 2336 bytes as the file has
        // them. Made anew: the form's EDC and parity over the sub-header and data.
        out.raw += form.checks_made_anew
                       ? reference_sector(sector, form2 ? ReferenceForm::form2 : ReferenceForm::form1, sub, data)
                       : reference_sector(sector, ReferenceForm::formless, "", sub + data + checks);
    }
    return out;
}

class CookedTrack : public ImageDirectory {
protected:
    void expect_listing(const std::string& drive, const std::vector<std::string>& rows) {
        const ChildResult listed = run({drive, "t"});
        EXPECT_EQ(listed.out, kBanner + listing_of(rows)) << drive;
        EXPECT_EQ(listed.exit_code, 0);
    }
};

struct CueForm {
    const char* mode;
    StoredForm form;
};

// A 2336-byte sector holds all of the raw sector after its header: those
// bytes are copied as stored, whatever its EDC and parity hold.
TEST_F(CookedTrack, CueDataTracksOfEachStoredFormCopyAsRawSectors) {
    const CueForm cases[] = {
        {"MODE1/2048", {2048, ReferenceForm::mode1, false, "", false}},
        {"MODE2/2048", {2048, ReferenceForm::form1, false, kForm1SubHeader, false}},
        {"MODE2/2324", {2324, ReferenceForm::form2, false, kForm2SubHeader, false}},
        {"MODE2/2336", {2336, ReferenceForm::form1, true, "", false}},
        {"CDI/2336", {2336, ReferenceForm::form1, true, "", false}},
    };
    make_disc(directory, "audio", {"audio:300"});
    for (const CueForm& c : cases) {
        const Stored data = stored_sectors(c.form, 300, 100);
        write_file(directory + "/data.bin", data.file);
        write_file(directory + "/mixed.cue", "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                             "FILE \"data.bin\" BINARY\n  TRACK 02 " +
                                                 std::string(c.mode) + "\n    INDEX 01 00:00:00\n");
        expect_listing("mixed.cue", {"01     CDDA  NO       0        300      00:04",
                                     "02     DATA  NO       300      100      00:01"});
        const std::string copied = copy("mixed.cue", 2);
        ASSERT_EQ(copied.size(), data.raw.size()) << c.mode;
        EXPECT_TRUE(copied == data.raw) << c.mode;
        EXPECT_TRUE(copy("mixed.cue", 1) == pattern_bytes(0, 300)) << c.mode;
    }
}

struct TocForm {
    const char* mode;
    StoredForm form;
};

// A data track of a file and a ZERO piece: 100 sectors of the file, then 5
// of zero user data in the track's form. A MODE2_FORM_MIX track is built as
// cdrdao writes one: the EDC and parity made anew by each sub-header's form,
// its zeros form 1.
TEST_F(CookedTrack, TocDataTracksOfEachStoredFormAndTheirZerosCopyAsRawSectors) {
    const TocForm cases[] = {
        {"MODE1", {2048, ReferenceForm::mode1, false, "", false}},
        {"MODE2_FORM1", {2048, ReferenceForm::form1, false, kForm1SubHeader, false}},
        {"MODE2_FORM2", {2324, ReferenceForm::form2, false, kForm2SubHeader, false}},
        {"MODE2", {2336, ReferenceForm::formless, false, "", false}},
        {"MODE2_FORM_MIX", {2336, ReferenceForm::form1, true, "", true}},
    };
    for (const TocForm& c : cases) {
        const Stored data = stored_sectors(c.form, 0, 100);
        write_file(directory + "/data.bin", data.file);
        write_file(directory + "/disc.toc",
                   "CD_ROM\nTRACK " + std::string(c.mode) + "\nDATAFILE \"data.bin\"\nZERO 00:00:05\n");
        expect_listing("disc.toc", {"01     DATA  NO       0        105      00:01"});
        // Zeros of a stored sub-header are a zero one: form 1.
        std::string zeros;
        for (std::int32_t sector = 100; sector < 105; ++sector) {
            const std::string sub_header = c.form.stores_sub_header ? std::string(8, '\0') : c.form.sub_header;
            zeros += reference_sector(sector, c.form.reference, sub_header,
                                      std::string(c.form.stores_sub_header ? 2048 : c.form.bytes, '\0'));
        }
        const std::string copied = copy("disc.toc", 1);
        ASSERT_EQ(copied.size(), data.raw.size() + zeros.size()) << c.mode;
        EXPECT_TRUE(copied.substr(0, data.raw.size()) == data.raw) << c.mode;
        EXPECT_TRUE(copied.substr(data.raw.size()) == zeros) << c.mode;
    }
}

// cdrdao's fast TOC read puts the data track's pregap at the end of the
// audio track before it: 150 mode 1 sectors of zeros.
TEST_F(CookedTrack, TocZeroMode1PregapInAnAudioTrackCopiesAsMode1Sectors) {
    const Stored data = stored_sectors({2048, ReferenceForm::mode1, false, "", false}, 450, 60);
    write_file(directory + "/data.bin", data.file);
    write_file(directory + "/fast.toc", "CD_ROM\nTRACK AUDIO\nSILENCE 00:04:00\nZERO MODE1 00:02:00\n"
                                        "TRACK MODE1\nDATAFILE \"data.bin\"\n");
    expect_listing("fast.toc",
                   {"01     CDDA  NO       0        450      00:06", "02     DATA  NO       450      60       00:00"});
    std::string pregap;
    for (std::int32_t sector = 300; sector < 450; ++sector) {
        pregap += reference_sector(sector, ReferenceForm::mode1, "", std::string(2048, '\0'));
    }
    const std::string audio = copy("fast.toc", 1);
    ASSERT_EQ(audio.size(), 450U * 2352);
    EXPECT_TRUE(audio.substr(0, 300 * 2352) == std::string(300 * 2352, '\0'));
    EXPECT_TRUE(audio.substr(300 * 2352) == pregap);
    EXPECT_TRUE(copy("fast.toc", 2) == data.raw);
}

// A ripper's sheet may name a data track it did not copy, with no INDEX and
// no file of its own, first as well as last: the disc is its audio tracks.
TEST_F(CookedTrack, UncopiedDataTrackFirstIsReadOver) {
    make_disc(directory, "audio", {"audio:300"});
    const std::string audio = "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    const std::string file = "FILE \"audio.bin\" BINARY\n";
    for (const std::string& sheet : {file + "  TRACK 01 MODE1/2352\n" + audio, "  TRACK 01 MODE1/2048\n" + file + audio,
                                     file + "  TRACK 01 MODE2/2352\n" + audio + "  TRACK 03 MODE1/2352\n"}) {
        write_file(directory + "/ripped.cue", sheet);
        expect_listing("ripped.cue", {"02     CDDA  NO       0        300      00:04"});
        EXPECT_TRUE(copy("ripped.cue", 2) == pattern_bytes(0, 300)) << sheet;
    }
}

// Where the data track does have an INDEX in a file, or a file of its own,
// it is no placeholder: refused as before.
TEST_F(CookedTrack, DataTrackFirstWithAnIndexOrAFileStaysRefused) {
    make_disc(directory, "audio", {"audio:300"});
    write_file(directory + "/data.iso", std::string(10 * 2048, 'd'));
    const std::string invalid = "Drive x.cue is invalid.\n";
    const std::string audio = "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    const std::string file = "FILE \"audio.bin\" BINARY\n";
    expect_refused_sheets(directory, "x.cue",
                          {{file + "  TRACK 01 MODE1/2352\n    INDEX 00 00:00:00\n" + audio, invalid,
                            "x.cue:2: TRACK 01 has no INDEX 01"},
                           {"  TRACK 01 MODE1/2048\nFILE \"data.iso\" BINARY\n" + file + audio, invalid,
                            "x.cue:1: TRACK 01 has no INDEX 01"}});
}

} // namespace

namespace {

// Cooked sectors are built whole: a piece that would split one is refused.
TEST_F(CookedTrack, TocPiecesThatSplitACookedSectorAreRefused) {
    write_file(directory + "/data.bin", std::string(10 * 2048, 'd'));
    const std::string invalid = "Drive x.toc is invalid.\n";
    expect_refused_sheets(directory, "x.toc",
                          {{"CD_ROM\nTRACK MODE1\nDATAFILE \"data.bin\" 1000\nDATAFILE \"data.bin\"\n", invalid,
                            "x.toc:4: data that does not start on a block"},
                           {"CD_ROM\nTRACK AUDIO\nSILENCE 00:00:10\nZERO MODE1 1000\n", invalid,
                            "x.toc:4: ZERO MODE1 that is no whole number of blocks"}});
}

// Mode 0 sectors are not built: their reads fail as before.
TEST_F(CookedTrack, TocMode0TrackIsListedButNotCopied) {
    write_file(directory + "/zero.toc", "CD_ROM\nTRACK MODE0\nZERO 00:00:10\n");
    expect_listing("zero.toc", {"01     DATA  NO       0        10       00:00"});
    const ChildResult copied = run({"zero.toc", "g", "1"});
    EXPECT_NE(copied.out.find("\n\nError: Read 0 bytes.\n\nsys30: IOCD_READ_LONG error\n"), std::string::npos)
        << copied.out;
    EXPECT_EQ(copied.exit_code, 1);
}

} // namespace
