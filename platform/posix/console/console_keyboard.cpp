// The console keyboard on a terminal. Keys arrive as bytes; cursor and
// function keys as sequences that begin with 27 (Esc) and then '[' or 'O',
// which are turned into the two codes of a key without a character (0, then
// its scan code) or dropped. Any other 27 is the Esc key, whatever follows it.
#include "platform/posix/console/console.h"
#include "platform/posix/console/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A sequence's bytes come together; an Esc with nothing behind it within
// this time is the Esc key.
constexpr int kSequenceWaitMs = 40;

std::uint8_t bytes[64];
int byte_count = 0;
int codes[32];
int code_count = 0;

// Reads what the terminal has within `timeout_ms` (-1: wait for it); false
// when nothing came, at the end of input or on an error. A wait that a
// signal interrupts (a stop and a continue, say) goes on waiting.
bool take_bytes(int timeout_ms) {
    const int fd = terminal_fd();
    if (fd < 0 || byte_count == static_cast<int>(sizeof bytes)) {
        return false;
    }
    pollfd ready = {fd, POLLIN, 0};
    int polled = 0;
    while ((polled = poll(&ready, 1, timeout_ms)) < 0 && errno == EINTR && timeout_ms < 0) {
    }
    if (polled <= 0 || (ready.revents & POLLIN) == 0) {
        return false;
    }
    ssize_t n = 0;
    while ((n = read(fd, bytes + byte_count, sizeof bytes - static_cast<std::size_t>(byte_count))) < 0 &&
           errno == EINTR) {
    }
    if (n <= 0) {
        return false;
    }
    byte_count += static_cast<int>(n);
    return true;
}

void drop_bytes(int n) {
    std::memmove(bytes, bytes + n, static_cast<std::size_t>(byte_count - n));
    byte_count -= n;
}

// Waits briefly for byte `index` of a sequence; false if it does not come.
bool have_byte(int index) {
    while (byte_count <= index) {
        if (!take_bytes(kSequenceWaitMs)) {
            return false;
        }
    }
    return true;
}

// Cursor and function keys: the final byte of their sequence, with the
// number before it for those that end in '~', and the key's scan code.
struct KeySequence {
    std::uint8_t final_byte;
    int parameter;
    int scan_code;
};

constexpr KeySequence kKeySequences[] = {
    {'A', 0, 72},  {'B', 0, 80},  {'C', 0, 77},   {'D', 0, 75},   // up, down, right, left
    {'H', 0, 71},  {'F', 0, 79},                                  // home, end
    {'P', 0, 59},  {'Q', 0, 60},  {'R', 0, 61},   {'S', 0, 62},   // F1 to F4
    {'~', 1, 71},  {'~', 7, 71},  {'~', 4, 79},   {'~', 8, 79},   // home, end
    {'~', 2, 82},  {'~', 3, 83},  {'~', 5, 73},   {'~', 6, 81},   // insert, delete, page up, page down
    {'~', 11, 59}, {'~', 12, 60}, {'~', 13, 61},  {'~', 14, 62},  // F1 to F4
    {'~', 15, 63}, {'~', 17, 64}, {'~', 18, 65},  {'~', 19, 66},  // F5 to F8
    {'~', 20, 67}, {'~', 21, 68}, {'~', 23, 133}, {'~', 24, 134}, // F9 to F12
};

// A number longer than any key's stops growing at one no key has.
constexpr int kNoKeyParameter = 1000;

int next_parameter(int parameter, int digit) {
    const int next = parameter * 10 + digit;
    return next < kNoKeyParameter ? next : kNoKeyParameter;
}

// The scan code of a sequence, or -1 for one that is not a key we know.
int scan_code_of(std::uint8_t final_byte, int parameter) {
    for (const KeySequence& key : kKeySequences) {
        if (key.final_byte == final_byte && (final_byte != '~' || key.parameter == parameter)) {
            return key.scan_code;
        }
    }
    return -1;
}

// Whether the byte after a 27 begins a cursor or function key: CSI or SS3.
bool begins_sequence(std::uint8_t b) {
    return b == '[' || b == 'O';
}

// Decodes the sequence at the head of the bytes that begins with 27 and '['
// or 'O'; gives the scan code, or -1 for a sequence that is dropped, and how
// long it was.
int decode_sequence(int& length) {
    length = 2;
    if (bytes[1] == 'O') { // SS3: F1 to F4, and cursor keys in application mode
        if (!have_byte(2)) {
            return -1;
        }
        length = 3;
        return scan_code_of(bytes[2], 0);
    }
    // CSI: the key's number, then perhaps `;` and a modifier (Shift, Alt,
    // Ctrl), as in ESC [ 3 ; 5 ~ or ESC [ 1 ; 5 C. A modifier leaves the key
    // what it is, so only the number before the first `;` is kept.
    int parameter = 0;
    bool in_key_number = true;
    for (int i = 2; have_byte(i); ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= 0x40 && b <= 0x7E) {
            length = i + 1;
            return scan_code_of(b, parameter);
        }
        if (b == ';') {
            in_key_number = false;
        } else if (in_key_number && b >= '0' && b <= '9') {
            parameter = next_parameter(parameter, b - '0');
        }
        length = i + 1;
    }
    return -1; // cut off: dropped with what came of it
}

void push_code(int code) {
    codes[code_count++] = code;
}

// Turns waiting bytes into key codes while there is room for them.
void decode_bytes() {
    while (byte_count > 0 && code_count + 2 <= static_cast<int>(sizeof codes / sizeof codes[0])) {
        const std::uint8_t b = bytes[0];
        if (b != KEY_ESC) {
            push_code(b == '\n' ? KEY_ENTER : b); // Enter, where the terminal turns it into a line feed
            drop_bytes(1);
            continue;
        }
        // Esc pressed twice, or Esc and then a key, comes in one read: only
        // a sequence's own second byte makes 27 anything but the Esc key.
        // A terminal's Alt with a key (27, then the key) stops a copy too.
        if (!have_byte(1) || !begins_sequence(bytes[1])) {
            push_code(KEY_ESC);
            drop_bytes(1);
            continue;
        }
        int length = 0;
        const int scan_code = decode_sequence(length);
        if (scan_code >= 0) {
            push_code(0);
            push_code(scan_code);
        }
        drop_bytes(length < byte_count ? length : byte_count);
    }
}

int pop_code() {
    const int code = codes[0];
    std::memmove(codes, codes + 1, sizeof codes[0] * static_cast<std::size_t>(code_count - 1));
    --code_count;
    return code;
}

} // namespace

bool key_waiting() {
    if (code_count > 0) {
        return true;
    }
    // A copy running in the background never reads the terminal, which would stop it.
    if (!enter_key_mode() || !terminal_in_foreground()) {
        return false;
    }
    take_bytes(0);
    decode_bytes();
    return code_count > 0;
}

int read_key() {
    // Redirected output is buffered: what asks for the key (a question into
    // `| tee log`) must be out before the wait.
    std::fflush(stdout);
    // Without a terminal, or at its end, no key will come: Enter takes the
    // default answer instead of waiting for ever.
    if (!enter_key_mode()) {
        return KEY_ENTER;
    }
    while (code_count == 0) {
        if (byte_count == 0 && !take_bytes(-1)) {
            return KEY_ENTER;
        }
        decode_bytes();
    }
    return pop_code();
}
