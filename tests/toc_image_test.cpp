// cdrdao TOC files, read by the real program and compared with what cdrdao
// itself makes of them.
#include "tests/disc_images.h"
#include "tests/real_sheet_references.h"
#include "tools/sectors/wave_header_bytes.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace {

// `count` stereo samples counting up from `first` in the left channel and
// down from it in the right, in the byte order given.
std::string ramp(int first, int count, bool big_endian) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        for (const int value : {first + i, -(first + i)}) {
            const auto word = static_cast<std::uint16_t>(value);
            bytes += static_cast<char>(big_endian ? word >> 8 : word & 0xFF);
            bytes += static_cast<char>(big_endian ? word & 0xFF : word >> 8);
        }
    }
    return bytes;
}

std::string wave_file(const std::string& samples) {
    std::uint8_t header[kWaveHeaderBytes];
    fill_wave_header(header, 2, 44100, 16, static_cast<std::uint32_t>(samples.size()));
    return std::string(reinterpret_cast<const char*>(header), sizeof header) + samples;
}

struct Row {
    long start;
    long sectors;
};

// The start and length columns of a listing.
std::vector<Row> listed_rows(const std::string& out) {
    std::vector<Row> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string number, type, copy;
        Row row{};
        if (line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[0])) &&
            words >> number >> type >> copy >> row.start >> row.sectors) {
            rows.push_back(row);
        }
    }
    return rows;
}

// cdrdao's track starts ("START mm:ss:ff(  n)") and its last END, the lead-out.
std::vector<long> cdrdao_starts(const std::string& out, long& lead_out) {
    std::vector<long> starts;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const std::size_t open = line.find('(');
        const std::size_t close = line.find(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        const long value = std::stol(line.substr(open + 1, close - open - 1));
        if (line.find("START") != std::string::npos) {
            starts.push_back(value);
        } else if (line.find("END") != std::string::npos) {
            lead_out = value;
        }
    }
    return starts;
}

class TocImage : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
    }

    ChildResult run(const std::vector<std::string>& arguments, const std::string& where = "") {
        return run_korvex_program(arguments, where.empty() ? directory : where);
    }

    // The whole disc as the copies of its tracks hold it.
    std::string copied_disc(const std::string& toc, std::size_t tracks) {
        std::string disc;
        for (std::size_t t = 1; t <= tracks; ++t) {
            const ChildResult copied = run({toc, "g", std::to_string(t)});
            EXPECT_EQ(copied.exit_code, 0) << copied.out;
            disc += read_file(directory + "/Track" + std::to_string(t) + ".Wav").substr(44);
            std::remove((directory + "/Track" + std::to_string(t) + ".Wav").c_str());
        }
        return disc;
    }

    // Lists and copies `toc` and compares the track starts, lengths and every
    // sample with cdrdao's show-toc and show-data; track 1 starts at 0.
    void expect_as_cdrdao(const std::string& toc) {
        write_file(directory + "/disc.toc", toc);
        const ChildResult cdrdao_toc = run_program({"/usr/bin/cdrdao", "show-toc", "--force", "disc.toc"}, directory);
        const ChildResult cdrdao_data = run_program({"/usr/bin/cdrdao", "show-data", "--force", "disc.toc"}, directory);
        ASSERT_EQ(cdrdao_toc.exit_code, 0) << cdrdao_toc.err;
        ASSERT_EQ(cdrdao_data.exit_code, 0) << cdrdao_data.err;
        const ChildResult listed = run({"disc.toc", "t"});
        ASSERT_EQ(listed.exit_code, 0) << listed.out;
        const std::vector<Row> rows = listed_rows(listed.out);
        long lead_out = 0;
        const std::vector<long> starts = cdrdao_starts(cdrdao_toc.out, lead_out);
        ASSERT_EQ(rows.size(), starts.size()) << listed.out << cdrdao_toc.out;
        for (std::size_t t = 0; t < rows.size(); ++t) {
            EXPECT_EQ(rows[t].start, starts[t]) << toc << "track " << t + 1;
            EXPECT_EQ(rows[t].sectors, (t + 1 < starts.size() ? starts[t + 1] : lead_out) - starts[t])
                << toc << "track " << t + 1;
        }
        const std::string expected = cdrdao_sample_bytes(cdrdao_data.out);
        EXPECT_EQ(expected.size(), static_cast<std::size_t>(lead_out) * 2352) << toc;
        EXPECT_TRUE(copied_disc("disc.toc", rows.size()) == expected) << toc;
    }

    std::string directory;
};

// The shapes of piece the first test leaves out: lengths and starts in
// samples, sub-channel bytes after each block (not copied), lengths in
// bytes where cdrdao counts them so, a file that ends
// in part of a sample, START with no time where the track's data so far ends
// inside a block.
TEST_F(TocImage, LaysOutEachKindOfPieceAsCdrdaoDoes) {
    if (!tool_installed("/usr/bin/cdrdao")) {
        GTEST_SKIP() << "cdrdao is not installed";
    }
    write_file(directory + "/one.raw", ramp(0, 588 * 200, true));
    std::string sub;
    const std::string audio = ramp(500, 588 * 30, true);
    for (std::size_t block = 0; block < 30; ++block) {
        sub += audio.substr(block * 2352, 2352) + std::string(96, static_cast<char>(0xE0 + block % 16));
    }
    write_file(directory + "/sub.raw", sub);
    write_file(directory + "/odd.raw", ramp(-3000, 588 * 20 + 7, true) + "\x12\x34\x56");
    const char* const tocs[] = {
        "CD_DA\nTRACK AUDIO\nFILE \"one.raw\" 1000 50000\nTRACK AUDIO\nFILE \"one.raw\" 51000 3000\nSILENCE 1234\n"
        "TRACK AUDIO\nAUDIOFILE \"one.raw\" #8 0:1:10 0:0:20\n",
        // Where a track has sub-channel data, cdrdao reads its audio through
        // DATAFILE and ZERO, whose numbers count bytes, as in a data track.
        "CD_DA\nTRACK AUDIO\nSILENCE 0:0:10\nTRACK AUDIO RW_RAW\nDATAFILE \"sub.raw\"\nTRACK AUDIO RW_RAW\n"
        "ZERO 2448\nDATAFILE \"sub.raw\" #4896 12240\nZERO AUDIO RW_RAW 0:0:2\nTRACK AUDIO\nZERO 588\n",
        "CD_DA\nTRACK AUDIO\nFILE \"odd.raw\" 0\nTRACK AUDIO\nFILE \"odd.raw\" 0 5000\nFILE \"odd.raw\" 100\n",
        "CD_DA\nTRACK AUDIO\nSILENCE 0:1:0\nTRACK AUDIO\nFILE \"one.raw\" 0 1000\nSTART\nFILE \"one.raw\" 1000 40000\n"
        "TRACK AUDIO\nSILENCE 100\nSTART\nSILENCE 0:0:40\n",
    };
    for (const char* toc : tocs) {
        expect_as_cdrdao(toc);
    }
}

// A TOC as a person writes one: comments, a CD_TEXT block, raw big-endian
// audio behind an #offset, SILENCE in samples, PREGAP, START, a WAVE file
// with SWAP and a part of a file. The layout and every sample agree with
// cdrdao's own show-toc and show-data.
TEST_F(TocImage, LaysOutTheDiscAsCdrdaoDoes) {
    if (!tool_installed("/usr/bin/cdrdao")) {
        GTEST_SKIP() << "cdrdao is not installed";
    }
    write_file(directory + "/one.raw", "HEAD" + ramp(0, 588 * 300, true));
    write_file(directory + "/two.wav", wave_file(ramp(1000, 588 * 320, false)));
    write_file(directory + "/three.cdr", ramp(-20000, 588 * 310, true));
    expect_as_cdrdao(
        "CD_DA\n"
        "CD_TEXT {\n  LANGUAGE_MAP { 0 : EN }\n  LANGUAGE 0 { TITLE \"A \\\"quoted\\\" title\" }\n}\n"
        "// the first track: raw big-endian samples after a 4-byte header\n"
        "TRACK AUDIO\nCOPY\nFILE \"one.raw\" #4 0\nSILENCE 100 // a part sector, padded\n\n"
        "TRACK AUDIO\nNO COPY PRE_EMPHASIS\nISRC \"DEXXX9800001\"\nPREGAP 0:2:0\nAUDIOFILE \"two.wav\" SWAP 0\n\n"
        "TRACK AUDIO\nFILE \"three.cdr\" 0 0:1:0\nSTART\nFILE \"three.cdr\" 0:1:0 0:2:10\nINDEX 0:1:0\n");
    EXPECT_EQ(listed_rows(run({"disc.toc", "t"}).out).size(), 3u);
}

// A DATAFILE in an audio track is audio, as cdrdao show-data reads it:
// big-endian samples after its #offset (a disc image's header), its length
// in bytes or blocks; a name ending in .wav is a WAVE file.
TEST_F(TocImage, ReadsADataFileInAnAudioTrackAsCdrdaoDoes) {
    if (!tool_installed("/usr/bin/cdrdao")) {
        GTEST_SKIP() << "cdrdao is not installed";
    }
    write_file(directory + "/cdda.bin", std::string(200, 'H') + ramp(-7000, 588 * 40, true));
    write_file(directory + "/two.wav", wave_file(ramp(3000, 588 * 12 + 100, false)));
    expect_as_cdrdao("CD_DA\nTRACK AUDIO\nCOPY\nDATAFILE \"cdda.bin\" #200 00:00:25\n");
    expect_as_cdrdao("CD_DA\nTRACK AUDIO\nDATAFILE \"cdda.bin\" #200 00:00:25\nTRACK AUDIO\n"
                     "DATAFILE \"cdda.bin\" #58808 11760\nTRACK AUDIO\nDATAFILE \"two.wav\"\n"
                     "TRACK AUDIO\nDATAFILE \"cdda.bin\" #1000\n");
}

// The escapes of a string as cdrdao reads them: \" a quote, a backslash and
// three digits the byte of their octal value (nothing for 0), any other
// backslash itself. A backslash before one or two digits only cdrdao refuses
// where it names a file; in CD_TEXT, which korvex reads over, it is text.
TEST_F(TocImage, ReadsTheEscapesOfAStringAsCdrdaoDoes) {
    if (!tool_installed("/usr/bin/cdrdao")) {
        GTEST_SKIP() << "cdrdao is not installed";
    }
    const char* const names[] = {"b2.raw", "b22.raw", "bA.raw", "b\\c.raw", "b\"c.raw", "bc.raw", "b\n.raw"};
    for (std::size_t n = 0; n < std::size(names); ++n) {
        // Each file its own length and samples: another file read shows.
        write_file(directory + "/" + names[n], ramp(static_cast<int>(n) * 1000, 588 * static_cast<int>(n + 2), true));
    }
    expect_as_cdrdao("CD_DA\n"
                     "CD_TEXT {\n  LANGUAGE_MAP { 0 : EN }\n  LANGUAGE 0 { TITLE \"a\\012b\\\"\" }\n}\n"
                     "TRACK AUDIO\nFILE \"b\\062.raw\" 0\n"
                     "TRACK AUDIO\nFILE \"b\\0622.raw\" 0\n"
                     "TRACK AUDIO\nFILE \"b\\101.raw\" 0\n"
                     "TRACK AUDIO\nFILE \"b\\c.raw\" 0\n"
                     "TRACK AUDIO\nFILE \"b\\\"c.raw\" 0\n"
                     "TRACK AUDIO\nFILE \"b\\000c.raw\" 0\n"
                     "TRACK AUDIO\nFILE \"b\\012.raw\" 0\n");
    const struct {
        const char* name;
        const char* escape;
    } short_escapes[] = {{"b\\62.raw", "\\62"}, {"b\\6.raw", "\\6"}, {"b\\08.raw", "\\08"}};
    for (const auto& e : short_escapes) {
        const std::string toc = std::string("CD_DA\nTRACK AUDIO\nFILE \"") + e.name + "\" 0\n";
        write_file(directory + "/x.toc", toc);
        EXPECT_NE(run_program({"/usr/bin/cdrdao", "show-toc", "--force", "x.toc"}, directory).exit_code, 0) << toc;
        expect_refused_sheets(
            directory, "x.toc",
            {{toc, "Drive x.toc is invalid.\n",
              std::string("x.toc:3: ") + e.escape + " in \"" + e.name + "\": an escape of digits takes three"}});
    }
    // In CD_TEXT it is text korvex reads over, whatever cdrdao makes of it.
    write_file(directory + "/x.toc",
               "CD_DA\nCD_TEXT {\n  LANGUAGE_MAP { 0 : EN }\n  LANGUAGE 0 { TITLE \"a\\12b\" }\n}\n"
               "TRACK AUDIO\nFILE \"b2.raw\" 0\n");
    EXPECT_EQ(run({"x.toc", "t"}).out, kBanner + kHeader + "01     CDDA  NO       0        2        00:00\n");
    // \\ is one backslash, as cdrdao writes one in CD_TEXT (the cdrdao
    // installed here reads it as two): the title closes, and b\c.raw's five
    // sectors are read.
    write_file(directory + "/x.toc",
               "CD_DA\nCD_TEXT {\n  LANGUAGE_MAP { 0 : EN }\n  LANGUAGE 0 { TITLE \"a\\\\\" }\n}\n"
               "TRACK AUDIO\nFILE \"b\\\\c.raw\" 0\n");
    EXPECT_EQ(run({"x.toc", "t"}).out, kBanner + kHeader + "01     CDDA  NO       0        5        00:00\n");
}

// Files are named relative to the TOC's folder: a file of the same name in
// the current folder is not read.
TEST_F(TocImage, ReadsTheFilesBesideTheToc) {
    make_disc(directory + "/", "disc", {"audio:300", "mode1:100"}, {"--toc"});
    ASSERT_EQ(std::system(("mkdir -p " + directory + "/elsewhere").c_str()), 0);
    write_file(directory + "/elsewhere/disc.bin", std::string(400 * 2352, '\x7f'));
    const ChildResult listed = run({"../disc.toc", "t"}, directory + "/elsewhere");
    EXPECT_EQ(listed.out, kBanner + kHeader +
                              "01     CDDA  NO       0        300      00:04\n"
                              "02     DATA  NO       300      100      00:01\n");
    for (const int t : {1, 2}) {
        const ChildResult copied = run({"../disc.toc", "g", std::to_string(t)}, directory + "/elsewhere");
        ASSERT_EQ(copied.exit_code, 0) << copied.out;
        const std::string bin = read_file(directory + "/disc.bin");
        EXPECT_TRUE(read_file(directory + "/elsewhere/Track" + std::to_string(t) + ".Wav").substr(44) ==
                    (t == 1 ? bin.substr(0, 300 * 2352) : bin.substr(300 * 2352)))
            << "track " << t;
    }
}

TEST_F(TocImage, RefusesWhatItCannotReadAndSaysWhy) {
    write_file(directory + "/a.raw", ramp(0, 588 * 10, true));
    write_file(directory + "/b.wav", ramp(0, 588 * 10, false));
    ASSERT_TRUE(make_fifo(directory + "/pipe.raw"));
    const std::string invalid = "Drive x.toc is invalid.\n";
    const std::vector<RefusedSheet> cases = {
        {"CD_DA\nSILENCE 100\n", invalid, "x.toc:2: SILENCE before any TRACK"},
        {"CD_ROM\nTRACK MODE2\nFILE \"a.raw\" 0\n", invalid, "x.toc:3: FILE in a MODE2 track, which holds data"},
        {"TRACK AUDIO\nFILE \"pipe.raw\" 0\n", invalid, "x.toc:2: \"pipe.raw\" is no regular file"},
        {"TRACK AUDIO\nFILE \"-\" 0 1:0:0\n", invalid, "x.toc:2: FILE \"-\": korvex reads files, not standard input"},
        {"TRACK AUDIO\nFIFO \"/tmp/f\" 1000\n", invalid, "x.toc:2: FIFO: korvex reads files only"},
        {"TRACK AUDIO\nFILE \"gone.raw\" 0\n", invalid, "x.toc:2: no file \"gone.raw\" beside the TOC file"},
        {"TRACK AUDIO\nFILE \"a.raw\" 0 0:1:0\n", invalid,
         "x.toc:2: \"a.raw\" holds less than the TOC file takes from it"},
        {"TRACK AUDIO\nFILE \"b.wav\" 0\n", "error 11 opening drive x.toc\n", "x.toc:2: \"b.wav\" is no WAVE file"},
        {"TRACK AUDIO\nFILE \"a.raw\" 0\nSTART 0:0:10\n", invalid, "x.toc:1: START at or after the end of its track"},
        {"TRACK AUDIO\nBOGUS\n", invalid, "x.toc:2: unknown keyword \"BOGUS\""},
        {"TRACK AUDIO_9\n", invalid, "x.toc:1: unknown track mode \"AUDIO_9\""},
        {"TRACK AUDIO\nFILE \"a.raw\" 0:0:75\n", invalid,
         "x.toc:2: bad time \"0:0:75\": mm:ss:ff with ss below 60 and ff below 75"},
        {"CD_TEXT {\n LANGUAGE 0 {\n", invalid, "x.toc:1: CD_TEXT block that is not closed"},
        {"TRACK AUDIO\nFILE \"a.raw\n", invalid, "x.toc:2: a string that is not closed"},
        {"TRACK AUDIO\nTRACK AUDIO\nFILE \"a.raw\" 0\n", invalid, "x.toc:1: TRACK with no data"},
        {"CD_DA\n", invalid, "x.toc: names no TRACK"},
        // Lengths too long for any disc, refused before the arithmetic on them overflows.
        {"TRACK AUDIO\nSILENCE 999999999999:00:00\n", invalid,
         "x.toc:2: \"999999999999:00:00\" is longer than a disc can be"},
        {"TRACK MODE1\nZERO 999999999999\n", invalid, "x.toc:2: \"999999999999\" is longer than a disc can be"},
        {"TRACK AUDIO\nSILENCE 200:00:00\nSILENCE 100:00:00\n", invalid,
         "x.toc:3: the disc grows longer than a disc can be"},
    };
    expect_refused_sheets(directory, "x.toc", cases);
}

// The grammar's other refusals, each with the line it is about, also where
// lines end in CR LF or CR alone.
TEST_F(TocImage, RefusesEachMisreadStatementAtItsLine) {
    write_file(directory + "/a.raw", ramp(0, 588 * 10, true));
    write_file(directory + "/c.wav", wave_file(ramp(0, 588 * 10, false)));
    std::string hundred;
    for (int t = 0; t < 100; ++t) {
        hundred += "TRACK AUDIO\nSILENCE 0:0:1\n";
    }
    const std::string invalid = "Drive x.toc is invalid.\n";
    const std::vector<RefusedSheet> cases = {
        {"TRACK AUDIO\nNO SWAP\n", invalid, "x.toc:2: NO must be followed by COPY or PRE_EMPHASIS"},
        {"TRACK AUDIO\nPREGAP 0:0:5\nSTART 0:0:1\n", invalid, "x.toc:3: START after PREGAP"},
        {"TRACK AUDIO\nFILE \"a.raw\" 0 0:0:5\nSTART\nSTART 0:0:1\n", invalid, "x.toc:4: a second START"},
        {"TRACK AUDIO\nFILE \"a.raw\" 0\nPREGAP 0:0:5\n", invalid, "x.toc:3: PREGAP after the track's data or START"},
        {"TRACK AUDIO\nFILE \"a.raw\" 0\nSTART\n", invalid, "x.toc:3: START after a FILE of no given length"},
        {"TRACK AUDIO\nFILE \"a.raw\" #4x 0\n", invalid, "x.toc:2: bad offset \"#4x\""},
        {"TRACK AUDIO\nFILE a.raw 0\n", invalid, "x.toc:2: a quoted name is missing"},
        {hundred, invalid, "x.toc:199: more than 99 tracks"},
        {"CD_DA\n\"stray\"\n", invalid, "x.toc:2: a string \"stray\" where a keyword belongs"},
        {"CD_TEXT\nTRACK AUDIO\n", invalid, "x.toc:2: CD_TEXT without its {"},
        {"TRACK AUDIO RW_RAW\nZERO 4\nDATAFILE \"a.raw\"\n", invalid,
         "x.toc:3: data with sub-channel that does not start on a block"},
        {"TRACK MODE1\nDATAFILE \"a.raw\" 100\n", invalid, "x.toc:1: a data track that is no whole number of blocks"},
        {"TRACK AUDIO\nFILE \"c.wav\" #44 0\n", "error 11 opening drive x.toc\n",
         "x.toc:2: \"c.wav\" is a WAVE file read from an #offset"},
        {"TRACK AUDIO\nSILENCE\n", invalid, "x.toc:2: a length or position is missing"},
        {"TRACK AUDIO\nFILE \"a.raw\" 0 700000000\n", invalid, "x.toc:2: \"700000000\" is longer than a disc can be"},
        {"TRACK AUDIO\nSILENCE 10\nINDEX 5\n", invalid, "x.toc:3: a time mm:ss:ff is missing"},
        // cdrdao refuses both: "Index at start of track", "Index beyond track
        // end" (START 2 sectors in, INDEX 8 after it: sector 10 of 10).
        {"TRACK AUDIO\nFILE \"a.raw\" 0\nINDEX 0:0:0\n", invalid, "x.toc:3: INDEX at the track's START"},
        {"TRACK AUDIO\nFILE \"a.raw\" 0\nSTART 0:0:2\nINDEX 0:0:8\n", invalid,
         "x.toc:4: INDEX at or after the end of its track"},
        {"TRACK AUDIO\r\n\r\nSILENCE 10\r\nBOGUS\r\n", invalid, "x.toc:4: unknown keyword \"BOGUS\""},
        {"TRACK AUDIO\r\rSILENCE 10\rBOGUS\r", invalid, "x.toc:4: unknown keyword \"BOGUS\""},
        {"TRACK AUDIO\n\rSILENCE 10 // a \"comment\"\r\nBOGUS\n", invalid, "x.toc:4: unknown keyword \"BOGUS\""},
    };
    expect_refused_sheets(directory, "x.toc", cases);
}

// The longest disc a TOC can describe: 255 minutes less the first pregap.
TEST_F(TocImage, TakesTheLongestDiscAndNoMore) {
    // 254 * 4500 + 58 * 75 = 1147350 sectors, 15298 seconds.
    write_file(directory + "/x.toc", "TRACK AUDIO\nSILENCE 254:58:00\n");
    const ChildResult longest = run({"x.toc", "t"});
    EXPECT_EQ(longest.out, kBanner + kHeader + "01     CDDA  NO       0        1147350  254:58\n");
    write_file(directory + "/x.toc", "TRACK AUDIO\nSILENCE 254:58:00\nSILENCE 1\n");
    const ChildResult longer = run({"x.toc", "t"});
    EXPECT_EQ(longer.out, kBanner + "Drive x.toc is invalid.\nx.toc:3: the disc grows longer than a disc can be\n");
}

} // namespace
