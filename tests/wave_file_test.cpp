#include "audio/audio.h"
#include "platform/posix/ending_signals.h"
#include "tests/fake/fake_platform.h"
#include "tests/posix/child_process.h"
#include "tests/wave_check.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

std::vector<unsigned char> data_of(std::uint32_t bytes) {
    std::vector<unsigned char> data(bytes);
    for (std::uint32_t i = 0; i < bytes; ++i) {
        data[i] = static_cast<unsigned char>(i * 7 + i / 251);
    }
    return data;
}

// Writes a whole file in pieces of `piece` bytes and gives the steps that
// failed: "" when none did; "buffer" when the write buffer was refused (the
// file goes on unbuffered); "open", "reserve", "write" or "finish" for the
// failure that ended it.
std::string write_whole_file(const std::string& path, const std::vector<unsigned char>& data, std::uint32_t piece) {
    WaveHeader header;
    prepare_wave_header(header);
    WaveFile file;
    if (!open_wave_file(path.c_str(), file)) {
        return "open";
    }
    std::string failed = set_write_buffer(file) ? "" : "buffer ";
    if (!reserve_wave_header(file)) {
        return failed + "reserve";
    }
    for (std::size_t at = 0; at < data.size(); at += piece) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(piece, data.size() - at));
        if (!write_wave_data(file, header, data.data() + at, n)) {
            return failed + "write";
        }
    }
    if (!finish_wave_file(file, header)) {
        return failed + "finish";
    }
    return failed.empty() ? "" : failed.substr(0, failed.size() - 1);
}

std::string hex(const std::string& bytes) {
    std::string text;
    char digits[4];
    for (const char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(c));
        text += digits;
    }
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}

TEST(WaveHeader, IsPreparedWithTheFixedFieldsAndNoSizes) {
    WaveHeader header;
    std::memset(&header, 0xEE, sizeof header);
    prepare_wave_header(header);
    EXPECT_EQ(hex(std::string(reinterpret_cast<const char*>(&header), sizeof header)),
              "52 49 46 46 00 00 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 02 00 44 AC 00 00 "
              "10 B1 02 00 04 00 10 00 64 61 74 61 00 00 00 00");
}

TEST(WaveFile, ThreeSectorsGiveTheExampleHeader) {
    const std::string path = make_temp_directory() + "/Track1.Wav";
    const std::vector<unsigned char> data = data_of(3 * CDROM_RAW_SECTOR_BYTES);
    ASSERT_EQ(write_whole_file(path, data, CDROM_RAW_SECTOR_BYTES), "");
    const std::string file = read_file(path);
    ASSERT_EQ(file.size(), 44u + 3 * CDROM_RAW_SECTOR_BYTES);
    EXPECT_EQ(hex(file.substr(0, 44)), "52 49 46 46 B4 1B 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 02 00 "
                                       "44 AC 00 00 10 B1 02 00 04 00 10 00 64 61 74 61 90 1B 00 00");
    EXPECT_EQ(file.substr(44), std::string(data.begin(), data.end()));
}

TEST(WaveFile, SizesFollowTheDataWritten) {
    const std::string directory = make_temp_directory();
    struct Case {
        std::uint32_t bytes;
        std::uint32_t piece;
    };
    // No data; one minute in full reads; a last read shorter than the others.
    const Case cases[] = {{0, 27 * CDROM_RAW_SECTOR_BYTES},
                          {4500 * CDROM_RAW_SECTOR_BYTES, 27 * CDROM_RAW_SECTOR_BYTES},
                          {10 * CDROM_RAW_SECTOR_BYTES + 100, CDROM_RAW_SECTOR_BYTES}};
    for (const Case& c : cases) {
        const std::string path = directory + "/out.wav";
        const std::vector<unsigned char> data = data_of(c.bytes);
        ASSERT_EQ(write_whole_file(path, data, c.piece), "");
        EXPECT_EQ(wave_problem(read_file(path), std::string(data.begin(), data.end())), "") << c.bytes;
    }
}

TEST(WaveFile, WithTheBufferRefusedWritesTheSameFile) {
    const std::string directory = make_temp_directory();
    const std::vector<unsigned char> data = data_of(40 * CDROM_RAW_SECTOR_BYTES + 17);
    ASSERT_EQ(write_whole_file(directory + "/buffered.wav", data, 27 * CDROM_RAW_SECTOR_BYTES), "");
    fake_drive.refused_allocation = kWriteBufferBytes;
    ASSERT_EQ(write_whole_file(directory + "/unbuffered.wav", data, 27 * CDROM_RAW_SECTOR_BYTES), "buffer");
    fake_drive.refused_allocation = 0;
    EXPECT_TRUE(read_file(directory + "/buffered.wav") == read_file(directory + "/unbuffered.wav"));
}

TEST(WaveFile, OpeningReplacesAnExistingFileAtOnce) {
    const std::string path = make_temp_directory() + "/Track2.Wav";
    std::ofstream(path) << "old content";
    WaveFile file;
    ASSERT_TRUE(open_wave_file(path.c_str(), file));
    EXPECT_EQ(read_file(path), "") << "emptied at the open, before anything is written";
    WaveHeader header;
    prepare_wave_header(header);
    EXPECT_TRUE(finish_wave_file(file, header));
    EXPECT_EQ(read_file(path).size(), 44u);
}

// What a signal that ends the process does to the file being written (the
// handler's own call): while it is guarded, its header is put in place for
// the data that reached it; once finished, the descriptor may be another
// file's (here the next one opened), which a signal must leave alone.
TEST(WaveFile, ASignalFinishesTheGuardedFileAndNoneAfterIt) {
    const std::string directory = make_temp_directory();
    const std::vector<unsigned char> data = data_of(3 * CDROM_RAW_SECTOR_BYTES);
    WaveHeader header;
    prepare_wave_header(header);
    WaveFile file;
    ASSERT_TRUE(open_wave_file((directory + "/Track1.Wav").c_str(), file));
    ASSERT_TRUE(reserve_wave_header(file));
    guard_wave_file(file.stream, &header);
    ASSERT_TRUE(write_wave_data(file, header, data.data(), static_cast<std::uint32_t>(data.size())));
    ASSERT_EQ(std::fflush(file.stream), 0); // all of it in the file
    const int descriptor = fileno(file.stream);
    finish_guarded_wave_file();
    const std::string written(data.begin(), data.end());
    EXPECT_EQ(wave_problem(read_file(directory + "/Track1.Wav"), written), "");

    ASSERT_TRUE(finish_wave_file(file, header));
    std::FILE* next = open_output_file((directory + "/Disc.cue").c_str());
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(fileno(next), descriptor) << "the next file has another descriptor: the case is not made";
    ASSERT_GE(std::fputs("FILE \"Track1.Wav\" WAVE\r\n", next), 0);
    ASSERT_EQ(std::fflush(next), 0);
    finish_guarded_wave_file();
    std::fclose(next);
    EXPECT_EQ(read_file(directory + "/Disc.cue"), "FILE \"Track1.Wav\" WAVE\r\n");
    EXPECT_EQ(wave_problem(read_file(directory + "/Track1.Wav"), written), "");
}

TEST(WaveFile, CannotOpenADirectoryOrAReadOnlyFile) {
    const std::string directory = make_temp_directory();
    ASSERT_TRUE(std::filesystem::create_directory(directory + "/Track3.Wav"));
    WaveFile file;
    EXPECT_FALSE(open_wave_file((directory + "/Track3.Wav").c_str(), file));
    EXPECT_TRUE(std::filesystem::is_directory(directory + "/Track3.Wav"));

    const std::string read_only = directory + "/Track4.Wav";
    std::ofstream(read_only) << "keep me";
    std::filesystem::permissions(read_only, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
    std::filesystem::permissions(directory, std::filesystem::perms::all);
    // Root may write anything: try as an ordinary user.
    const ChildResult result = run_in_child([&] {
        WaveFile other;
        std::printf("%s", !drop_root()                               ? "still root"
                          : open_wave_file(read_only.c_str(), other) ? "opened"
                                                                     : "refused");
        return 0;
    });
    EXPECT_EQ(result.out, "refused");
    EXPECT_EQ(read_file(read_only), "keep me");
}

// Under a file-size limit, in a child that prints the steps that failed: the
// write that meets the limit fails, and so does the last write-out when only
// it does (the data fits in the write buffer).
TEST(WaveFile, ReportsTheWriteThatMeetsAFileSizeLimit) {
    struct Case {
        long long limit;
        std::uint32_t bytes;
        std::uint32_t piece;
        std::string failed;
    };
    const Case cases[] = {
        {200000, 300 * CDROM_RAW_SECTOR_BYTES, 27 * CDROM_RAW_SECTOR_BYTES, "write"},
        {1000, 20000, 20000, "finish"},
        {800000, 300 * CDROM_RAW_SECTOR_BYTES, 27 * CDROM_RAW_SECTOR_BYTES, ""}, // 44 + 705600 bytes fit
    };
    for (const Case& c : cases) {
        const std::string path = make_temp_directory() + "/full.wav";
        const ChildResult result = run_in_child([&] {
            limit_file_size(c.limit);
            std::printf("%s", write_whole_file(path, data_of(c.bytes), c.piece).c_str());
            return 0;
        });
        EXPECT_EQ(result.exit_code, 0) << c.limit;
        EXPECT_EQ(result.out, c.failed) << c.limit;
    }
}

TEST(WaveFile, ReadsBackInSox) {
    if (!tool_installed("/usr/bin/sox")) {
        GTEST_SKIP() << "sox (Debian sox) is not installed; scripts/install-deps installs it";
    }
    const std::string path = make_temp_directory() + "/Track5.Wav";
    ASSERT_EQ(write_whole_file(path, data_of(4500 * CDROM_RAW_SECTOR_BYTES), 27 * CDROM_RAW_SECTOR_BYTES), "");
    const ChildResult info = run_program({"/usr/bin/sox", "--i", path}, "/");
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Channels\s*: 2\n)"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Sample Rate\s*: 44100\n)"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Precision\s*: 16-bit\n)"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Duration\s*: 00:01:00.00 = 2646000 samples)"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Sample Encoding: 16-bit Signed Integer PCM)"))) << info.out;
}

} // namespace
