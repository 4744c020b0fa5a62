#pragma once
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace bw {

// Every JSON the programs read (scenes, prefabs, tables, scenarios, settings, save records, remote settings)
// comes through here, so a broken or hostile file is one clear error naming the file and the place, never an
// exception, a stack overflow or a hang. Callers then skip that file or keep their defaults.
struct JsonLimits {
    // Deeper nesting is refused before parsing: readers walk documents recursively.
    size_t maxDepth = 200;
    uintmax_t maxBytes = 64u << 20;
};

// The text of a regular file (not a FIFO, device or directory, which could block or never end). False with
// `error` set ("<file>: <why>") otherwise.
bool readRegularFile(const std::filesystem::path& file, std::string& text, std::string& error,
                     uintmax_t maxBytes = JsonLimits{}.maxBytes);

// Empty when `text` nests no deeper than `maxDepth`, else "<source>: ... at line L, column C".
std::string checkJsonNesting(std::string_view text, std::string_view source, size_t maxDepth);

// "<source>: <what> at line L, column C" for the byte offset `at` of `text`.
std::string jsonErrorAt(std::string_view text, std::string_view source, std::string_view what, size_t at);
// "<source>: malformed JSON, <why> at line L, column C" for an exception of the parser.
std::string jsonErrorOf(std::string_view text, std::string_view source, const std::exception& e);

template <class Json = nlohmann::json>
std::optional<Json> parseJson(std::string_view text, std::string_view source, std::string& error,
                              const JsonLimits& limits = {}) {
    error = checkJsonNesting(text, source, limits.maxDepth);
    if (!error.empty()) return std::nullopt;
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const std::exception& e) {  // parse errors, numbers out of range, allocation failures
        error = jsonErrorOf(text, source, e);
    }
    return std::nullopt;
}

template <class Json = nlohmann::json>
std::optional<Json> readJsonFile(const std::filesystem::path& file, std::string& error,
                                 const JsonLimits& limits = {}) {
    std::string text;
    if (!readRegularFile(file, text, error, limits.maxBytes)) return std::nullopt;
    return parseJson<Json>(text, file.string(), error, limits);
}

// Whether `doc` is a table: a JSON object whose member `member` is an object (or an array, with `list`).
template <class Json>
bool isJsonTable(const Json& doc, std::string_view member, bool list) {
    auto it = doc.is_object() ? doc.find(member) : doc.end();
    return it != doc.end() && (list ? it->is_array() : it->is_object());
}

// "<source>: no "<member>" list" (or object): what a document that is not such a table is told.
inline std::string jsonTableError(std::string_view source, std::string_view member, bool list) {
    return std::string(source) + ": no \"" + std::string(member) + "\" " + (list ? "list" : "object");
}

// The text of a table (see isJsonTable) read from `source`; empty with `error` set ("<source>: ...") when it
// is not JSON or not such a table.
template <class Json = nlohmann::json>
std::optional<Json> parseJsonTable(std::string_view text, std::string_view source, std::string_view member, bool list,
                                   std::string& error, const JsonLimits& limits = {}) {
    auto doc = parseJson<Json>(text, source, error, limits);
    if (!doc) return std::nullopt;
    if (!isJsonTable(*doc, member, list)) {
        error = jsonTableError(source, member, list);
        return std::nullopt;
    }
    return doc;
}

// A table file; empty with `error` set ("<file>: ...") when the file cannot be read or is not a table.
template <class Json = nlohmann::json>
std::optional<Json> readJsonTable(const std::filesystem::path& file, std::string_view member, bool list,
                                  std::string& error, const JsonLimits& limits = {}) {
    std::string text;
    if (!readRegularFile(file, text, error, limits.maxBytes)) return std::nullopt;
    return parseJsonTable<Json>(text, file.string(), member, list, error, limits);
}

// The rows of the list `rows` appended to `out`, each read by `read`(row, T&), which gives the reason a row is
// not one or nothing; `key`(T) names a row, and a second row of a key is refused. The first bad row is the
// error: "row <i>: <reason>" or "row <i>: <keyName> <key> appears twice".
template <class T, class Json, class Read, class Key>
std::optional<std::string> readJsonRows(const Json& rows, std::vector<T>& out, Read read, std::string_view keyName,
                                        Key key) {
    for (size_t i = 0; i < rows.size(); ++i) {
        T row;
        std::string at = "row " + std::to_string(i) + ": ";
        if (std::optional<std::string> bad = read(rows[i], row)) return at + *bad;
        for (const T& earlier : out)
            if (key(earlier) == key(row))
                return at + std::string(keyName) + " " + std::to_string(key(row)) + " appears twice";
        out.push_back(std::move(row));
    }
    return std::nullopt;
}

// A number of `v` as T when it is one and fits T exactly (whole for integers, finite and in range for
// floats); false otherwise, leaving `out` alone. Plain casts of 1e20 to an int or 4294967616 to a uint32 are
// undefined or silently wrong.
template <class T, class Json>
bool jsonNumber(const Json& v, T& out) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    if (!v.is_number()) return false;
    using L = std::numeric_limits<T>;
    if constexpr (std::is_integral_v<T>) {
        if (v.is_number_unsigned()) {
            auto u = v.template get<uint64_t>();
            if (u > static_cast<uint64_t>(L::max())) return false;
            out = static_cast<T>(u);
            return true;
        }
        if (v.is_number_integer()) {
            auto i = v.template get<int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (i < 0 || static_cast<uint64_t>(i) > static_cast<uint64_t>(L::max())) return false;
            } else {
                if (i < static_cast<int64_t>(L::min()) || i > static_cast<int64_t>(L::max())) return false;
            }
            out = static_cast<T>(i);
            return true;
        }
        double d = v.template get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(L::min()) ||
            d >= static_cast<double>(L::max()) + 1.0)
            return false;
        out = static_cast<T>(d);
        return true;
    } else {
        double d = v.template get<double>();
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(L::max())) return false;
        out = static_cast<T>(d);
        return true;
    }
}

}  // namespace bw
