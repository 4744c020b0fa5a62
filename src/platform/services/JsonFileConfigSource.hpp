#pragma once
#include <filesystem>

#include "platform/services/RemoteConfigSource.hpp"

namespace bw {

// Remote settings read from a JSON document on disk, standing in for the room server's settings.
// Each fetch reads the file afresh, so an edit shows at the next fetch.
class JsonFileConfigSource : public RemoteConfigSource {
public:
    explicit JsonFileConfigSource(std::filesystem::path file) : file_(std::move(file)) {}

    void Initialize(Done done) override;
    bool IsSignedIn() const override { return signedIn_; }
    void SignInAnonymously(Done done) override;
    void Fetch(const UserAttributes& user, const AppAttributes& app, Fetched done) override;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    bool signedIn_ = false;
};

}  // namespace bw
