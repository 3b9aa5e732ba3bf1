#include "audio/audio.h"
#include "platform/platform.h"

#include <cstdio>

int ask_yes_no() {
    static const char* const answers[] = {"No", "Yes"};
    for (;;) {
        const int key = read_key();
        int answer = 0;
        if (key == 'Y' || key == 'y') {
            answer = 1;
        } else if (key == 'N' || key == 'n' || key == KEY_ENTER) {
            answer = 0; // Enter gives the default, No
        } else {
            continue; // Esc, the 0 of a key without a character, any other key
        }
        std::printf("%s", answers[answer]);
        return answer;
    }
}

bool may_write(DriveHandle drive, const char* name) {
    if (is_image_file(drive, name)) {
        std::printf("Error: '%s' is a file of the disc image.\n", name);
        return false;
    }
    if (!path_exists(name)) {
        return true;
    }
    std::printf("File '%s' already exist, Overwrite? (y/N) ", name);
    if (ask_yes_no() == 0) {
        std::printf("\n");
        return false;
    }
    std::printf("\n\n");
    return true;
}
