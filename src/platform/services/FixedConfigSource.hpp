#pragma once
#include <memory>
#include <utility>

#include "platform/engine/App.hpp"
#include "platform/services/RemoteConfigService.hpp"
#include "platform/services/RemoteConfigSource.hpp"

namespace bw {

// Remote settings given up front: every fetch delivers the same values at once. For scripted runs and tests
// that set what the service would send.
class FixedConfigSource : public RemoteConfigSource {
public:
    explicit FixedConfigSource(RemoteValues values) : values_(std::move(values)) {}

    void Initialize(Done done) override { done({}); }
    bool IsSignedIn() const override { return true; }
    void SignInAnonymously(Done done) override { done({}); }
    void Fetch(const UserAttributes&, const AppAttributes&, Fetched done) override { done(values_, {}); }

private:
    RemoteValues values_;
};

// Serves `values` to `app` and fetches them now.
inline void serveFixedSettings(App& app, RemoteValues values) {
    AppScope scope(app);
    RemoteConfigService& service = RemoteConfigService::Of(app);
    service.setSource(std::make_unique<FixedConfigSource>(std::move(values)));
    service.setInternetReachable(true);
    service.FetchConfigs({}, {});
}

}  // namespace bw
