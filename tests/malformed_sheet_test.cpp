// Hundreds of CUE sheets and TOC files damaged at random, seeded: every run
// ends with the program's own message and one of its statuses, with nothing
// on standard error (where the sanitizers report), no crash and no hang.
#include "tests/disc_images.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

const char* const kWrongWords[] = {
    "TRAK",           "INDX",         "FIEL",     "AUDIX",    "MODE9/2352", "FLAGS", "PREGAP",   "TRACK",   "INDEX",
    "POSTGAP",        "CD_DA",        "DATAFILE", "#",        "\"",         "FILE",  "ZERO",     "SILENCE", "START",
    "COPY",           "REM",          "SWAP",     "#4",       "CD_TEXT {",  "}",     "MOTOROLA", "AIFF",    "MODE2",
    "REM SESSION 02", "REM LEAD-OUT", "file",     "index 00", "CDG"};
const char* const kTimes[] = {"99999:59:74", "-01:00:00", "00:00:-5", "4294967296:00:00", "00:99:99",
                              "00:00",       "1:2:3:4",   "",         "00:00:75",         "2147483647:00:00",
                              "00:01:00",    "80:00:00",  "#-1",      "#99999999999999"};
const char* const kNames[] = {"\"missing.bin\"",
                              "\"\"",
                              "\"/\"",
                              "\"..\"",
                              "\"disc.cue\"",
                              "\"/dev/zero\"",
                              "\"/dev/null\"",
                              "\"disc.bin",
                              "\""
                              "\x01\x02"
                              "\""};

std::string pick(std::mt19937& random, const char* const* words, std::size_t count) {
    return words[random() % count];
}

// Replaces one blank-separated word of a line.
std::string replace_word(std::mt19937& random, const std::string& line, const std::string& word) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    if (words.empty()) {
        return word;
    }
    words[random() % words.size()] = word;
    std::string joined = "  ";
    for (const std::string& w : words) {
        joined += w + " ";
    }
    return joined;
}

// Every row of a listing has a start and a length of at least 0 and 1.
bool listing_is_sound(const std::string& out) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 45 || line[0] < '0' || line[0] > '9') {
            continue;
        }
        std::istringstream words(line);
        std::string number, type, copy;
        long start = -1;
        long sectors = -1;
        if (!(words >> number >> type >> copy >> start >> sectors) || start < 0 || sectors < 1) {
            return false;
        }
    }
    return true;
}

std::string damage(std::mt19937& random, const std::string& text) {
    std::vector<std::string> lines = lines_of(text);
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !lines.empty(); ++e) {
        const std::size_t at = random() % lines.size();
        switch (random() % 8) {
        case 0:
            lines.erase(lines.begin() + static_cast<long>(at));
            break;
        case 1:
            lines[at] = lines[at].substr(0, random() % (lines[at].size() + 1));
            break;
        case 2:
            lines[at] = replace_word(random, lines[at], pick(random, kWrongWords, std::size(kWrongWords)));
            break;
        case 3:
            lines[at] = replace_word(random, lines[at], pick(random, kTimes, std::size(kTimes)));
            break;
        case 4:
            lines[at] = replace_word(random, lines[at], pick(random, kNames, std::size(kNames)));
            break;
        case 5:
            lines.insert(lines.begin() + static_cast<long>(at), lines[at]);
            break;
        case 6:
            for (int i = 0; i < 4; ++i) {
                lines[at].insert(random() % (lines[at].size() + 1), 1, static_cast<char>(random() % 256));
            }
            break;
        default:
            lines.insert(lines.begin() + static_cast<long>(at), "  " +
                                                                    pick(random, kWrongWords, std::size(kWrongWords)) +
                                                                    " " + pick(random, kTimes, std::size(kTimes)));
            break;
        }
    }
    std::string damaged;
    for (const std::string& line : lines) {
        damaged += line + "\n";
    }
    return damaged;
}

TEST(MalformedSheets, EndWithTheProgramsOwnMessageAndStatus) {
    const std::string directory = make_temp_directory();
    make_disc(directory, "disc", {"audio:300:dcp", "audio:200", "mode1:100"}, {"--index0", "20", "--pregap", "10"});
    make_disc(directory, "toc", {"audio:300:dcp", "audio:200", "mode1:100"}, {"--toc"});
    const std::string bases[] = {read_file(directory + "/disc.cue"), read_file(directory + "/toc.toc")};
    std::mt19937 random(1224);
    for (int run = 0; run < 400; ++run) {
        const bool toc = run % 2 == 1;
        const std::string name = toc ? "damaged.toc" : "damaged.cue";
        const std::string text = damage(random, bases[toc ? 1 : 0]);
        std::ofstream(directory + "/" + name, std::ios::binary) << text;
        // A sheet may describe a long disc of silence: copies stop at 20 MB.
        const ChildResult result =
            run_korvex_program({name, "t", "g", std::to_string(1 + run % 3)}, directory, RunLimits{60, 20 << 20});
        EXPECT_EQ(result.out.compare(0, kBanner.size(), kBanner), 0) << text;
        EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1 || result.exit_code == 3)
            << "status " << result.exit_code << ", signal " << result.signal << " for\n"
            << text;
        EXPECT_EQ(result.err, "") << text;
        EXPECT_TRUE(listing_is_sound(result.out)) << result.out << "for\n" << text;
        std::remove((directory + "/Track1.Wav").c_str());
        std::remove((directory + "/Track2.Wav").c_str());
        std::remove((directory + "/Track3.Wav").c_str());
    }
}

} // namespace
