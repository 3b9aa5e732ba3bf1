#include "platform/posix/image/sheet/sheet_text.h"

#include "platform/big_endian.h"
#include "platform/little_endian.h"

#include <algorithm>
#include <cstdint>

namespace {

void append_utf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 after its byte-order mark; an unpaired surrogate becomes U+FFFD.
bool decode_utf16(const std::string& bytes, bool big_endian, std::string& text, SheetRefusal& refusal) {
    auto unit_at = [&](std::size_t i) {
        const auto* unit = reinterpret_cast<const std::uint8_t*>(bytes.data() + i);
        return std::uint32_t{big_endian ? load_be16(unit) : load_le16(unit)};
    };
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        std::uint32_t code = unit_at(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size() && unit_at(i + 2) >= 0xDC00 &&
            unit_at(i + 2) < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00);
            i += 2;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        if (code == 0) {
            refusal = SheetRefusal{0, "a NUL character in the sheet"};
            return false;
        }
        append_utf8(text, code);
    }
    return true;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// The lines of `text`, without their ends.
std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

bool octal_digit(char c) {
    return c >= '0' && c <= '7';
}

bool decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

// A TOC string after its opening quote, up to the closing one, with
// cdrdao's escapes: \" a quote, \\ a backslash, a backslash and three
// digits the byte of the octal number they begin with (none for 0, where a
// C string ends); any other backslash stays. A backslash before one or two
// digits only is no escape cdrdao reads: the first is kept as the word's
// odd escape, and its characters stay.
bool toc_string(const std::string& line, std::size_t& i, SheetWord& word) {
    for (++i; i < line.size(); ++i) {
        if (line[i] == '"') {
            ++i;
            return true;
        }
        const std::size_t after = i + 1;
        if (line[i] != '\\' || after == line.size()) {
            word.text += line[i];
        } else if (line[after] == '"' || line[after] == '\\') {
            word.text += line[after];
            i = after;
        } else if (line.size() - after >= 3 && decimal_digit(line[after]) && decimal_digit(line[after + 1]) &&
                   decimal_digit(line[after + 2])) {
            int value = 0;
            for (std::size_t d = after; d < after + 3 && octal_digit(line[d]); ++d) {
                value = value * 8 + (line[d] - '0');
            }
            if ((value & 0xFF) != 0) {
                word.text += static_cast<char>(value & 0xFF);
            }
            i = after + 2;
        } else {
            std::size_t end = after;
            while (end < line.size() && decimal_digit(line[end])) {
                ++end;
            }
            if (end > after && word.odd_escape.empty()) {
                word.odd_escape = line.substr(i, end - i);
            }
            word.text += line[i];
        }
    }
    return false;
}

} // namespace

bool refuse(SheetRefusal& refusal, int line, const std::string& reason) {
    refusal = SheetRefusal{line, reason};
    return false;
}

bool decode_sheet_text(const std::string& bytes, std::string& text, SheetRefusal& refusal) {
    text.clear();
    if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        return decode_utf16(bytes, bytes[0] == '\xFE', text, refusal);
    }
    text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        int line = 1;
        for (std::size_t i = 0; i < nul; ++i) {
            line += text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) ? 1 : 0;
        }
        refusal = SheetRefusal{line, "a NUL byte in the line"};
        return false;
    }
    return true;
}

void split_cue_lines(const std::string& text, std::vector<SheetLine>& lines) {
    int number = 0;
    for (const std::string& line : text_lines(text)) {
        ++number;
        SheetLine words{number, {}};
        std::size_t i = 0;
        while (i < line.size()) {
            if (blank(line[i])) {
                ++i;
            } else if (line[i] == '"') {
                // A quote left open (a TITLE with a stray inch mark) runs to the line's end.
                const std::size_t end = std::min(line.find('"', i + 1), line.size());
                words.words.push_back(SheetWord{line.substr(i + 1, end - i - 1), true, number, ""});
                i = end + 1;
            } else {
                const std::size_t start = i;
                while (i < line.size() && !blank(line[i])) {
                    ++i;
                }
                words.words.push_back(SheetWord{line.substr(start, i - start), false, number, ""});
            }
        }
        if (!words.words.empty()) {
            lines.push_back(words);
        }
    }
}

bool split_toc_words(const std::string& text, std::vector<SheetWord>& words, SheetRefusal& refusal) {
    int number = 0;
    for (const std::string& line : text_lines(text)) {
        ++number;
        std::size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (blank(c)) {
                ++i;
            } else if (line.compare(i, 2, "//") == 0) {
                break;
            } else if (c == '"') {
                SheetWord word{"", true, number, ""};
                if (!toc_string(line, i, word)) {
                    refusal = SheetRefusal{number, "a string that is not closed"};
                    return false;
                }
                words.push_back(word);
            } else if (c == '{' || c == '}') {
                words.push_back(SheetWord{std::string(1, c), false, number, ""});
                ++i;
            } else {
                const std::size_t start = i;
                while (i < line.size() && !blank(line[i]) && line[i] != '"' && line[i] != '{' && line[i] != '}' &&
                       line.compare(i, 2, "//") != 0) {
                    ++i;
                }
                words.push_back(SheetWord{line.substr(start, i - start), false, number, ""});
            }
        }
    }
    return true;
}

bool decimal_digits(const std::string& word, std::size_t most) {
    if (word.empty() || word.size() > most) {
        return false;
    }
    for (const char c : word) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::string upper_case(const std::string& word) {
    std::string upper = word;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}
