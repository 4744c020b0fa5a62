/*
 * Copies the service's string-keyed values into typed arrays and repeats that when the service's
 * generation number has moved. Of makes the comparison on each call, so its callers get current
 * values. KeptRemoteFloat keeps one value with the service and generation it came from, which lets
 * its reads skip Of while nothing has changed.
 */
#include "progression/RemoteSettings.hpp"

#include "platform/engine/App.hpp"
#include "platform/services/RemoteConfigService.hpp"

namespace bw {

namespace {

// Each slot is written on every pass, so a key that has vanished from the service goes back to its
// default instead of keeping its old value.
template <class Table, class Out, class Convert>
void resolveTable(const Table& table, Out& out, const RemoteValues& values, Convert convert) {
    for (size_t i = 0; i < table.size(); ++i) {
        auto it = values.find(table[i].key);
        if (it == values.end()) {
            // The explicit construction is needed for text: a string_view default does not convert
            // to std::string implicitly.
            out[i] = typename Out::value_type(table[i].defaultValue);
            continue;
        }
        if (auto v = convert(it->second)) {
            out[i] = std::move(*v);
        } else {
            Log::Warning("Remote setting \"{}\" has a value of the wrong kind; using the default", table[i].key);
            out[i] = typename Out::value_type(table[i].defaultValue);
        }
    }
}

}  // namespace

// Defaults must be in place from the start, because Of does not resolve while the service's
// generation equals the initial 0.
RemoteSettings::RemoteSettings() {
    for (size_t i = 0; i < ints_.size(); ++i) ints_[i] = remote_keys::kInts[i].defaultValue;
    for (size_t i = 0; i < longs_.size(); ++i) longs_[i] = remote_keys::kLongs[i].defaultValue;
    for (size_t i = 0; i < floats_.size(); ++i) floats_[i] = remote_keys::kFloats[i].defaultValue;
    for (size_t i = 0; i < strings_.size(); ++i) strings_[i] = std::string(remote_keys::kStrings[i].defaultValue);
}

const RemoteSettings& RemoteSettings::Of(App& app) {
    // Read many times a frame: the service (a state of the same App) is looked up once.
    auto& settings = app.state<RemoteSettings>();
    if (!settings.service_) settings.service_ = &RemoteConfigService::Of(app);
    if (settings.generation_ != settings.service_->generation()) settings.resolve(*settings.service_);
    return settings;
}

void KeptRemoteFloat::refresh(App& app) {
    const RemoteSettings& settings = RemoteSettings::Of(app);
    // Valid only after Of, which fills in the service pointer.
    service_ = settings.service_;
    generation_ = settings.generation();
    value_ = settings.Get(key_);
}

void RemoteSettings::resolve(const RemoteConfigService& service) {
    const auto& values = service.values();
    resolveTable(remote_keys::kInts, ints_, values, RemoteConfigService::AsInt);
    resolveTable(remote_keys::kLongs, longs_, values, RemoteConfigService::AsLong);
    resolveTable(remote_keys::kFloats, floats_, values, RemoteConfigService::AsFloat);
    resolveTable(remote_keys::kStrings, strings_, values, [](const RemoteValue& v) -> std::optional<std::string> {
        if (auto* s = RemoteConfigService::AsString(v)) return *s;
        return std::nullopt;
    });
    // Recorded last, so that if a conversion throws, the next Of resolves again.
    generation_ = service.generation();
}

}  // namespace bw
