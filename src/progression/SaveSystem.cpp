/*
 * Loads or creates the player's record when the game starts, holds it in per-App state and writes
 * it to the device and the cloud. Stored text is decoded into svLocal and copied to sv, the live
 * record that the rules then complete and that later writes are made from. A loaded cloud record
 * replaces both in the same way. Hooks supply what other parts of the game know and help decide
 * which writes go ahead.
 */
#include "progression/SaveSystem.hpp"

#include <optional>

#include "core/Extensions.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/AdsManager.hpp"
#include "progression/ExFill.hpp"
#include "progression/PlayerPrefsSafe.hpp"
#include "progression/SaveRules.hpp"

namespace bw {

namespace {

struct SaveSystemState {
    SaveData sv;
    SaveSerialization svLocal;
    SaveSystem::Hooks hooks;
    std::optional<bool> advancedControlForRun;
};

SaveSystemState& state() { return App::current().state<SaveSystemState>(); }

bool ask(const std::function<bool()>& hook) { return hook && hook(); }

}  // namespace

SaveData& SaveSystem::sv() { return state().sv; }
SaveSerialization& SaveSystem::svLocal() { return state().svLocal; }
SaveSystem::Hooks& SaveSystem::hooks() { return state().hooks; }

bool SaveSystem::advancedControl() {
    const SaveSystemState& st = state();
    // An override of false differs from no override: with a stored true it still gives false, and
    // the record itself stays unchanged.
    return st.advancedControlForRun.value_or(st.sv.advancedControl);
}
void SaveSystem::overrideControlForRun(std::optional<bool> advanced) { state().advancedControlForRun = advanced; }

void SaveSystem::Deserialize(const FieldReader& f) {
    std::vector<int64_t> table;
    if (f.read("expPointsByLevel", table)) {
        // Awake looks at curveFromScene_, so this has to run before it; a refused table leaves the
        // flag false and Awake then tries the data file.
        if (LevelCurve::validExpTable(table)) {
            curve_.expPointsByLevel = std::move(table);
            curveFromScene_ = true;
        } else {
            Log::Error("SaveSystem: expPointsByLevel must ascend from 0; the data table is used instead");
        }
    }
    std::vector<int> ranks;
    if (f.read("rankingMMRPointsByLevel", ranks)) {
        if (!ranks.empty())
            curve_.rankingMMRPointsByLevel.assign(ranks.begin(), ranks.end());
        else
            Log::Error("SaveSystem: rankingMMRPointsByLevel is empty; the default thresholds stay");
    }
    BW_READ_FIELDS(f, exFill1, exFill2);
}

void SaveSystem::Awake() {
    // A second copy must stop here, or it would load the stored record over the live one and lose
    // progress not yet written.
    if (!bindFirstKept(*this, this)) {
        duplicate_ = true;
        return;
    }
    SaveSystemState& st = state();
    // The record's name is the player's name in the multiplayer service, unless the program says otherwise.
    if (!st.hooks.setNickname) {
        App* a = &app();
        st.hooks.setNickname = [a](const std::string& name) { NetClient::of(*a).setNickName(name); };
    }
    // The last match's end-screen advert, asked for and not paid, holds back the cloud save on pause.
    if (!st.hooks.rewardedAdvertPending) {
        App* a = &app();
        st.hooks.rewardedAdvertPending = [a] { return AdsManager::rewardID(*a) == 0; };
    }
    if (!curveFromScene_)
        if (auto table = LevelCurve::LoadExpPoints(app().assetsDir() / "data" / "expPointsByLevel.json"))
            curve_.expPointsByLevel = std::move(*table);

    Prefs& prefs = app().prefs();
    std::optional<SaveSerialization> stored;
    // The raw bytes are fetched apart from the integrity check to tell a missing record from a
    // damaged one. No bytes means a new player without an error; bytes that fail the check or the
    // decoding are set aside and flushed before KitStart overwrites the same entry.
    if (auto bytes = PlayerPrefsSafe::StoredValue(prefs, DEFAULT_SAVE_NAME)) {
        bool intact = PlayerPrefsSafe::HasKey(prefs, DEFAULT_SAVE_NAME);
        if (intact) stored = SaveSerialization::ReadFrom(prefs);
        if (!stored) {
            // The record counts as absent, but the player's progress must not vanish without a trace.
            prefs.SetString(SaveSerialization::kBackupKey, *bytes);
            prefs.Save();
            Log::Error("The stored save record {}; its {} bytes are kept aside as '{}' (brasswick-sim save show "
                       "--backup) and a new player is made",
                       intact ? "could not be decoded" : "fails the integrity check", bytes->size(),
                       SaveSerialization::kBackupKey);
        }
    }
    if (stored) {
        // The copy into sv comes first, since the next line moves the record out of `stored`.
        st.sv = SaveData(*stored);
        st.svLocal = std::move(*stored);
    } else {
        KitStart();
        prefs.SetFloat("MasterVolume", 1.0f);
        prefs.SetFloat("MusicVolume", 0.5f);
    }
    // From here on sv alone is completed; svLocal keeps the record as it was loaded.
    SaveRules::UpgradeStartingWeapon(st.sv);
    CompatibilitySaveData();
    if (st.hooks.setNickname) st.hooks.setNickname(st.sv.name);
}

void SaveSystem::Start() {
    if (duplicate_) return;
    // The seasonal checks are skipped in Awake if the game data isn't loaded by then, and this
    // pass can still run them; if it was loaded, they may run twice.
    CompatibilitySaveData();
}

void SaveSystem::KitStart() {
    App& app = App::current();
    SaveSystemState& st = state();
    SaveData fresh = SaveRules::NewPlayer(SaveRules::UtcNowTicks(), app.random());
    SaveSerialization(fresh).WriteTo(app.prefs());
    app.prefs().Save();
    // The live record is taken from what the store returns, with the in-memory one as the
    // fallback. CompatibilitySaveData has to follow, as it does in Awake, to fill in the ID.
    if (auto back = SaveSerialization::ReadFrom(app.prefs())) {
        st.sv = SaveData(*back);
        st.svLocal = std::move(*back);
    } else {
        Log::Error("The new save record did not read back from the device store; it is kept in memory");
        st.sv = fresh;
        st.svLocal = SaveSerialization(fresh);
    }
}

void SaveSystem::CompatibilitySaveData() {
    SaveSystemState& st = state();
    SaveRules::Compatibility(st.sv, curve_, Extensions::rng(), SaveRules::kDeveloperAccounts);
    if (ask(st.hooks.gameDataExists) && st.hooks.seasonalGiftChecks) st.hooks.seasonalGiftChecks();
}

std::vector<uint8_t> SaveSystem::GetBynarySaveData() const {
    // Built from sv and not svLocal, so changes not yet on the device are included.
    std::string json = SaveSerialization(sv()).ToJson();
    return std::vector<uint8_t>(json.begin(), json.end());
}

void SaveSystem::LoadBynaryDataInSave(std::span<const uint8_t> data) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    auto record = SaveSerialization::FromJson(text);
    if (!record) {
        Log::Error("The cloud save record could not be decoded; the device record stays");
        return;
    }
    SaveSystemState& st = state();
    st.sv = SaveData(*record);
    st.svLocal = std::move(*record);
    // Written as it arrived; what the completion below changes reaches the device with the next
    // write.
    st.svLocal.WriteTo(app().prefs());
    app().prefs().Save();
    CompatibilitySaveData();
    if (st.hooks.setNickname) st.hooks.setNickname(st.sv.name);
    if (app().scenes().activeSceneIndex() == 0) {
        if (st.hooks.refreshMainMenu) st.hooks.refreshMainMenu();
        if (exFill1) exFill1->PlayStart();
        if (exFill2) exFill2->PlayStart();
    }
}

void SaveSystem::WriteSaveToDevice() {
    Prefs& prefs = App::current().prefs();
    SaveSerialization(sv()).WriteTo(prefs);
    prefs.Save();
}

bool SaveSystem::writesAllowed() const {
    // Both conditions must hold: a pause at 3.9 s writes nothing, and neither does a later one
    // while sign-in is unsettled or its hook is unset. Direct calls to WriteSaveToDevice don't
    // pass through here.
    return app().time().realtimeSinceStartup >= kQuietSecondsAfterStart && ask(state().hooks.signInHasResult);
}

void SaveSystem::OnApplicationPause(bool paused) {
    if (duplicate_ || !writesAllowed()) return;
    Log::Info("Saving all data and send in GPG on Pause");
    // A resume also arrives here, with `paused` false, and writes nothing.
    if (paused) WriteSaveToDevice();
    const Hooks& h = state().hooks;
    bool inMainMenu = app().scenes().activeSceneIndex() == 0;
    if (inMainMenu && !ask(h.rewardedAdvertPending) && paused && ask(h.cloudSaveOpen) && canSave && h.writeCloudSave)
        h.writeCloudSave();
}

void SaveSystem::OnApplicationQuit() {
    if (duplicate_ || !writesAllowed()) return;
    Log::Info("Saving all data and send in GPG on Quit");
    WriteSaveToDevice();
    const Hooks& h = state().hooks;
    // Unlike a pause, quitting asks neither for the main menu nor about a pending advert; the
    // device write has already been made and doesn't depend on the cloud.
    if (ask(h.cloudSaveOpen) && canSave && h.writeCloudSave) h.writeCloudSave();
}

}  // namespace bw
