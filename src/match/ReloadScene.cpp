/*
 * Loads the scene named in the preferences through the network client; an empty name logs an error
 * and loads scene 0 instead.
 */
#include "match/ReloadScene.hpp"

#include "platform/engine/App.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/prefs/Prefs.hpp"

namespace bw {

void ReloadScene::Start() {
    std::string scene = app().prefs().GetString(kSetting);
    if (scene.empty()) {
        Log::Error("ReloadScene: the setting \"{}\" names no scene; back to the main menu", kSetting);
        NetClient::of(app()).LoadLevel(0);
        return;
    }
    NetClient::of(app()).LoadLevel(scene);
}

}  // namespace bw
