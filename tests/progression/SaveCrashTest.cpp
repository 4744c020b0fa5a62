#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "ProgressionTestSupport.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/LevelCurve.hpp"
#include "progression/MatchRewards.hpp"
#include "progression/PlayerPrefsSafe.hpp"
#include "progression/SaveData.hpp"
#include "progression/SaveSerialization.hpp"
#include "support/KilledFork.hpp"

using namespace bw;

namespace {

// A writer's records: number n carries n in its name (at the front of the stored value) and in rang and money
// (at its end), plus a filler of the writer's own length (up to 80 kB, many database pages). A torn write
// would mix the front of one record with the end of another.
std::string fillerOf(int length) { return std::string(static_cast<size_t>(length), static_cast<char>('a' + length % 26)); }

bool consistent(const SaveSerialization& s) {
    return s.money == s.rang * 3 && s.name == "writer " + std::to_string(s.rang) + " " + fillerOf(s.lastBuyOpportunity);
}

// Building the JSON of a large record costs far more than storing it; the writer builds it once and only
// swaps the numbers, so that most of its time, and most kills, fall inside the store's write.
class RecordTexts {
public:
    explicit RecordTexts(int fillerLength) {
        SaveSerialization s;
        s.lastBuyOpportunity = fillerLength;
        s.name = "writer @ " + fillerOf(fillerLength);
        s.rang = 111111111;
        s.money = 222222222;
        text_ = s.ToJson();
        name_ = text_.find("writer @");
        rang_ = text_.find("111111111");
        money_ = text_.find("222222222");
    }
    std::string number(int64_t n) const {
        std::string t = text_;
        t.replace(money_, 9, std::to_string(n * 3));
        t.replace(rang_, 9, std::to_string(n));
        t.replace(name_, 8, "writer " + std::to_string(n));
        return t;
    }

private:
    std::string text_;
    size_t name_, rang_, money_;
};

[[noreturn]] void writeForever(const std::filesystem::path& dir, int readyFd, int fillerLength) {
    alarm(20);  // never outlive a parent that failed to kill us
    auto prefs = openPrefs(dir, "crash");
    if (!prefs) _exit(3);
    auto current = SaveSerialization::ReadFrom(*prefs);
    int64_t n = current ? current->rang : 0;
    RecordTexts texts(fillerLength);
    test::tellReady(readyFd);
    for (;;) PlayerPrefsSafe::SetString(*prefs, SaveSerialization::kPrefsKey, texts.number(++n));
}

}  // namespace

TEST(SaveDurability, WritersKilledAtRandomLeaveAnIntactRecord) {
    test::TempDir dir;
    {
        auto prefs = openPrefs(dir.path(), "crash");
        ASSERT_TRUE(prefs);
        SaveSerialization first;
        first.name = "writer 0 ";
        first.WriteTo(*prefs);
    }
    constexpr int kRounds = 200;
    std::mt19937 gen(20240601);
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    int64_t last = 0;
    int advancedRounds = 0;
    auto started = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
        // Most kills land among the writes; every fourth may land while the writer opens and recovers the file.
        bool waitReady = round % 4 != 0;
        int filler = 1000 + (round * 7919) % 80000;
        auto killed = test::killPartway([&](int readyFd) { writeForever(dir.path(), readyFd, filler); },
                                        waitReady ? 10000 : 0, std::chrono::microseconds(delayMicros(gen)));
        if (waitReady) {
            EXPECT_TRUE(killed.ready) << "round " << round << ": writer not ready";
        }
        ASSERT_TRUE(killed.bySignal) << "round " << round << ": writer ended early";

        auto prefs = openPrefs(dir.path(), "crash");
        ASSERT_TRUE(prefs) << "round " << round;
        auto record = SaveSerialization::ReadFrom(*prefs);
        ASSERT_TRUE(record) << "round " << round << ": no intact record after the crash";
        ASSERT_TRUE(consistent(*record)) << "round " << round << ": a record mixed from two writes, number "
                                         << record->rang;
        ASSERT_GE(record->rang, last) << "round " << round << ": a committed record was lost";
        advancedRounds += record->rang > last;
        last = record->rang;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("[ crash    ] %d rounds, %d with new records, %lld records written, %.1f s\n", kRounds,
                advancedRounds, static_cast<long long>(last), seconds);
    EXPECT_GT(advancedRounds, 0) << "the writers never got a record written: the test proved nothing";
}

namespace {

// The banker's matches: match n pays 7 money and 10 experience, so a record that banked k matches holds
// 40 + 7k money and 10k experience, and its mark names match k.
MatchOutcome bankerMatch(int64_t n) {
    MatchOutcome o;
    o.matchId = "banker " + std::to_string(n);
    o.winner = true;
    o.matchMoney = 7;
    o.matchScore = 10;
    return o;
}

int64_t bankedCount(const Prefs& prefs) {
    std::string last = MatchBank::LastBanked(prefs);
    return last.empty() ? 0 : std::stoll(last.substr(std::string("banker ").size()));
}

[[noreturn]] void bankForever(const std::filesystem::path& dir, int readyFd) {
    alarm(20);
    auto app = test::makeDevice("banker");
    AppScope scope(*app);
    auto prefs = openPrefs(dir, "bank");
    if (!prefs) _exit(3);
    auto stored = SaveSerialization::ReadFrom(*prefs);
    if (!stored) _exit(5);
    SaveData sv(*stored);
    LevelCurve curve;
    test::tellReady(readyFd);
    for (int64_t n = bankedCount(*prefs) + 1;; ++n) {
        MatchBank::Bank(*prefs, sv, curve, bankerMatch(n));
        // The same end of match reached again pays nothing.
        MatchBank::Bank(*prefs, sv, curve, bankerMatch(n));
    }
}

}  // namespace

TEST(SaveDurability, AMatchKilledWhileBankingIsBankedOnceOrNotAtAll) {
    test::TempDir dir;
    auto app = test::makeDevice("checker");
    AppScope scope(*app);
    {
        auto prefs = openPrefs(dir.path(), "bank");
        ASSERT_TRUE(prefs);
        SaveData fresh;
        fresh.money = 40;
        SaveSerialization(fresh).WriteTo(*prefs);
    }
    constexpr int kRounds = 60;
    std::mt19937 gen(20261223);
    std::uniform_int_distribution<int> delayMicros(0, 30000);
    int64_t last = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto killed = test::killPartway([&](int readyFd) { bankForever(dir.path(), readyFd); }, 10000,
                                        std::chrono::microseconds(delayMicros(gen)));
        EXPECT_TRUE(killed.ready) << "round " << round << ": banker not ready";
        ASSERT_TRUE(killed.bySignal) << "round " << round << ": banker ended early";

        auto prefs = openPrefs(dir.path(), "bank");
        ASSERT_TRUE(prefs);
        auto record = SaveSerialization::ReadFrom(*prefs);
        ASSERT_TRUE(record) << "round " << round << ": the record was lost";
        int64_t k = bankedCount(*prefs);
        ASSERT_EQ(record->money, 40 + 7 * k) << "round " << round << ": record and mark disagree";
        ASSERT_EQ(record->rang, 10 * k) << "round " << round;
        ASSERT_GE(k, last) << "round " << round << ": a banked match was lost";
        last = k;
        // Coming back into the last match after the crash pays nothing again.
        if (k > 0) {
            SaveData sv(*record);
            LevelCurve curve;
            EXPECT_FALSE(MatchBank::Bank(*prefs, sv, curve, bankerMatch(k)));
            EXPECT_EQ(sv.money, 40 + 7 * k);
        }
    }
    std::printf("[ crash    ] %d rounds, %lld matches banked\n", kRounds, static_cast<long long>(last));
    EXPECT_GT(last, 0) << "no match was ever banked: the test proved nothing";
}
