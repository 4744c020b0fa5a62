/*
 * Loads the game's tables and settings once, then keeps the values derived from them in step.
 * Awake claims the single instance, reads the weapon table and the JSON content file, parses the
 * ban words, runs Derive and hooks it to the draw phase. Derive refreshes weapons whose inputs
 * changed and copies the mob sprite list into per-App state, where the static SpritesOfMobs finds
 * it without an instance. A content value that is missing or malformed leaves the field as it was.
 * OnDestroy removes the hook, which captures a raw pointer to this object.
 */
#include "core/GameData.hpp"

#include <bit>

#include <nlohmann/json.hpp>

#include "core/BanWords.hpp"
#include "core/WeaponTable.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/JsonRead.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/DeviceClock.hpp"

namespace bw {

namespace {

struct GameDataState {
    std::vector<std::string> SpritesOfMobs;
};

using nlohmann::json;

void readString(const json& doc, const char* key, std::string& out, const std::string& source) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    if (it->is_string())
        out = it->get<std::string>();
    else
        Log::Warning("Game data {}: \"{}\" is not text; ignored", source, key);
}

// All or nothing: one entry that is not text rejects the whole list, so positions never shift. An
// empty array is accepted and empties the list.
void readStrings(const json& doc, const char* key, std::vector<std::string>& out, const std::string& source) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    bool ok = it->is_array();
    if (ok)
        for (auto& e : *it) ok = ok && e.is_string();
    if (!ok) {
        Log::Warning("Game data {}: \"{}\" is not a list of texts; ignored", source, key);
        return;
    }
    out = it->get<std::vector<std::string>>();
}

void readColor(const json& doc, const char* key, Color& out, const std::string& source) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    bool ok = it->is_array() && (it->size() == 3 || it->size() == 4);
    // Parsing goes into a scratch colour, so a failure on the third number cannot leave `out` half
    // written. Alpha stays 1 when only three numbers are given.
    Color c{0, 0, 0, 1};
    ok = ok && jsonNumber((*it)[0], c.r) && jsonNumber((*it)[1], c.g) && jsonNumber((*it)[2], c.b) &&
         (it->size() == 3 || jsonNumber((*it)[3], c.a));
    if (!ok) {
        Log::Warning("Game data {}: \"{}\" is not a colour [r, g, b(, a)]; ignored", source, key);
        return;
    }
    out = c;
}

}  // namespace

const std::vector<std::string>& GameData::SpritesOfMobs() { return App::current().state<GameDataState>().SpritesOfMobs; }

const Weapon* GameData::gunOrNull(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= guns.size()) return nullptr;
    return &guns[static_cast<size_t>(id)];
}

UtcTime GameData::GetNetworkTime() {
    // A run with its own date (a scenario, a test) asks no server.
    if (DeviceClock::isSet(App::current())) return DeviceClock::now(App::current());
    NetworkTimeOptions options;
    if (GameData* gd = inst()) {
        options.host = gd->timeServer;
        options.port = static_cast<uint16_t>(gd->timeServerPort);
    }
    return ::bw::GetNetworkTime(options);
}

void GameData::Deserialize(const FieldReader& fields) {
    BW_READ_FIELDS(fields, contentFile, weaponsFile);
}

void GameData::Awake() {
    if (!bindFirstKept(*this, this)) return;

    loadContent();
    // Must follow loadContent, which fills the raw banWords text parsed here.
    BanWords = ParseBanWords(banWords);
    culture = Culture::Get(app().prefs().GetString("Language", Culture::kDefaultName));
    Derive();
    // Derived fields follow any change to the table by the next drawn frame.
    drawHook_ = app().addHook(FramePhase::Draw, [this] {
        if (inst() == this) Derive();
    });
}

void GameData::Update() {
    if (inst() != this) return;
    ClientState state = NetClient::of(app()).NetworkClientState();
    if (state == networkClientStateLast) return;
    networkClientStateLast = state;
    Log::Info("Network client state: {}", toString(state));
}

void GameData::OnDestroy() {
    // A copy turned away early in Awake never added a hook; its handle is still 0 and there is
    // nothing to remove.
    if (drawHook_) app().removeHook(drawHook_);
    drawHook_ = 0;
}

void GameData::Derive() {
    auto& mirrored = app().state<GameDataState>().SpritesOfMobs;
    // Comparing first spares a copy per frame and keeps references handed out by SpritesOfMobs
    // undisturbed while nothing changes.
    if (mirrored != spritesOfMobs) mirrored = spritesOfMobs;
    // When the row count changes, as on the first call with a loaded table, the saved inputs no
    // longer line up with guns, so every row is derived again.
    const bool all = derivedFrom_.size() != guns.size();
    derivedFrom_.resize(guns.size());
    for (size_t i = 0; i < guns.size(); ++i) {
        Weapon& w = guns[i];
        // Compared as a float, a NaN rate would never equal itself and its row would be re-derived
        // on each draw; equal bits let it settle.
        const DerivedFrom from{w.damage, std::bit_cast<uint32_t>(w.FireRPM), w.TypeBullet};
        if (!all && from == derivedFrom_[i]) continue;
        w.OnValidate();
        derivedFrom_[i] = from;
    }
}

void GameData::loadContent() {
    // The two files fail independently: without a weapon table guns keeps its contents and the
    // content file is still read.
    if (auto table = WeaponTable::Load(app().assetsDir() / weaponsFile)) {
        guns = std::move(table->guns);
        spritesOfWeapons = std::move(table->spritesOfWeapons);
    }

    auto path = app().assetsDir() / contentFile;
    std::string error;
    auto read = readJsonFile(path, error);
    if (!read) {
        Log::Error("Game data not read: {}", error);
        return;
    }
    const json& doc = *read;
    std::string source = path.string();
    if (!doc.is_object()) {
        Log::Error("Game data {}: not a JSON object", source);
        return;
    }
    readString(doc, "banWords", banWords, source);
    readColor(doc, "aimStateIdle", aimStateIdle, source);
    readColor(doc, "aimStateFIRE", aimStateFIRE, source);
    readStrings(doc, "bulletSprites", bulletSprites, source);
    readStrings(doc, "ranksSprites", ranksSprites, source);
    readStrings(doc, "spritesOfMobs", spritesOfMobs, source);
    readString(doc, "timeServer", timeServer, source);
    if (auto it = doc.find("timeServerPort"); it != doc.end()) {
        // The range keeps the later cast to uint16_t lossless: 65535 passes, while 0, 65536 and
        // the non-integer 123.0 are ignored.
        if (it->is_number_integer() && it->get<int64_t>() > 0 && it->get<int64_t>() <= 65535)
            timeServerPort = it->get<int>();
        else
            Log::Warning("Game data {}: \"timeServerPort\" is not a port number; ignored", source);
    }
    std::string nicknamePrefab, sparkPrefab;
    readString(doc, "nicknameTxtPref", nicknamePrefab, source);
    readString(doc, "sparkPref", sparkPrefab, source);
    if (!nicknamePrefab.empty()) nicknameTxtPref = app().scenes().GetPrefab(nicknamePrefab);
    if (!sparkPrefab.empty()) sparkPref = app().scenes().GetPrefab(sparkPrefab);
}

}  // namespace bw
