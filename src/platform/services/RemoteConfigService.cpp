/*
 * Holds one App's remote settings: a replaceable source fetches them, Prefs caches them and typed
 * getters read them. Each outcome of a fetch goes through completeFetch, which replaces the values
 * and their origin, raises the generation and then calls the handlers. Without a source,
 * initializing, signing in and fetching report an error instead of calling out.
 */
#include "platform/services/RemoteConfigService.hpp"

#include <cmath>
#include <limits>

#include "platform/engine/App.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/RemoteValuesJson.hpp"

namespace bw {

RemoteConfigService& RemoteConfigService::Instance() { return Of(App::current()); }

RemoteConfigService& RemoteConfigService::Of(App& app) {
    auto& service = app.state<RemoteConfigService>();
    // Set on every access, so that a newly created service has its App before completeFetch needs
    // the prefs.
    service.app_ = &app;
    return service;
}

void RemoteConfigService::InitializeAsync(Done done) {
    if (!source_) {
        done("no remote settings source");
        return;
    }
    // The callback holds `this`, so the service must outlive a pending call. The flag is set
    // before `done` runs, so the caller already sees it there.
    source_->Initialize([this, done = std::move(done)](const std::string& error) {
        if (error.empty()) initialized_ = true;
        done(error);
    });
}

void RemoteConfigService::SignInAnonymouslyAsync(Done done) {
    if (!source_) {
        done("no remote settings source");
        return;
    }
    source_->SignInAnonymously(std::move(done));
}

void RemoteConfigService::FetchConfigs(const UserAttributes& user, const AppAttributes& app) {
    if (!source_) {
        completeFetch(std::nullopt, "no remote settings source");
        return;
    }
    if (!reachable_) {
        completeFetch(std::nullopt, "no internet connection");
        return;
    }
    // The source may answer before Fetch returns, so handlers can run inside this call.
    source_->Fetch(user, app, [this](std::optional<RemoteValues> values, const std::string& error) {
        completeFetch(std::move(values), error);
    });
}

void RemoteConfigService::completeFetch(std::optional<RemoteValues> fetched, const std::string& error) {
    Prefs& prefs = (app_ ? *app_ : App::current()).prefs();
    ConfigResponse response;
    if (fetched) {
        // The new set replaces the old one whole: a key missing from it is gone, from the cache
        // too.
        values_ = std::move(*fetched);
        origin_ = ConfigOrigin::Remote;
        prefs.SetString(kCacheKey, WriteRemoteValues(values_));
        prefs.Save();
    } else {
        response.error = error.empty() ? "fetch failed" : error;
        Log::Warning("Remote settings not fetched: {}", response.error);
        std::optional<RemoteValues> cached;
        // A cache that does not parse gives nullopt and ends like a missing one, with no values
        // and origin Default.
        if (prefs.HasKey(kCacheKey)) cached = ParseRemoteValues(prefs.GetString(kCacheKey), "the device cache");
        if (cached) {
            values_ = std::move(*cached);
            origin_ = ConfigOrigin::Cached;
        } else {
            values_.clear();
            origin_ = ConfigOrigin::Default;
        }
    }
    // Raised after a failed fetch too, and before the handlers run, so a handler that compares
    // generations sees the change.
    ++generation_;
    response.requestOrigin = origin_;

    auto handlers = handlers_;  // a handler may unsubscribe
    // The loop runs over the copy: a handler removed during the round is still called in it, and
    // one added waits for the next fetch.
    for (auto& [id, handler] : handlers) handler(response);
}

int RemoteConfigService::addFetchCompleted(FetchCompletedHandler handler) {
    // Ids count up and are not reused, so removing an old id twice cannot hit a newer handler.
    int id = nextHandlerId_++;
    handlers_.emplace_back(id, std::move(handler));
    return id;
}

void RemoteConfigService::removeFetchCompleted(int id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

const RemoteValue* RemoteConfigService::find(std::string_view key) const {
    // The map's transparent comparison looks up a string_view without building a string. The
    // pointer holds only until the values are next replaced.
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// A double passes only if it is whole and in range: 3.0 gives 3, while 3.5, NaN, a bool or text
// give nullopt.
std::optional<int64_t> RemoteConfigService::AsLong(const RemoteValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) {
        // 2^63 itself is not representable, hence the strict upper bound.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0)
            return static_cast<int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<int32_t> RemoteConfigService::AsInt(const RemoteValue& v) {
    // Going through AsLong lets 5.0 pass as 5. 3000000000 is whole but above 2147483647, so GetInt
    // returns its default and not a wrapped number.
    auto l = AsLong(v);
    if (!l || *l < std::numeric_limits<int32_t>::min() || *l > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(*l);
}

std::optional<float> RemoteConfigService::AsFloat(const RemoteValue& v) {
    // A float holds 24 significant bits, so large integers are rounded: 16777217 becomes 16777216.
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<float>(*i);
    if (auto* d = std::get_if<double>(&v)) return static_cast<float>(*d);
    return std::nullopt;
}

const std::string* RemoteConfigService::AsString(const RemoteValue& v) { return std::get_if<std::string>(&v); }

int32_t RemoteConfigService::GetInt(std::string_view key, int32_t defaultValue) const {
    auto* v = find(key);
    auto r = v ? AsInt(*v) : std::nullopt;
    return r ? *r : defaultValue;
}

int64_t RemoteConfigService::GetLong(std::string_view key, int64_t defaultValue) const {
    auto* v = find(key);
    auto r = v ? AsLong(*v) : std::nullopt;
    return r ? *r : defaultValue;
}

float RemoteConfigService::GetFloat(std::string_view key, float defaultValue) const {
    auto* v = find(key);
    auto r = v ? AsFloat(*v) : std::nullopt;
    return r ? *r : defaultValue;
}

bool RemoteConfigService::GetBool(std::string_view key, bool defaultValue) const {
    auto* v = find(key);
    // Only a JSON true or false counts; 1 or "true" gives the default.
    auto* b = v ? std::get_if<bool>(v) : nullptr;
    return b ? *b : defaultValue;
}

std::string RemoteConfigService::GetString(std::string_view key, std::string_view defaultValue) const {
    auto* v = find(key);
    auto* s = v ? AsString(*v) : nullptr;
    return s ? *s : std::string(defaultValue);
}

}  // namespace bw
