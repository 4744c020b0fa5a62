#pragma once
#include "progression/SaveBase.hpp"

namespace bw {

struct SaveSerialization;

// The save record as the running game reads and changes it.
struct SaveData : SaveBase {
    SaveData() = default;
    explicit SaveData(const SaveSerialization& stored);

    bool HasQuest() const { return !curQuests.empty(); }
    int64_t CurTimeLimitationForQuests() const { return curTimeLimitationForQuests; }
    void setCurTimeLimitationForQuests(int64_t v) { curTimeLimitationForQuests = v; }
    double Btc() const { return btc; }
    void setBtc(double v) { btc = v; }
};

}  // namespace bw
