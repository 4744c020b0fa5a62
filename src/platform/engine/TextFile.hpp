#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/Log.hpp"

namespace bw {

// The whole of a data file (a table, a language, a scene) as it is on disk; nothing when it cannot be read.
// The caller says what the file was for.
std::optional<std::string> ReadTextFile(const std::filesystem::path& file);

// A data file parsed as JSON: nothing when it cannot be read; a discarded value (is_discarded()) when it is
// not JSON.
std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& file);

// A table read from `file` by `parse`(text, source); "<what> <file>: cannot be read" in the log when the file
// cannot be.
template <class T>
std::optional<T> ParseTextFile(const std::filesystem::path& file, std::string_view what,
                               std::optional<T> (*parse)(std::string_view text, std::string_view source)) {
    std::optional<std::string> text = ReadTextFile(file);
    if (!text) {
        Log::Error("{} {}: cannot be read", what, file.string());
        return std::nullopt;
    }
    return parse(*text, file.string());
}

}  // namespace bw
