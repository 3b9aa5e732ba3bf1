#include "platform/posix/image/toc/toc_words.h"

bool more(const TocWords& in) {
    return in.at < in.words.size();
}

const SheetWord& peek(const TocWords& in) {
    return in.words[in.at];
}

int line_here(const TocWords& in) {
    return more(in) ? in.words[in.at].line : (in.words.empty() ? 0 : in.words.back().line);
}

// Counts in a sheet stay far below what the arithmetic on them can hold.
bool toc_digits(const std::string& text) {
    return decimal_digits(text, 12);
}

bool is_msf(const std::string& text) {
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    return second != std::string::npos && toc_digits(text.substr(0, first)) &&
           toc_digits(text.substr(first + 1, second - first - 1)) && toc_digits(text.substr(second + 1)) &&
           text.substr(first + 1, second - first - 1).size() <= 2 && text.substr(second + 1).size() <= 2;
}

bool next_is_amount(const TocWords& in) {
    return more(in) && !peek(in).quoted && (toc_digits(peek(in).text) || is_msf(peek(in).text));
}

bool amount(TocWords& in, const TocTrack& track, bool samples, std::int64_t& bytes, SheetRefusal& refusal) {
    const int line = line_here(in);
    if (!next_is_amount(in)) {
        return refuse(refusal, line, "a length or position is missing");
    }
    const std::string text = peek(in).text;
    ++in.at;
    // Twelve digits at most: the products below stay far inside 64 bits.
    if (toc_digits(text)) {
        bytes = std::stoll(text) * (samples ? std::int64_t{CD_BYTES_PER_SAMPLE} : 1);
    } else {
        const std::size_t first = text.find(':');
        const std::size_t second = text.find(':', first + 1);
        const long seconds = std::stol(text.substr(first + 1, second - first - 1));
        const long frames = std::stol(text.substr(second + 1));
        if (seconds >= 60 || frames >= CD_SECTORS_PER_SECOND) {
            return refuse(refusal, line, "bad time \"" + text + "\": mm:ss:ff with ss below 60 and ff below 75");
        }
        const std::int64_t minutes = std::stoll(text.substr(0, first));
        if (minutes > CD_LONGEST_DISC_SECTORS / CD_SECTORS_PER_MINUTE) {
            return refuse(refusal, line, "\"" + text + "\" is longer than a disc can be");
        }
        bytes = (minutes * CD_SECTORS_PER_MINUTE + seconds * CD_SECTORS_PER_SECOND + frames) * track.file_block_bytes;
    }
    // No length or position within a disc's track goes past the longest disc.
    if (bytes > std::int64_t{CD_LONGEST_DISC_SECTORS} * track.file_block_bytes) {
        return refuse(refusal, line, "\"" + text + "\" is longer than a disc can be");
    }
    return true;
}

bool msf_amount(TocWords& in, const TocTrack& track, std::int64_t& bytes, SheetRefusal& refusal) {
    if (!more(in) || !is_msf(peek(in).text)) {
        return refuse(refusal, line_here(in), "a time mm:ss:ff is missing");
    }
    return amount(in, track, false, bytes, refusal);
}

bool string_word(TocWords& in, std::string& text, SheetRefusal& refusal) {
    if (!more(in) || !peek(in).quoted) {
        return refuse(refusal, line_here(in), "a quoted name is missing");
    }
    // Which file or code it names is not known: cdrdao refuses it too.
    if (!peek(in).odd_escape.empty()) {
        return refuse(refusal, line_here(in),
                      peek(in).odd_escape + " in \"" + peek(in).text + "\": an escape of digits takes three");
    }
    text = peek(in).text;
    ++in.at;
    return true;
}

bool skip_block(TocWords& in, SheetRefusal& refusal) {
    const int line = line_here(in);
    if (!more(in) || peek(in).text != "{" || peek(in).quoted) {
        return refuse(refusal, line, "CD_TEXT without its {");
    }
    int depth = 0;
    do {
        if (!peek(in).quoted) {
            depth += peek(in).text == "{" ? 1 : (peek(in).text == "}" ? -1 : 0);
        }
        ++in.at;
    } while (more(in) && depth > 0);
    return depth == 0 || refuse(refusal, line, "CD_TEXT block that is not closed");
}
