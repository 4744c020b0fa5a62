// The desktop client's settings file, broken or hostile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "client/ClientSettings.hpp"
#include "platform/engine/App.hpp"

namespace bw {
namespace {

// The settings path lies in a temporary directory named after the process, so test processes
// running side by side do not share it. app_ must stay declared before scope_, which is built from
// it and ends first.
class Settings : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("bw-client-settings-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path write(const std::string& text) {
        // The stream is a temporary and closes at the end of this statement, so the text is
        // written out before load opens the file.
        std::ofstream(file()) << text;
        return file();
    }
    std::filesystem::path file() const { return dir_ / "settings.json"; }

    static AppConfig config() {
        AppConfig c;
        c.echoLog = false;
        return c;
    }
    App app_{config()};
    AppScope scope_{app_};
    std::filesystem::path dir_;
};

TEST_F(Settings, HostileFilesKeepTheDefaultsWithALine) {
    struct Case {
        const char* name;
        std::string text;
        const char* log;
    } cases[] = {
        {"deep nesting", std::string(70000, '['), "nested deeper than 200 levels at line 1, column 201"},
        {"number out of range", R"({"volume": 1e400})", "malformed JSON, number overflow parsing '1e400'"},
        {"not an object", "[1]", "is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing keeps a line logged for one case from satisfying the next.
        app_.log().clear();
        ClientSettings s;
        EXPECT_FALSE(s.load(write(c.text)));
        EXPECT_EQ(s.windowWidth, ClientSettings{}.windowWidth);
        EXPECT_TRUE(app_.log().contains(file().string())) << "names the file";
        EXPECT_TRUE(app_.log().contains(c.log));
    }
}

TEST_F(Settings, AWindowSideBeyondAnIntIsNotReadAsAnother) {
    ClientSettings s;
    // 4294967616 is 2^32 + 320. Cut to 32 bits it would become 320, the smallest width allowed, so
    // the range must be checked on the full number. Only the width falls back; the rest is still
    // read.
    EXPECT_TRUE(s.load(write(R"({"window": {"width": 4294967616, "height": 800}, "volume": 0.5})")));
    EXPECT_EQ(s.windowWidth, 1280) << "not 320";
    EXPECT_EQ(s.windowHeight, 800);
    EXPECT_EQ(s.volume, 0.5f);
    EXPECT_TRUE(app_.log().contains("window width must be a whole number from 320 to 16384; keeping 1280"));
}

TEST_F(Settings, AFifoIsNotWaitedOn) {
    // Opening a FIFO for reading normally blocks until a writer comes, so the file type has to be
    // known before such an open.
    ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
    ClientSettings s;
    EXPECT_FALSE(s.load(file())) << "returns at once: nobody writes to it";
    EXPECT_TRUE(app_.log().contains("settings.json: not a regular file"));
}

}  // namespace
}  // namespace bw
