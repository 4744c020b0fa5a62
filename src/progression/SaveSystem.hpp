#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/engine/Object.hpp"
#include "progression/LevelCurve.hpp"
#include "progression/SaveData.hpp"
#include "progression/SaveSerialization.hpp"

namespace bw {

class ExFill;

// Owns the player's permanent progress: loads or creates the save record when the game starts, keeps it in
// memory for everyone (sv()), and writes it to the device when the game is paused or quits.
// One per App: a later copy destroys itself in the frame it appears.
class SaveSystem : public Component, public SceneSingleton<SaveSystem> {
public:
    static constexpr std::string_view DEFAULT_SAVE_NAME = "Save";
    static constexpr double kQuietSecondsAfterStart = 4.0;

    // What other parts of the game answer or do for the save system. Unset hooks answer "no" and do nothing.
    struct Hooks {
        std::function<bool()> signInHasResult;        // the lobby's game-services sign-in has settled
        std::function<bool()> cloudSaveOpen;          // a cloud saved game is open
        std::function<void()> writeCloudSave;         // write the record to the open cloud saved game
        std::function<bool()> rewardedAdvertPending;  // the last match's rewarded advert was asked for, not paid
        std::function<void(const std::string&)> setNickname;  // the multiplayer service's nickname
        std::function<bool()> gameDataExists;                 // the game-data registry is loaded
        std::function<void()> seasonalGiftChecks;             // the seasonal-gift start-up checks
        std::function<void()> refreshMainMenu;                // the main menu's texts and money read-out
    };

    // Per-App state: the live instance, the live record, its plain form and the hooks.
    static SaveData& sv();
    static SaveSerialization& svLocal();
    static Hooks& hooks();

    // The control scheme in play: the player's stored choice, unless this run was started with another one
    // (a command-line flag), which the record never takes.
    static bool advancedControl();
    static void overrideControlForRun(std::optional<bool> advanced);

    bool canSave = true;  // false while a cloud save is in flight
    Ref<ExFill> exFill1;
    Ref<ExFill> exFill2;

    const std::vector<int64_t>& expPointsByLevel() const { return curve_.expPointsByLevel; }
    const std::vector<int32_t>& rankingMMRPointsByLevel() const { return curve_.rankingMMRPointsByLevel; }
    LevelCurve& levelCurve() { return curve_; }
    const LevelCurve& levelCurve() const { return curve_; }
    int maxLevel() const { return curve_.maxLevel(); }
    int nextLevel() const { return curve_.nextLevel(sv().level); }

    // A new player's record, written to the device at once and read back.
    static void KitStart();
    void CompatibilitySaveData();
    void CalculateLevel() { curve_.CalculateLevel(sv()); }
    void SetRankByMMR() { curve_.SetRankByMMR(sv()); }
    bool RankUp() { return curve_.RankUp(sv()); }
    bool RankDown() { return curve_.RankDown(sv()); }

    // The live record as UTF-8 JSON bytes (the cloud saved game's content).
    std::vector<uint8_t> GetBynarySaveData() const;
    // Replaces the live record with one decoded from such bytes and writes it to the device. Bytes that do not
    // decode are logged and change nothing.
    void LoadBynaryDataInSave(std::span<const uint8_t> data);

    // Writes the live record to the device store and flushes it.
    static void WriteSaveToDevice();

    bool isDuplicate() const { return duplicate_; }
    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    bool writesAllowed() const;

    LevelCurve curve_;
    bool curveFromScene_ = false;
    bool duplicate_ = false;
};

}  // namespace bw
