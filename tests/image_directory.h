// A test's own folder for the images it makes, with korvex run in it.
#pragma once

#include "tests/disc_images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ImageDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
    }

    ChildResult run(const std::vector<std::string>& arguments) {
        return run_korvex_program(arguments, directory);
    }

    // What the copy of track `t` of `image` holds after the WAV header; ""
    // when the copy failed.
    std::string copy(const std::string& image, int t) {
        return copied_track(directory, image, t);
    }

    std::string directory;
};
