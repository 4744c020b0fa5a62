/*
 * Converts settings between JSON text and the typed map. Parsing fails as a whole only for bad
 * JSON or a top level that is no object. Writing keeps each value's kind, so that the text can be
 * parsed back, as the settings cache does.
 */
#include "platform/services/RemoteValuesJson.hpp"

#include <nlohmann/json.hpp>

#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

std::optional<RemoteValues> ParseRemoteValues(std::string_view text, std::string_view source) {
    std::string error;
    auto parsed = parseJson(text, source, error);
    if (!parsed) {
        Log::Warning("Remote settings not read: {}", error);
        return std::nullopt;
    }
    const nlohmann::json& doc = *parsed;
    if (!doc.is_object()) {
        Log::Warning("Remote settings from {}: expected a JSON object", source);
        return std::nullopt;
    }
    RemoteValues values;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
        // The order matters, since is_number also holds for integers. An unsigned value above
        // INT64_MAX skips the integer branch and is kept as a double: 9223372036854775808 becomes
        // 2^63.
        if (v.is_boolean())
            values.emplace(it.key(), v.get<bool>());
        else if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > INT64_MAX))
            values.emplace(it.key(), v.get<int64_t>());
        else if (v.is_number())
            values.emplace(it.key(), v.get<double>());
        else if (v.is_string())
            values.emplace(it.key(), v.get<std::string>());
        else
            Log::Warning("Remote settings from {}: \"{}\" is not a plain value; skipped", source, it.key());
    }
    return values;
}

std::string WriteRemoteValues(const RemoteValues& values) {
    nlohmann::json doc = nlohmann::json::object();
    // (A named key rather than a structured binding: clang 14 cannot capture those in a lambda.)
    for (auto& entry : values) {
        const std::string& key = entry.first;
        std::visit([&](const auto& v) { doc[key] = v; }, entry.second);
    }
    // Indent -1 keeps the text on one line. The `replace` handler substitutes invalid UTF-8, where
    // the default one would throw.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace bw
