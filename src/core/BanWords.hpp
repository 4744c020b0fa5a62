#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace bw {

// The forbidden-word text is authored as "word, word,word": spaces are dropped and the text is split at
// every comma. Empty pieces are kept, so callers that remove words must skip empty entries.
std::vector<std::string> ParseBanWords(std::string_view text);

}  // namespace bw
