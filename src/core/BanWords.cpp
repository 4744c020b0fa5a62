/*
 * Splits comma-separated text into words in one pass over its characters.
 */
#include "core/BanWords.hpp"

namespace bw {

std::vector<std::string> ParseBanWords(std::string_view text) {
    // Starting with one empty word keeps back() valid; "a b,,c" gives "ab", "" and "c", and empty
    // text gives one empty word.
    std::vector<std::string> words(1);
    for (char c : text) {
        if (c == ' ') continue;
        if (c == ',') {
            words.emplace_back();
            continue;
        }
        words.back().push_back(c);
    }
    return words;
}

}  // namespace bw
