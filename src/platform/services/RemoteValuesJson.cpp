#include "platform/services/RemoteValuesJson.hpp"

#include <nlohmann/json.hpp>

#include "platform/engine/Log.hpp"

namespace bw {

std::optional<RemoteValues> ParseRemoteValues(std::string_view text, std::string_view source) {
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        Log::Warning("Remote settings from {}: not valid JSON", source);
        return std::nullopt;
    }
    if (!doc.is_object()) {
        Log::Warning("Remote settings from {}: expected a JSON object", source);
        return std::nullopt;
    }
    RemoteValues values;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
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
    for (auto& [key, value] : values) std::visit([&](const auto& v) { doc[key] = v; }, value);
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace bw
