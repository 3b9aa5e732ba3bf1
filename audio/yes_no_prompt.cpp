#include "audio/audio.h"
#include "platform/platform.h"

#include <cstdio>

int ask_yes_no(int default_answer, bool echo) {
    static const char* const answers[] = {"No", "Yes"};
    for (;;) {
        const int key = read_key();
        int answer = 0;
        if (key == KEY_ENTER) {
            answer = default_answer != 0 ? 1 : 0;
        } else if (key == 'Y' || key == 'y') {
            answer = 1;
        } else if (key == 'N' || key == 'n') {
            answer = 0;
        } else {
            continue; // Esc, the 0 of a key without a character, any other key
        }
        if (echo) {
            std::printf("%s", answers[answer]);
        }
        return answer;
    }
}
