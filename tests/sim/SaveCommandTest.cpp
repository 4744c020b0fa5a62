// `brasswick-sim save`, run as the operator runs it, against device stores the game wrote.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/PlayerPrefsSafe.hpp"
#include "progression/SaveSerialization.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {
namespace {

struct Outcome {
    // Stays -1 when the command could not be started or was ended by a signal, so it cannot be
    // mistaken for a real exit code.
    int code = -1;
    std::string out;  // stdout and stderr
};

class SaveCommand : public testing::Test {
protected:
    void SetUp() override {
        // The name is the same for every test in this process, so whatever an earlier one left is
        // removed before the folder is made again.
        dir_ = std::filesystem::temp_directory_path() / ("bw-save-command-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    Outcome sim(const std::string& args) const {
        std::string cmd = std::string(BW_TEST_BINARY_DIR) + "/brasswick-sim save " + args + " --data '" +
                          dir_.string() + "' 2>&1";
        Outcome r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        int status = pclose(p);
        // pclose returns a wait status, not an exit code, and WEXITSTATUS means something only
        // after WIFEXITED has confirmed a normal exit.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    std::filesystem::path store() const { return prefsFilePath(dir_, "default"); }
    std::string bytes(const std::filesystem::path& f) const {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Writes through the game's own serialization, so the command reads a record in the form the
    // game stores.
    void writeRecord(const std::string& name, int money) {
        auto prefs = openPrefs(dir_, "default");
        ASSERT_TRUE(prefs);
        SaveSerialization s;
        s.name = name;
        s.money = money;
        s.WriteTo(*prefs);
        prefs->Save();
    }
    // Goes to the database directly, past the prefs layer. The message is allocated by SQLite and
    // has to be released with sqlite3_free, which accepts null.
    void sql(const char* statement) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store().c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        // Directory order is unspecified, so two listings can be compared only once sorted.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::filesystem::path dir_;
};

TEST_F(SaveCommand, ShowOnlyLooks) {
    writeRecord("Looker", 123);
    std::string before = bytes(store());
    auto listed = files();
    Outcome r = sim("show --compact");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("\"name\":\"Looker\""), std::string::npos) << r.out;
    EXPECT_EQ(bytes(store()), before);
    EXPECT_EQ(files(), listed) << "no -wal or -shm left beside it";

    // A file that is not a store is not made into one.
    std::ofstream(store(), std::ios::trunc) << "";
    // SQLite takes an empty file for a new, empty database. The command must report an error and
    // leave the file at zero bytes.
    r = sim("show");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(bytes(store()), "");
    EXPECT_EQ(files(), listed);
}

TEST_F(SaveCommand, ADeepRecordIsAnErrorLine) {
    {
        auto prefs = openPrefs(dir_, "default");
        // Stored through PlayerPrefsSafe, so the record passes the integrity check and reaches the
        // JSON parser. With a limit of 200 levels, the 201st bracket is the one refused, hence
        // column 201.
        PlayerPrefsSafe::SetString(*prefs, "Save", std::string(100000, '[') + std::string(100000, ']'));
        prefs->Save();
    }
    Outcome r = sim("show");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("the save record: nested deeper than 200 levels at line 1, column 201"), std::string::npos)
        << r.out;
}

// A record failing the integrity check at start: the game makes a new player, and the operator can still
// read the old one.
TEST_F(SaveCommand, TheRecordKeptAsideAtStartCanBeShown) {
    writeRecord("Veteran", 777777);
    {
        auto prefs = openPrefs(dir_, "default");
        std::string key = PlayerPrefsSafe::StringHash("_Save");
        std::string stored = prefs->GetString(key);
        // Picks a digit that differs from the present one whatever it is. Writing it back through
        // plain prefs leaves the integrity data as it was, so the record no longer matches it.
        stored[30] = stored[30] == '1' ? '2' : '1';  // one marker digit
        prefs->SetString(key, stored);
        prefs->Save();
    }
    // The game has not started on the damaged store yet, so nothing has been set aside and the
    // option must fail.
    Outcome r = sim("show --backup");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("no save record kept aside"), std::string::npos) << r.out;
    {
        AppConfig cfg;
        cfg.echoLog = false;
        cfg.dataDir = dir_;
        // Starting the game here is what moves the damaged record aside. The block closes the App
        // before the command opens the same store.
        App app(cfg);
        AppScope scope(app);
        GameObject::Create("SaveSystem")->AddComponent<SaveSystem>();
        EXPECT_NE(SaveSystem::sv().name, "Veteran");
        EXPECT_TRUE(app.log().contains("fails the integrity check"));
    }
    r = sim("show --backup --compact");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("the record inside (integrity not checked):"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\":\"Veteran\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"money\":777777"), std::string::npos) << r.out;
    r = sim("show");
    EXPECT_EQ(r.code, 0) << "the new player's record";
    EXPECT_EQ(r.out.find("Veteran"), std::string::npos) << r.out;
}

TEST_F(SaveCommand, ResetSaysSoWhenTheStoreRefusesTheRemoval) {
    writeRecord("Stays", 5);
    // The trigger aborts each DELETE on the table, so the removal fails inside SQLite although the
    // file itself can be written.
    sql("CREATE TRIGGER keep BEFORE DELETE ON prefs BEGIN SELECT RAISE(ABORT, 'this store is read-only'); END");
    Outcome r = sim("reset");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("could not be removed"), std::string::npos) << r.out;
    // The semicolon matters: the failure text also contains "removed", and only the success
    // message continues with "removed;".
    EXPECT_EQ(r.out.find("removed;"), std::string::npos) << r.out;

    sql("DROP TRIGGER keep");
    r = sim("reset");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("removed; the next start makes a new player"), std::string::npos) << r.out;
    // A reset creates no new record itself, so until the game starts again there is nothing to
    // show.
    EXPECT_EQ(sim("show").code, 1);
}

}  // namespace
}  // namespace bw
