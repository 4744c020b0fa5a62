#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "ProgressionTestSupport.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/PlayerPrefsSafe.hpp"
#include "progression/SaveSerialization.hpp"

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
    char ready = 1;
    if (write(readyFd, &ready, 1) != 1) _exit(4);
    for (;;) PlayerPrefsSafe::SetString(*prefs, SaveSerialization::kPrefsKey, texts.number(++n));
}

bool waitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    char c;
    return poll(&p, 1, timeoutMs) == 1 && read(fd, &c, 1) == 1;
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
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        std::fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) writeForever(dir.path(), pipeFds[1], 1000 + (round * 7919) % 80000);
        // Most kills land among the writes; every fourth may land while the writer opens and recovers the file.
        if (round % 4 != 0) {
            EXPECT_TRUE(waitReadable(pipeFds[0], 10000)) << "round " << round << ": writer not ready";
        }
        usleep(static_cast<useconds_t>(delayMicros(gen)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        close(pipeFds[0]);
        close(pipeFds[1]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round << ": writer ended early";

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
