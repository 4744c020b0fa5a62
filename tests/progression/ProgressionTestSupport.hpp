/*
 * Gives the progression tests a scratch directory of their own and an App that knows the save
 * components.
 */
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "progression/ExFill.hpp"
#include "progression/SaveSystem.hpp"

namespace bw::test {

class TempDir {
public:
    TempDir() {
        // This is null outside a running test, so a TempDir may only be created inside one.
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep tests that run at the same time apart.
        path_ = std::filesystem::temp_directory_path() /
                ("bw-progression-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // Process ids come round again, so an earlier run may have left files here.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void registerSaveComponents(ComponentRegistry& r) {
    r.add<SaveSystem>("SaveSystem");
    r.add<ExFill>("ExFill");
}

inline std::unique_ptr<App> makeDevice(std::string name = "device", std::filesystem::path dataDir = {},
                                       uint32_t seed = 1) {
    AppConfig cfg;
    cfg.name = std::move(name);
    cfg.echoLog = false;
    cfg.seed = seed;
    cfg.dataDir = std::move(dataDir);
    cfg.registerComponents = registerSaveComponents;
    return std::make_unique<App>(cfg);
}

}  // namespace bw::test
