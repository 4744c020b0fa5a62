#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace bw {

// One fetched setting: the JSON scalar kinds a configuration service delivers.
using RemoteValue = std::variant<bool, int64_t, double, std::string>;
using RemoteValues = std::map<std::string, RemoteValue, std::less<>>;

// Sent with every fetch, so the service can target values.
struct UserAttributes {
    int rang = 0;
};
struct AppAttributes {
    std::string appVersion;
};

// Where remote settings come from. Every call completes through its callback exactly once, on the main
// loop, possibly before the call returns. An empty error text means success.
class RemoteConfigSource {
public:
    using Done = std::function<void(const std::string& error)>;
    using Fetched = std::function<void(std::optional<RemoteValues> values, const std::string& error)>;

    virtual ~RemoteConfigSource() = default;
    virtual void Initialize(Done done) = 0;
    virtual bool IsSignedIn() const = 0;
    virtual void SignInAnonymously(Done done) = 0;
    virtual void Fetch(const UserAttributes& user, const AppAttributes& app, Fetched done) = 0;
};

}  // namespace bw
