#include "tests/disc_images.h"

#include <gtest/gtest.h>

#include <cstring>

std::string make_disc(const std::string& directory, const std::string& base, const std::vector<std::string>& tracks,
                      const std::vector<std::string>& options) {
    std::vector<std::string> argv = command(MAKE_DISC_BINARY, options);
    argv.push_back(directory + "/" + base);
    argv.insert(argv.end(), tracks.begin(), tracks.end());
    const ChildResult made = run_program(argv, directory);
    EXPECT_EQ(made.exit_code, 0) << made.err;
    std::string extension = ".cue";
    for (const std::string& option : options) {
        extension = option == "--toc" ? ".toc" : option == "--nrg" ? ".nrg" : option == "--ccd" ? ".ccd" : extension;
    }
    return directory + "/" + base + extension;
}

std::vector<std::string> korvex_command(const std::vector<std::string>& arguments) {
    return command(KORVEX_BINARY, arguments);
}

ChildResult run_korvex_program(const std::vector<std::string>& arguments, const std::string& directory,
                               const RunLimits& limits) {
    return run_program(korvex_command(arguments), directory, limits);
}

void expect_refused_sheets(const std::string& directory, const std::string& name,
                           const std::vector<RefusedSheet>& cases) {
    for (const RefusedSheet& c : cases) {
        write_file(directory + "/" + name, c.text);
        const ChildResult result = run_korvex_program({name, "t"}, directory);
        EXPECT_EQ(result.out, kBanner + c.first_line + c.reason + "\n") << c.text;
        EXPECT_EQ(result.err, "") << c.text;
        EXPECT_EQ(result.exit_code, 3) << c.text;
    }
}

std::string copied_track(const std::string& directory, const std::string& image, int track) {
    const std::string wav = directory + "/Track" + std::to_string(track) + ".Wav";
    std::remove(wav.c_str());
    const ChildResult copied = run_korvex_program({image, "g", std::to_string(track)}, directory);
    const std::string file = copied.exit_code == 0 ? read_file(wav) : "";
    return file.size() < 44 ? "" : file.substr(44);
}
