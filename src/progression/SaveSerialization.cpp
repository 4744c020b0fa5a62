/*
 * Turns the player's save record into one JSON object and back, and keeps that text under a
 * protected prefs key. Writing and reading walk the same field list, so a field's key and place
 * are shared by both directions. Each value is encoded or decoded by its C++ type, and decoding
 * goes through a temporary before a field is changed. Text that is no JSON object yields nothing,
 * while a single bad value costs just its own field.
 */
#include "progression/SaveSerialization.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Log.hpp"
#include "progression/PlayerPrefsSafe.hpp"
#include "progression/SaveData.hpp"

namespace bw {

namespace {

using ordered_json = nlohmann::ordered_json;

// Every field with its stored key, in stored order: the one place that order is written down.
template <class Record, class F>
void forEachField(Record& s, F&& f) {
    // Stored records are looked up by these exact strings, so a changed key makes the field count
    // as missing in records already on a device. `Record` is deduced as const for ToJson and as
    // mutable for FromJson, which lets one list serve both.
    f("accountCreatedAt", s.accountCreatedAt);
    f("name", s.name);
    f("availableCharacters", s.availableCharacters);
    f("availableWeapons", s.availableWeapons);
    f("availableSkills", s.availableSkills);
    f("availableWeaponsInShop", s.availableWeaponsInShop);
    f("lastBuyOpportunity", s.lastBuyOpportunity);
    f("friendsList", s.friendsList);
    f("folderAmmo", s.folderAmmo);
    f("curQuests", s.curQuests);
    f("curAmountsForQuests", s.curAmountsForQuests);
    f("todaysQuestsCached", s.todaysQuestsCached);
    f("curTimeLimitationForQuests", s.curTimeLimitationForQuests);
    f("advancedControl", s.advancedControl);
    f("DisableBanner", s.DisableBanner);
    f("hasReward", s.hasReward);
    f("DevMode", s.DevMode);
    f("hasConsent", s.hasConsent);
    f("megaPurchaser", s.megaPurchaser);
    f("rang", s.rang);
    f("money", s.money);
    f("btc", s.btc);
    f("rank", s.rank);
    f("level", s.level);
    f("winsInARow", s.winsInARow);
    f("loserInARow", s.loserInARow);
    f("character", s.character);
    f("weapon", s.weapon);
    f("rankingWins", s.rankingWins);
    f("rankingLoses", s.rankingLoses);
    f("rankingMMR", s.rankingMMR);
    f("winInARowChallenge_TicksLimit", s.winInARowChallenge_TicksLimit);
    f("winInARowChallenge_Wins", s.winInARowChallenge_Wins);
    f("UID", s.UID);
    f("gift_NY2022", s.gift_NY2022);
    f("gift_NY2023", s.gift_NY2023);
}

// A float written through its shortest decimal form, so 0.1f is stored as 0.1 and reads back as 0.1f.
double shortestFloat(float v) {
    // NaN and infinity have no JSON number; they pass through unchanged and the library's dump
    // writes them as null.
    if (!std::isfinite(v)) return static_cast<double>(v);
    char buf[32];
    // A plain cast would store 0.1f as 0.10000000149011612; the shortest text is "0.1", and the
    // double nearest to that is what gets stored. to_chars writes no terminator, so r.ptr marks
    // the end.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}

template <class T>
ordered_json encode(const T& v) {
    if constexpr (std::is_same_v<T, std::vector<float>>) {
        ordered_json a = ordered_json::array();
        for (float f : v) a.push_back(shortestFloat(f));
        return a;
    } else {
        return ordered_json(v);
    }
}

template <class I>
bool readInteger(const ordered_json& j, I& out) {
    // The integer test comes first because a number written as 3.0 is parsed as floating point; it
    // is refused here, though its value is whole.
    return j.is_number_integer() && jsonNumber(j, out);
}

bool decode(const ordered_json& j, bool& out) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}
bool decode(const ordered_json& j, int16_t& out) { return readInteger(j, out); }
bool decode(const ordered_json& j, int32_t& out) { return readInteger(j, out); }
bool decode(const ordered_json& j, int64_t& out) { return readInteger(j, out); }
bool decode(const ordered_json& j, double& out) { return jsonNumber(j, out); }
bool decode(const ordered_json& j, float& out) { return jsonNumber(j, out); }
bool decode(const ordered_json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}
template <class T>
bool decode(const ordered_json& j, std::vector<T>& out) {
    if (!j.is_array()) return false;
    // Entries gather in a separate list, so `out` keeps its old content on failure: [5, "x", 7] is
    // refused whole and never becomes [5, 7].
    std::vector<T> items;
    items.reserve(j.size());
    for (auto& e : j) {
        T v{};
        if (!decode(e, v)) return false;  // one bad entry spoils the list: quests and amounts must stay aligned
        items.push_back(std::move(v));
    }
    out = std::move(items);
    return true;
}

}  // namespace

SaveSerialization::SaveSerialization(const SaveData& live) : SaveBase(live) {}

std::string SaveSerialization::ToJson() const {
    ordered_json j = ordered_json::object();
    forEachField(*this, [&j](const char* key, const auto& value) { j[key] = encode(value); });
    // Invalid UTF-8 in a name must not make the whole record unwritable.
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<SaveSerialization> SaveSerialization::FromJson(std::string_view text) {
    std::string error;
    auto parsed = parseJson<ordered_json>(text, "save record", error);
    if (!parsed || !parsed->is_object()) {
        Log::Error("Save record is not a JSON object ({} bytes; {}); ignored", text.size(),
                   parsed ? "another JSON value" : error);
        return std::nullopt;
    }
    const ordered_json& j = *parsed;
    SaveSerialization s;
    forEachField(s, [&j](const char* key, auto& field) {
        // The walk goes over fields, not over the object's keys, so a key that matches no field is
        // ignored and is gone once the record is written again.
        auto it = j.find(key);
        if (it == j.end()) return;
        std::remove_reference_t<decltype(field)> value{};
        if (decode(*it, value))
            field = std::move(value);
        else
            Log::Warning("Save record: '{}' has the wrong type ({}); left empty", key, it->type_name());
    });
    return s;
}

std::optional<SaveSerialization> SaveSerialization::ReadFrom(const Prefs& prefs) {
    if (!PlayerPrefsSafe::HasKey(prefs, kPrefsKey)) return std::nullopt;
    return FromJson(PlayerPrefsSafe::GetString(prefs, kPrefsKey));
}

// Sets the entry; the flush is left to the caller, as SaveSystem calls prefs.Save() after each
// WriteTo.
void SaveSerialization::WriteTo(Prefs& prefs) const { PlayerPrefsSafe::SetString(prefs, kPrefsKey, ToJson()); }

}  // namespace bw
