#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace bw {

struct SaveBase;

// Experience thresholds per level and rating thresholds per rank, with the rules that turn experience into
// a level and rating into a rank. Entry i of a table is what is needed to be at level (rank) i.
class LevelCurve {
public:
    static constexpr std::array<int32_t, 7> kDefaultRankingMMRPointsByLevel{0, 1000, 2000, 3000, 4000, 5000, 6666};

    std::vector<int64_t> expPointsByLevel{0};
    std::vector<int32_t> rankingMMRPointsByLevel{kDefaultRankingMMRPointsByLevel.begin(),
                                                 kDefaultRankingMMRPointsByLevel.end()};

    int maxLevel() const { return static_cast<int>(expPointsByLevel.size()) - 1; }
    // level + 1, clamped to [0, maxLevel].
    int nextLevel(int level) const;
    // The threshold of a level, the index clamped into the table.
    int64_t threshold(int level) const;

    // One step up at most, except the jump straight to the top level.
    void CalculateLevel(SaveBase& s) const;
    // The largest level whose band holds rang (-1 below the first threshold; the top level at or above the
    // last one).
    int LevelFromScratch(int64_t rang) const;
    // Derives the level from scratch when it is 0 or less, otherwise CalculateLevel.
    void RepairLevel(SaveBase& s) const;

    void SetRankByMMR(SaveBase& s) const;
    bool RankUp(SaveBase& s) const;
    bool RankDown(SaveBase& s) const;

    // The share of the current level's band already earned; 1 at the top level.
    float LevelProgress(const SaveBase& s) const;

    // Thresholds must be non-empty, start at 0 and never fall.
    static bool validExpTable(const std::vector<int64_t>& table);
    // The experience table in a data file {"expPointsByLevel": [...]}; nothing (and an error line) when the
    // file is missing or the table is not valid.
    static std::optional<std::vector<int64_t>> LoadExpPoints(const std::filesystem::path& file);
};

}  // namespace bw
