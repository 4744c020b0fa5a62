#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

// A table read from `file` by `parse`(text, source); "<what> <file>: <why>" in the log when the file cannot be
// read (missing, not a regular file, too large).
template <class T>
std::optional<T> ParseTextFile(const std::filesystem::path& file, std::string_view what,
                               std::optional<T> (*parse)(std::string_view text, std::string_view source)) {
    std::string text, error;
    if (!readRegularFile(file, text, error)) {
        Log::Error("{} {}", what, error);
        return std::nullopt;
    }
    return parse(text, file.string());
}

}  // namespace bw
