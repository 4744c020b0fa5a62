#include "platform/services/JsonFileConfigSource.hpp"

#include <fstream>
#include <sstream>

#include "platform/services/RemoteValuesJson.hpp"

namespace bw {

void JsonFileConfigSource::Initialize(Done done) { done({}); }

void JsonFileConfigSource::SignInAnonymously(Done done) {
    signedIn_ = true;
    done({});
}

void JsonFileConfigSource::Fetch(const UserAttributes&, const AppAttributes&, Fetched done) {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        done(std::nullopt, "cannot read " + file_.string());
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto values = ParseRemoteValues(text.str(), file_.string());
    if (!values) {
        done(std::nullopt, "malformed settings in " + file_.string());
        return;
    }
    done(std::move(values), {});
}

}  // namespace bw
