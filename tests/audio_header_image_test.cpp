// WAVE, AIFF and AIFF-C files of the shapes writers make, written by sox and
// where sox writes no such file, edited from its output: each copied by the
// real program through a sheet, byte for byte against sox's own decode.
#include "platform/big_endian.h"
#include "platform/little_endian.h"
#include "tests/disc_images.h"

#include <gtest/gtest.h>

#include "tests/posix/child_process.h"
#include "tests/posix/system.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

constexpr const char* kSox = "/usr/bin/sox";
// Two sectors and 100 samples: the last sector is completed with silence.
constexpr std::size_t kSamples = 2 * 588 + 100;
constexpr std::size_t kCopyBytes = 3 * 2352;

std::uint8_t* bytes_at(std::string& content, std::size_t at) {
    return reinterpret_cast<std::uint8_t*>(content.data() + at);
}

// The bytes of the chunk at `at` of a RIFF (little-endian sizes) or FORM
// (big-endian) file, with its header and pad byte.
std::size_t chunk_length(std::string& content, std::size_t at, bool big_endian) {
    const std::uint32_t size = big_endian ? load_be32(bytes_at(content, at + 4)) : load_le32(bytes_at(content, at + 4));
    return 8 + std::size_t{size} + (size & 1);
}

// Where the chunk `id` begins, or npos.
std::size_t chunk_at(std::string& content, const char* id, bool big_endian) {
    std::size_t at = 12;
    while (at + 8 <= content.size()) {
        if (content.compare(at, 4, id) == 0) {
            return at;
        }
        at += chunk_length(content, at, big_endian);
    }
    ADD_FAILURE() << "no chunk " << id;
    return std::string::npos;
}

// Adds `bytes` to the size field at `at`.
void grow_size(std::string& content, std::size_t at, std::uint32_t bytes, bool big_endian) {
    if (big_endian) {
        store_be32(bytes_at(content, at), load_be32(bytes_at(content, at)) + bytes);
    } else {
        store_le32(bytes_at(content, at), load_le32(bytes_at(content, at)) + bytes);
    }
}

// `chunk` put at `at`, the RIFF or FORM size grown by it.
std::string with_chunk(std::string content, std::size_t at, const std::string& chunk, bool big_endian) {
    content.insert(at, chunk);
    grow_size(content, 4, static_cast<std::uint32_t>(chunk.size()), big_endian);
    return content;
}

// sox's file, two channels of different noise, 16-bit at 44100 Hz (the
// options before -n make the noise at that rate, not resampled to it).
std::string sox_file(const std::string& directory, const std::string& name, std::size_t samples = kSamples) {
    const ChildResult made =
        run_program({kSox, "-R", "-r", "44100", "-c", "2", "-n", "-b", "16", "-e", "signed-integer", name, "synth",
                     std::to_string(samples) + "s", "whitenoise", "pinknoise"},
                    directory);
    EXPECT_EQ(made.exit_code, 0) << made.err;
    return read_file(directory + "/" + name);
}

// sox's decode of the file: 16-bit signed little-endian samples.
std::string sox_samples(const std::string& path) {
    const std::string out = path + ".raw";
    const ChildResult decoded = run_program({kSox, path, "-t", "raw", "-e", "signed", "-b", "16", "-L", out}, "/");
    EXPECT_EQ(decoded.exit_code, 0) << decoded.err;
    return read_file(out);
}

// AIFF-C "sowt": the samples little-endian, the compression type saying so.
std::string as_sowt(std::string aifc) {
    const std::size_t comm = chunk_at(aifc, "COMM", true);
    EXPECT_EQ(aifc.compare(comm + 8 + 18, 4, "NONE"), 0);
    aifc.replace(comm + 8 + 18, 4, "sowt");
    const std::size_t ssnd = chunk_at(aifc, "SSND", true);
    for (std::size_t i = ssnd + 16; i + 1 < aifc.size(); i += 2) {
        std::swap(aifc[i], aifc[i + 1]);
    }
    return aifc;
}

// Chunks of odd size, each with its pad byte, before COMM and before SSND.
std::string with_odd_chunks_before(std::string aiff) {
    const std::string chunk("ANNO\0\0\0\x05hello\0", 14);
    aiff = with_chunk(aiff, chunk_at(aiff, "SSND", true), chunk, true);
    return with_chunk(aiff, chunk_at(aiff, "COMM", true), chunk, true);
}

// A chunk of odd size (3, and its pad byte) after the samples.
std::string with_chunk_after_ssnd(std::string aiff) {
    return with_chunk(aiff, aiff.size(), std::string("APPL\0\0\0\x03xyz\0", 12), true);
}

// The samples 6 bytes into the SSND chunk's data, as its offset says.
std::string with_ssnd_offset(std::string aiff) {
    const std::size_t ssnd = chunk_at(aiff, "SSND", true);
    aiff.insert(ssnd + 16, "junk!!");
    store_be32(bytes_at(aiff, ssnd + 8), 6);
    grow_size(aiff, ssnd + 4, 6, true);
    grow_size(aiff, 4, 6, true);
    return aiff;
}

// Chunks of odd size, each with its pad byte, between "fmt " and "data".
std::string with_odd_chunks(std::string wave) {
    const std::size_t data = chunk_at(wave, "data", false);
    return with_chunk(wave, data, std::string("LIST\x05\0\0\0INFOx\0junk\x01\0\0\0z\0", 24), false);
}

// A tagger's chunk after the samples, which the data chunk's size leaves out.
std::string with_chunk_after_data(std::string wave) {
    return with_chunk(wave, wave.size(), std::string("LIST\x0C\0\0\0INFOISFT\0\0\0\0", 20), false);
}

// The "fmt " chunk as WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
std::string as_extensible(std::string wave) {
    const std::size_t format = chunk_at(wave, "fmt ", false);
    EXPECT_EQ(load_le32(bytes_at(wave, format + 4)), 16u);
    std::string extensible = wave.substr(format, 24);
    store_le32(bytes_at(extensible, 4), 40);
    store_le16(bytes_at(extensible, 8), 0xFFFE);
    // 22 bytes of extension: 16 valid bits, front left and right, the PCM GUID.
    extensible += std::string("\x16\0\x10\0\x03\0\0\0", 8);
    extensible += std::string("\x01\0\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 16);
    wave.replace(format, 24, extensible);
    grow_size(wave, 4, 24, false);
    return wave;
}

struct HeaderCase {
    const char* what;
    const char* made_as; // the name sox writes, whose extension picks the format
    std::string (*edit)(std::string);
    const char* sheet_type;
};

std::string as_made(std::string content) {
    return content;
}

TEST(AudioHeaderImages, CopiesTheSamplesSoxDecodes) {
    if (!tool_installed(kSox)) {
        GTEST_SKIP() << "sox (Debian sox) is not installed; scripts/install-deps installs it";
    }
    const HeaderCase cases[] = {
        {"AIFF, a COMT chunk before COMM", "made.aiff", as_made, "AIFF"},
        {"AIFF-C NONE", "made.aifc", as_made, "AIFF"},
        {"AIFF-C sowt", "made.aifc", as_sowt, "AIFF"},
        {"AIFF, a chunk after SSND", "made.aiff", with_chunk_after_ssnd, "AIFF"},
        {"AIFF, odd chunks before COMM and SSND", "made.aiff", with_odd_chunks_before, "AIFF"},
        {"AIFF-C NONE, odd chunks before COMM and SSND", "made.aifc", with_odd_chunks_before, "AIFF"},
        {"AIFF, SSND offset 6", "made.aiff", with_ssnd_offset, "AIFF"},
        {"WAVE", "made.wav", as_made, "WAVE"},
        {"WAVE, odd chunks before data", "made.wav", with_odd_chunks, "WAVE"},
        {"WAVE, a chunk after data", "made.wav", with_chunk_after_data, "WAVE"},
        {"WAVE_FORMAT_EXTENSIBLE", "made.wav", as_extensible, "WAVE"},
    };
    const std::string directory = make_temp_directory();
    for (const HeaderCase& c : cases) {
        const std::string made = c.edit(sox_file(directory, c.made_as));
        const std::string name = std::string("x") + std::strrchr(c.made_as, '.');
        write_file(directory + "/" + name, made);
        const std::string reference = sox_samples(directory + "/" + name);
        ASSERT_EQ(reference.size(), kSamples * 4) << c.what;
        write_file(directory + "/x.cue",
                   "FILE \"" + name + "\" " + c.sheet_type + "\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        const ChildResult copied = run_korvex_program({"x.cue", "g", "1"}, directory);
        ASSERT_EQ(copied.exit_code, 0) << c.what << "\n" << copied.out;
        const std::string copy = read_file(directory + "/Track1.Wav");
        EXPECT_EQ(copy.size(), 44 + kCopyBytes) << c.what;
        EXPECT_TRUE(copy.substr(44) == reference + std::string(kCopyBytes - reference.size(), '\0')) << c.what;
        std::remove((directory + "/Track1.Wav").c_str());
    }
}

// A file cut short, its header still claiming all the samples sox wrote:
// the samples that are there are listed and copied, the last sector
// completed with silence. sox writes 10 sectors (5880 samples), the file is
// cut after kSamples of them (2 sectors and 100 samples): 3 sectors.
TEST(AudioHeaderImages, AFileCutShortOfWhatItsHeaderClaimsGivesTheSamplesItHolds) {
    if (!tool_installed(kSox)) {
        GTEST_SKIP() << "sox (Debian sox) is not installed; scripts/install-deps installs it";
    }
    const struct {
        const char* what;
        const char* made_as;
        std::string (*edit)(std::string);
        const char* samples_chunk;
        std::size_t samples_at; // past the chunk's start: its header, and SSND's offset and block size
        const char* sheet_type;
    } cases[] = {
        {"WAVE", "made.wav", as_made, "data", 8, "WAVE"},
        {"AIFF", "made.aiff", as_made, "SSND", 16, "AIFF"},
        {"AIFF-C NONE", "made.aifc", as_made, "SSND", 16, "AIFF"},
        {"AIFF-C sowt", "made.aifc", as_sowt, "SSND", 16, "AIFF"},
    };
    const std::string directory = make_temp_directory();
    for (const auto& c : cases) {
        std::string whole = c.edit(sox_file(directory, c.made_as, 10 * 588));
        const std::string name = std::string("x") + std::strrchr(c.made_as, '.');
        write_file(directory + "/" + name, whole);
        const std::string reference = sox_samples(directory + "/" + name).substr(0, kSamples * 4);
        ASSERT_EQ(reference.size(), kSamples * 4) << c.what;
        const bool big_endian = std::strcmp(c.sheet_type, "AIFF") == 0;
        write_file(directory + "/" + name,
                   whole.substr(0, chunk_at(whole, c.samples_chunk, big_endian) + c.samples_at + kSamples * 4));
        write_file(directory + "/x.cue",
                   "FILE \"" + name + "\" " + c.sheet_type + "\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        const ChildResult listed = run_korvex_program({"x.cue", "t"}, directory);
        EXPECT_EQ(listed.out, kBanner + listing_of({"01     CDDA  NO       0        3        00:00"})) << c.what;
        const ChildResult copied = run_korvex_program({"x.cue", "g", "1"}, directory);
        ASSERT_EQ(copied.exit_code, 0) << c.what << "\n" << copied.out;
        const std::string copy = read_file(directory + "/Track1.Wav");
        EXPECT_EQ(copy.size(), 44 + kCopyBytes) << c.what;
        EXPECT_TRUE(copy.substr(44) == reference + std::string(kCopyBytes - reference.size(), '\0')) << c.what;
        std::remove((directory + "/Track1.Wav").c_str());
    }
}

// The sample rate as AIFF's 80-bit float: other rates refused with the rate.
TEST(AudioHeaderImages, RefusesAnAiffOfAnotherRateWithTheRate) {
    if (!tool_installed(kSox)) {
        GTEST_SKIP() << "sox (Debian sox) is not installed; scripts/install-deps installs it";
    }
    const std::string directory = make_temp_directory();
    for (const char* rate : {"8000", "22050", "44101", "48000", "96000", "192000"}) {
        for (const char* name : {"x.aiff", "x.aifc"}) {
            const ChildResult made = run_program(
                {kSox, "-r", rate, "-c", "2", "-n", "-b", "16", "-e", "signed-integer", name, "synth", "10s", "sine"},
                directory);
            ASSERT_EQ(made.exit_code, 0) << made.err;
            write_file(directory + "/x.cue",
                       std::string("FILE \"") + name + "\" AIFF\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
            const ChildResult listed = run_korvex_program({"x.cue", "t"}, directory);
            EXPECT_EQ(listed.out, kBanner + "error 11 opening drive x.cue\nx.cue:1: \"" + name + "\" is " + rate +
                                      " Hz, a CD holds 44100\n");
        }
    }
}

// AIFF-C of another compression type than NONE and sowt, which sox writes
// none of: its type made so from sox's NONE.
TEST(AudioHeaderImages, RefusesAnAiffcOfCompressedAudio) {
    if (!tool_installed(kSox)) {
        GTEST_SKIP() << "sox (Debian sox) is not installed; scripts/install-deps installs it";
    }
    const std::string directory = make_temp_directory();
    std::string aifc = sox_file(directory, "made.aifc");
    const std::size_t comm = chunk_at(aifc, "COMM", true);
    for (const char* type : {"ulaw", "ima4", "fl32", "none"}) {
        aifc.replace(comm + 8 + 18, 4, type);
        write_file(directory + "/x.aifc", aifc);
        write_file(directory + "/x.cue", "FILE \"x.aifc\" AIFF\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        const ChildResult listed = run_korvex_program({"x.cue", "t"}, directory);
        EXPECT_EQ(listed.out, kBanner + "error 11 opening drive x.cue\nx.cue:1: \"x.aifc\" is an AIFF-C file of "
                                        "compressed audio\n")
            << type;
    }
}

// The samples' chunk before the format's: sox's chunks in another order.
std::string with_samples_first(std::string content, const char* format, const char* samples, bool big_endian) {
    const std::size_t at = chunk_at(content, format, big_endian);
    const std::string chunk = content.substr(at, chunk_length(content, at, big_endian));
    content.erase(at, chunk.size());
    const std::size_t samples_at = chunk_at(content, samples, big_endian);
    content.insert(samples_at + chunk_length(content, samples_at, big_endian), chunk);
    return content;
}

TEST(AudioHeaderImages, RefusesWhatGivesNoSamplesOrOtherAudioWithTheReason) {
    if (!tool_installed(kSox)) {
        GTEST_SKIP() << "sox (Debian sox) is not installed; scripts/install-deps installs it";
    }
    const std::string directory = make_temp_directory();
    const std::string wave = sox_file(directory, "made.wav");
    const std::string aiff = sox_file(directory, "made.aiff");
    const struct {
        std::string content;
        const char* reason;
    } cases[] = {
        {with_samples_first(wave, "fmt ", "data", false), "is a WAVE file with no format before its data"},
        {with_samples_first(aiff, "COMM", "SSND", true), "is an AIFF file with no format before its data"},
        {wave.substr(0, 36), "is a WAVE file without audio data"},
        {std::string("OggS\0\x02", 6) + std::string(200, '\0'), "is Ogg audio, which korvex does not read"},
        {std::string("MAC \x96\x0F", 6) + std::string(200, '\0'), "is Monkey's Audio, which korvex does not read"},
    };
    for (const auto& c : cases) {
        write_file(directory + "/x.wav", c.content);
        write_file(directory + "/x.cue", "FILE \"x.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        const ChildResult listed = run_korvex_program({"x.cue", "t"}, directory);
        EXPECT_EQ(listed.out, kBanner + "error 11 opening drive x.cue\nx.cue:1: \"x.wav\" " + c.reason + "\n");
    }
}

} // namespace
