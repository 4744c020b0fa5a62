/*
 * Turns experience (rang) into a level and rating (rankingMMR) into a rank by looking them up in
 * ascending tables, and writes the results into the save record. nextLevel and threshold clamp
 * their index, so the other methods can ask for the level after the top one without leaving the
 * table.
 */
#include "progression/LevelCurve.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Log.hpp"
#include "progression/SaveBase.hpp"

namespace bw {

// An empty table makes maxLevel -1, and std::clamp needs its upper bound not to be below the
// lower, hence the inner max.
int LevelCurve::nextLevel(int level) const { return std::clamp(level + 1, 0, std::max(maxLevel(), 0)); }

int64_t LevelCurve::threshold(int level) const {
    if (expPointsByLevel.empty()) return 0;
    return expPointsByLevel[static_cast<size_t>(std::clamp(level, 0, maxLevel()))];
}

void LevelCurve::CalculateLevel(SaveBase& s) const {
    if (expPointsByLevel.empty()) return;
    s.level = std::clamp(s.level, 0, maxLevel());
    // With thresholds 0, 100, 300, 600 and level 0, a rang of 350 gives level 1, and the next call
    // gives 2; a rang of 600 gives 3 at once.
    if (s.rang >= threshold(maxLevel()))
        s.level = maxLevel();
    else if (s.rang >= threshold(nextLevel(s.level)))
        s.level = nextLevel(s.level);
}

int LevelCurve::LevelFromScratch(int64_t rang) const {
    if (expPointsByLevel.empty()) return 0;
    if (rang >= expPointsByLevel.back()) return maxLevel();
    // Bands include their lower end and exclude the upper one: with 0, 100, 300 a rang of 100 is
    // level 1. A negative rang fits no band and leaves -1.
    int found = -1;
    for (size_t i = 0; i + 1 < expPointsByLevel.size(); ++i)
        if (expPointsByLevel[i] <= rang && rang < expPointsByLevel[i + 1]) found = static_cast<int>(i);
    return found;
}

void LevelCurve::RepairLevel(SaveBase& s) const {
    if (s.level <= 0)
        s.level = LevelFromScratch(s.rang);
    else
        CalculateLevel(s);
}

void LevelCurve::SetRankByMMR(SaveBase& s) const {
    s.rank = 0;
    // The last threshold reached wins, so the table must ascend; with the default table 2500 gives
    // rank 2.
    for (size_t i = 0; i < rankingMMRPointsByLevel.size(); ++i)
        if (s.rankingMMR >= rankingMMRPointsByLevel[i]) s.rank = static_cast<int>(i);
}

bool LevelCurve::RankUp(SaveBase& s) const {
    // SetRankByMMR overwrites the rank, so the old one is kept first. A second RankUp or RankDown
    // on the same rating reports no change.
    int old = s.rank;
    SetRankByMMR(s);
    return s.rank > old;
}

bool LevelCurve::RankDown(SaveBase& s) const {
    int old = s.rank;
    SetRankByMMR(s);
    return s.rank < old;
}

float LevelCurve::LevelProgress(const SaveBase& s) const {
    int64_t from = threshold(s.level), to = threshold(nextLevel(s.level));
    // Equal thresholds occur at the top level, where nextLevel stays put, and would divide by zero
    // below. Between 100 and 300, a rang of 150 gives 0.25.
    if (to == from) return 1.0f;
    return static_cast<float>(static_cast<double>(s.rang - from) / static_cast<double>(to - from));
}

bool LevelCurve::validExpTable(const std::vector<int64_t>& table) {
    return !table.empty() && table.front() == 0 && std::is_sorted(table.begin(), table.end());
}

std::optional<std::vector<int64_t>> LevelCurve::LoadExpPoints(const std::filesystem::path& file) {
    std::string error;
    auto read = readJsonFile(file, error);
    if (!read) {
        Log::Error("Level table not read: {}", error);
        return std::nullopt;
    }
    const nlohmann::json& j = *read;
    std::vector<int64_t> table;
    bool ok = j.is_object() && j.contains("expPointsByLevel") && j["expPointsByLevel"].is_array();
    if (ok)
        for (auto& e : j["expPointsByLevel"]) {
            if (!e.is_number_integer()) {
                ok = false;
                break;
            }
            table.push_back(e.get<int64_t>());
        }
    if (!ok || !validExpTable(table)) {
        Log::Error("Level table '{}' is not a list of ascending whole numbers starting at 0", file.string());
        return std::nullopt;
    }
    return table;
}

}  // namespace bw
