#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/services/RemoteConfigService.hpp"
#include "progression/RemoteKeys.hpp"

namespace bw {

class App;

// The game's remote settings resolved into typed arrays: a read is an index, not a string lookup.
// Re-resolved whenever the service's values change; a key that is absent, or of the wrong kind, reads
// its built-in default.
class RemoteSettings {
public:
    RemoteSettings();

    // The App's settings, brought up to date with its service.
    static const RemoteSettings& Of(App& app);

    int32_t Get(RemoteInt k) const { return ints_[static_cast<size_t>(k)]; }
    int64_t Get(RemoteLong k) const { return longs_[static_cast<size_t>(k)]; }
    float Get(RemoteFloat k) const { return floats_[static_cast<size_t>(k)]; }
    const std::string& Get(RemoteString k) const { return strings_[static_cast<size_t>(k)]; }

    void resolve(const RemoteConfigService& service);
    uint64_t generation() const { return generation_; }

private:
    friend class KeptRemoteFloat;
    std::array<int32_t, static_cast<size_t>(RemoteInt::Count)> ints_{};
    std::array<int64_t, static_cast<size_t>(RemoteLong::Count)> longs_{};
    std::array<float, static_cast<size_t>(RemoteFloat::Count)> floats_{};
    std::array<std::string, static_cast<size_t>(RemoteString::Count)> strings_{};
    uint64_t generation_ = 0;
    const RemoteConfigService* service_ = nullptr;  // the same App's
};

// One setting read very often (by every object of a kind, every frame), kept by its reader: read again from
// the App's settings as soon as the service's values change, so a change is seen by the next read. One App's.
class KeptRemoteFloat {
public:
    explicit KeptRemoteFloat(RemoteFloat key) : key_(key) {}

    float get(App& app) {
        if (!service_ || generation_ != service_->generation()) refresh(app);
        return value_;
    }

private:
    void refresh(App& app);

    const RemoteConfigService* service_ = nullptr;
    uint64_t generation_ = 0;
    float value_ = 0;
    RemoteFloat key_;
};

}  // namespace bw
