/*
 * Serves settings from a file, running each callback before the call returns. Signing in only sets
 * a flag, which a fetch does not check. An unreadable or malformed file delivers nullopt with an
 * error text instead of values.
 */
#include "platform/services/JsonFileConfigSource.hpp"


#include "platform/engine/JsonRead.hpp"
#include "platform/services/RemoteValuesJson.hpp"

namespace bw {

void JsonFileConfigSource::Initialize(Done done) { done({}); }

void JsonFileConfigSource::SignInAnonymously(Done done) {
    signedIn_ = true;
    done({});
}

void JsonFileConfigSource::Fetch(const UserAttributes&, const AppAttributes&, Fetched done) {
    std::string text, error;
    if (!readRegularFile(file_, text, error)) {
        done(std::nullopt, error);
        return;
    }
    auto values = ParseRemoteValues(text, file_.string());
    if (!values) {
        done(std::nullopt, "malformed settings in " + file_.string());
        return;
    }
    done(std::move(values), {});
}

}  // namespace bw
