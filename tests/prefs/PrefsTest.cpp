/*
 * Exercises the preference store through its public interface, on disk and in memory. Most checks
 * write values, let the store go out of scope, reopen the same profile and read back, so they
 * cover what reached the file and not just what the object remembers. Defaults passed to the
 * getters differ from the stored values, which makes a missing or mistyped entry visible. Each
 * test works in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/prefs/Prefs.hpp"

using namespace bw;
namespace fs = std::filesystem;

namespace {

// Owns a folder for the length of one test. It must be created while a test is running, since the
// path uses the current test's name. A second instance in the same test would get the same path
// and wipe the first one's files.
class TempDir {
public:
    TempDir() {
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("bw-prefs-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // Clears anything left at this path by a run that ended before its destructor.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A fixed seed gives the same bytes on every run, so a failure can be repeated.
std::string randomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

using namespace std::string_literals;

}  // namespace

TEST(Prefs, ValuesSurviveCloseAndReopen) {
    // Declared before any store, so the stores are destroyed first and the folder is removed last.
    TempDir dir;
    {
        auto p = openPrefs(dir.path(), "alice");
        ASSERT_TRUE(p);
        p->SetInt("TimesOfLaunch", -7);
        p->SetFloat("MusicVolume", 0.5f);
        p->SetFloat("Odd", std::nanf(""));
        p->SetString("Language", "ru-RU");
        p->SetString("Empty", "");
        // The same key is written as an int and then as text; the later write must replace both
        // value and type.
        p->SetInt("Retyped", 3);
        p->SetString("Retyped", "now text");
        p->SetInt("Gone", 1);
        p->DeleteKey("Gone");
        p->SetStrings({{"a", "1"}, {"b", "2"}});
        p->Save();
    }
    EXPECT_TRUE(fs::exists(dir.path() / "alice.prefs.sqlite"));
    {
        auto p = openPrefs(dir.path(), "alice");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetInt("TimesOfLaunch"), -7);
        EXPECT_EQ(p->GetFloat("MusicVolume"), 0.5f);
        // The default is an ordinary number, so only a stored NaN passes.
        EXPECT_TRUE(std::isnan(p->GetFloat("Odd", 1.0f)));
        EXPECT_EQ(p->GetString("Language"), "ru-RU");
        EXPECT_TRUE(p->HasKey("Empty"));
        EXPECT_EQ(p->GetString("Empty", "default"), "");
        EXPECT_EQ(p->GetString("Retyped"), "now text");
        // Getting 42 shows that the earlier int 3 is no longer readable.
        EXPECT_EQ(p->GetInt("Retyped", 42), 42);
        EXPECT_FALSE(p->HasKey("Gone"));
        EXPECT_EQ(p->GetString("a") + p->GetString("b"), "12");
        // Another profile is another file.
        auto other = openPrefs(dir.path(), "bob");
        ASSERT_TRUE(other);
        EXPECT_FALSE(other->HasKey("Language"));
        // No Save follows, so the reopen below also checks that the deletion lasts once the store
        // is closed.
        p->DeleteAll();
    }
    auto p = openPrefs(dir.path(), "alice");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->HasKey("TimesOfLaunch"));
    EXPECT_FALSE(p->HasKey("a"));
}

TEST(Prefs, HostileKeysAndValuesAreStoredVerbatim) {
    TempDir dir;
    const std::string big = randomBytes(1 << 20, 7);
    // The s suffix keeps the bytes after a NUL; a plain literal would end at the first one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'); DROP TABLE prefs; --", "x' OR '1'='1"},
        {"quote\"d", "\"'\\;"},
        {"nul\0one"s, "v\0a\0l"s},
        {"nul\0two"s, "other"},  // differs from the key above only after the NUL byte
        {"", "empty key"},
        {"empty value", ""},
        {big, "value of a 1 MB key"},
        {"1 MB value", big},
        {"\xff\xfe not UTF-8", "\xc3\x28"},
    };
    {
        auto p = openPrefs(dir.path(), "hostile");
        ASSERT_TRUE(p);
        for (auto& [k, v] : cases) p->SetString(k, v);
        // This scope ends without Save, so closing the store has to be enough to keep both single
        // and batch writes.
        p->SetStrings({{"batch\0"s, big}, {"batch'", "'"}});
    }
    auto p = openPrefs(dir.path(), "hostile");
    ASSERT_TRUE(p) << "the store must still open, its table intact";
    for (auto& [k, v] : cases) {
        ASSERT_TRUE(p->HasKey(k)) << "key of " << k.size() << " bytes";
        // Comparing inside EXPECT_TRUE keeps a failure from printing a megabyte of raw bytes.
        EXPECT_TRUE(p->GetString(k, "missing") == v) << "value of key of " << k.size() << " bytes";
    }
    EXPECT_EQ(p->GetString("batch\0"s), big);
    EXPECT_EQ(p->GetString("batch'"), "'");
    EXPECT_FALSE(p->HasKey("nul")) << "a key is not cut at its NUL byte";
    // Deleting must match the whole key as well: the sibling sharing the first four bytes has to
    // stay.
    p->DeleteKey("nul\0one"s);
    EXPECT_FALSE(p->HasKey("nul\0one"s));
    EXPECT_TRUE(p->HasKey("nul\0two"s));
}

TEST(Prefs, ReadingWithAnotherTypeGivesTheDefault) {
    TempDir dir;
    // Factories let one set of checks run on both stores, which must agree on type rules.
    std::vector<std::pair<const char*, std::function<std::unique_ptr<Prefs>()>>> stores = {
        {"memory", [] { return makeMemoryPrefs(); }},
        {"sqlite", [&] { return openPrefs(dir.path(), "types"); }},
    };
    for (auto& [label, make] : stores) {
        SCOPED_TRACE(label);
        auto p = make();
        ASSERT_TRUE(p);
        p->SetInt("i", 5);
        p->SetFloat("f", 2.5f);
        p->SetString("s", "12");
        EXPECT_EQ(p->GetFloat("i", -1.0f), -1.0f);
        EXPECT_EQ(p->GetString("i", "d"), "d");
        EXPECT_EQ(p->GetInt("f", -1), -1);
        EXPECT_EQ(p->GetString("f", "d"), "d");
        EXPECT_EQ(p->GetInt("s", -1), -1) << "a numeric text is still text";
        EXPECT_EQ(p->GetFloat("s", -1.0f), -1.0f);
        EXPECT_EQ(p->GetInt("missing", 9), 9);
        // The mismatched reads above must neither remove nor convert the entries, so the original
        // types still read back.
        EXPECT_TRUE(p->HasKey("i") && p->HasKey("f") && p->HasKey("s"));
        EXPECT_EQ(p->GetInt("i"), 5);
        EXPECT_EQ(p->GetFloat("f"), 2.5f);
        EXPECT_EQ(p->GetString("s"), "12");
    }
}

TEST(Prefs, BadProfilesAndBrokenFilesAreRefused) {
    TempDir dir;
    for (const char* bad : {"", "../escape", "a/b", ".hidden", "a\\b", "x y"})
        EXPECT_EQ(openPrefs(dir.path(), bad), nullptr) << "'" << bad << "'";
    // Joined to the folder unchecked, "../escape" would have created its file one level up.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.prefs.sqlite"));
    {
        // The inner scope closes the stream, so the bytes are on disk before the store tries to
        // open them.
        std::ofstream junk(dir.path() / "junk.prefs.sqlite", std::ios::binary);
        junk << std::string(8192, 'z');
    }
    EXPECT_EQ(openPrefs(dir.path(), "junk"), nullptr) << "a file that is not a store is reported, not used";
    auto mem = openPrefs({}, "anything");
    ASSERT_TRUE(mem) << "no folder means a store in memory";
    mem->SetInt("k", 1);
    EXPECT_EQ(mem->GetInt("k"), 1);
}
