#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/App.hpp"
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

// The App's table T, read by T::Load from `file` under its assets folder the first time it is asked for and
// kept for the App's life; an empty T when it cannot be read (T::Load has logged why). One file per table type.
template <class T>
const T& appTable(App& app, std::string_view file) {
    struct Loaded {
        bool read = false;
        T table;
    };
    Loaded& s = app.state<Loaded>();
    if (!s.read) {
        s.read = true;
        if (std::optional<T> t = T::Load(app.assetsDir() / file)) s.table = std::move(*t);
    }
    return s.table;
}

}  // namespace bw
