#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/RemoteConfigSource.hpp"

namespace bw {

class App;

// Where the values in force came from.
enum class ConfigOrigin : uint8_t { Default, Cached, Remote };

struct ConfigResponse {
    ConfigOrigin requestOrigin = ConfigOrigin::Default;
    std::string error;  // why nothing was fetched, when the origin is not Remote
};

// One App's connection to the remote configuration service: the current values ("app config"), the fetch,
// the local cache of the last fetched values in the device store, and the fetch-completed event.
class RemoteConfigService {
public:
    static constexpr std::string_view kCacheKey = "RemoteConfig.Cache";

    static RemoteConfigService& Instance();  // the current App's
    static RemoteConfigService& Of(App& app);

    void setSource(std::unique_ptr<RemoteConfigSource> source) { source_ = std::move(source); }
    RemoteConfigSource* source() const { return source_.get(); }
    // The device's reachability; without it nothing is asked of the source.
    void setInternetReachable(bool reachable) { reachable_ = reachable; }
    bool internetReachable() const { return reachable_; }

    using Done = std::function<void(const std::string& error)>;
    void InitializeAsync(Done done);
    bool initialized() const { return initialized_; }
    bool IsSignedIn() const { return source_ && source_->IsSignedIn(); }
    void SignInAnonymouslyAsync(Done done);

    // Asks for the current values. Whatever the outcome, FetchCompleted follows: fetched values, else the
    // cache of an earlier fetch, else the defaults (no values at all).
    void FetchConfigs(const UserAttributes& user, const AppAttributes& app);

    using FetchCompletedHandler = std::function<void(const ConfigResponse&)>;
    int addFetchCompleted(FetchCompletedHandler handler);
    void removeFetchCompleted(int id);

    const RemoteValues& values() const { return values_; }
    ConfigOrigin origin() const { return origin_; }
    // Changes whenever the values are replaced, so readers can keep a resolved copy.
    uint64_t generation() const { return generation_; }

    bool HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }
    // The value of the key, or the default when it is absent or of another kind.
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    int64_t GetLong(std::string_view key, int64_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Conversions used by the reads: whole numbers as ints and longs (an integral float too), any number as
    // a float, text only as text.
    static std::optional<int32_t> AsInt(const RemoteValue& v);
    static std::optional<int64_t> AsLong(const RemoteValue& v);
    static std::optional<float> AsFloat(const RemoteValue& v);
    static const std::string* AsString(const RemoteValue& v);

private:
    void completeFetch(std::optional<RemoteValues> fetched, const std::string& error);
    const RemoteValue* find(std::string_view key) const;

    App* app_ = nullptr;
    std::unique_ptr<RemoteConfigSource> source_;
    bool reachable_ = true;
    bool initialized_ = false;
    RemoteValues values_;
    ConfigOrigin origin_ = ConfigOrigin::Default;
    uint64_t generation_ = 0;
    std::vector<std::pair<int, FetchCompletedHandler>> handlers_;
    int nextHandlerId_ = 1;
};

}  // namespace bw
