// The one shape of CD audio, for every format's header alike.
#include "platform/posix/audio_file/audio_file_parts.h"

std::string refusal_of_shape(unsigned channels, unsigned bits, unsigned rate) {
    if (channels != 2) {
        return channels == 1 ? "is mono, a CD holds 2 channels"
                             : "has " + std::to_string(channels) + " channels, a CD holds 2";
    }
    if (bits != 16) {
        return "is " + std::to_string(bits) + "-bit, a CD holds 16";
    }
    if (rate != 44100) {
        return "is " + std::to_string(rate) + " Hz, a CD holds 44100";
    }
    return "";
}
