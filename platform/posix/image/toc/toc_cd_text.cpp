// CD_TEXT { ... } in a TOC file: the text of block 0 (LANGUAGE 0) taken,
// everything else in the block read over, as it was before korvex read any.
#include "platform/posix/image/toc/toc_words.h"

namespace {

const char* const kTextFields[CD_TEXT_FIELDS] = {"TITLE", "PERFORMER", "SONGWRITER", "COMPOSER", "ARRANGER", "MESSAGE"};

bool opens(const SheetWord& word) {
    return !word.quoted && word.text == "{";
}

bool closes(const SheetWord& word) {
    return !word.quoted && word.text == "}";
}

// Past the word at `at`, and past the whole block where it opens one.
std::size_t after_item(const std::vector<SheetWord>& words, std::size_t at, std::size_t end) {
    int depth = 0;
    do {
        depth += opens(words[at]) ? 1 : (closes(words[at]) ? -1 : 0);
        ++at;
    } while (at < end && depth > 0);
    return at;
}

// The items of a LANGUAGE 0 block, [at, end): a field's keyword and its
// string taken; a binary item, another item, or one without its string
// read over.
void language_items(const std::vector<SheetWord>& words, std::size_t at, std::size_t end,
                    std::string (&text)[CD_TEXT_FIELDS]) {
    while (at < end) {
        const std::string keyword = words[at].quoted ? "" : upper_case(words[at].text);
        for (int field = 0; field < CD_TEXT_FIELDS; ++field) {
            if (keyword == kTextFields[field] && at + 1 < end && words[at + 1].quoted) {
                text[field] = latin1_as_utf8(words[at + 1].text);
                ++at;
            }
        }
        at = after_item(words, at, end);
    }
}

} // namespace

bool toc_cd_text(TocWords& in, std::string (&text)[CD_TEXT_FIELDS], SheetRefusal& refusal) {
    // 1. The whole block, closed, as it was always read over.
    const std::size_t begin = in.at;
    if (!skip_block(in, refusal)) {
        return false;
    }
    // 2. Its LANGUAGE n { ... } blocks: block 0's items.
    const std::vector<SheetWord>& words = in.words;
    const std::size_t end = in.at - 1; // the closing brace
    std::size_t at = begin + 1;
    while (at < end) {
        const bool language = !words[at].quoted && upper_case(words[at].text) == "LANGUAGE" && at + 2 < end &&
                              !words[at + 1].quoted && opens(words[at + 2]);
        if (!language) {
            at = after_item(words, at, end);
            continue;
        }
        const std::size_t block_end = after_item(words, at + 2, end);
        if (words[at + 1].text == "0") {
            language_items(words, at + 3, block_end - 1, text);
        }
        at = block_end;
    }
    return true;
}
