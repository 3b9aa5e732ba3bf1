#include "audio/audio.h"
#include "tests/fake/fake_platform.h"
#include "tests/posix/child_process.h"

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

// Writes a whole file in pieces of `piece` bytes; false at the first failure.
bool write_whole_file(const std::string& path, const std::vector<unsigned char>& data, std::uint32_t piece,
                      bool buffer_granted = true) {
    WaveHeader header;
    prepare_wave_header(header);
    WaveFile file;
    if (!open_wave_file(path.c_str(), file)) {
        return false;
    }
    EXPECT_EQ(set_write_buffer(file), buffer_granted);
    EXPECT_TRUE(reserve_wave_header(file));
    for (std::size_t at = 0; at < data.size(); at += piece) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(piece, data.size() - at));
        if (!write_wave_data(file, header, data.data() + at, n)) {
            return false;
        }
    }
    return finish_wave_file(file, header);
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
    const std::vector<unsigned char> data = data_of(3 * 2352);
    ASSERT_TRUE(write_whole_file(path, data, 2352));
    const std::string file = read_file(path);
    ASSERT_EQ(file.size(), 44u + 3 * 2352);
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
    const Case cases[] = {{0, 63504}, {4500 * 2352, 63504}, {10 * 2352 + 100, 2352}};
    for (const Case& c : cases) {
        const std::string path = directory + "/out.wav";
        const std::vector<unsigned char> data = data_of(c.bytes);
        ASSERT_TRUE(write_whole_file(path, data, c.piece));
        const std::string file = read_file(path);
        ASSERT_EQ(file.size(), 44u + c.bytes);
        WaveHeader header;
        std::memcpy(&header, file.data(), sizeof header);
        EXPECT_EQ(load_le32(header.data_size), c.bytes);
        EXPECT_EQ(load_le32(header.riff_size), c.bytes + 36);
        EXPECT_EQ(hex(file.substr(28, 6)), "10 B1 02 00 04 00") << "byte rate and block align whatever the data";
        EXPECT_TRUE(file.substr(44) == std::string(data.begin(), data.end()));
    }
}

TEST(WaveFile, WithTheBufferRefusedWritesTheSameFile) {
    const std::string directory = make_temp_directory();
    const std::vector<unsigned char> data = data_of(40 * 2352 + 17);
    ASSERT_TRUE(write_whole_file(directory + "/buffered.wav", data, 27 * 2352));
    fake_drive.refused_allocation = kWriteBufferBytes;
    ASSERT_TRUE(write_whole_file(directory + "/unbuffered.wav", data, 27 * 2352, false));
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
        if (!drop_root()) {
            return 2;
        }
        WaveFile other;
        return open_wave_file(read_only.c_str(), other) ? 1 : 0;
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_file(read_only), "keep me");
}

// In a child whose files may not grow past `limit` bytes.
int with_file_size_limit(long long limit, const std::function<bool()>& body) {
    limit_file_size(limit);
    return body() ? 1 : 0;
}

TEST(WaveFile, ReportsAFailingDataWrite) {
    const std::string path = make_temp_directory() + "/full.wav";
    const ChildResult result = run_in_child([&] {
        return with_file_size_limit(200000, [&] { return write_whole_file(path, data_of(300 * 2352), 27 * 2352); });
    });
    EXPECT_EQ(result.exit_code, 0) << "the copy must fail";
}

TEST(WaveFile, ReportsAFailingFinalWriteOut) {
    const std::string path = make_temp_directory() + "/full.wav";
    const ChildResult result = run_in_child([&] {
        return with_file_size_limit(1000, [&] {
            WaveHeader header;
            prepare_wave_header(header);
            WaveFile file;
            const std::vector<unsigned char> data = data_of(20000);
            // The data fits in the write buffer, so only the write-out at the end meets the limit.
            if (!open_wave_file(path.c_str(), file) || !set_write_buffer(file) || !reserve_wave_header(file) ||
                !write_wave_data(file, header, data.data(), 20000)) {
                std::_Exit(3);
            }
            return finish_wave_file(file, header);
        });
    });
    EXPECT_EQ(result.exit_code, 0) << "the finish must fail";
}

TEST(WaveFile, ReadsBackInSox) {
    if (!tool_installed("/usr/bin/sox")) {
        GTEST_SKIP() << "sox (Debian sox) is not installed; scripts/install-deps installs it";
    }
    const std::string path = make_temp_directory() + "/Track5.Wav";
    ASSERT_TRUE(write_whole_file(path, data_of(4500 * 2352), 27 * 2352));
    const ChildResult info = run_program({"/usr/bin/sox", "--i", path}, "/");
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Channels\s*: 2\n)"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Sample Rate\s*: 44100\n)"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Precision\s*: 16-bit\n)"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Duration\s*: 00:01:00.00 = 2646000 samples)"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Sample Encoding: 16-bit Signed Integer PCM)"))) << info.out;
}

} // namespace
