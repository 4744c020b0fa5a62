#pragma once
#include <filesystem>
#include <string>

#include "platform/input/InputMapping.hpp"

namespace bw {

// The desktop settings file: window size and mode, key bindings, volume. Missing or broken parts fall back
// to defaults with a log line; saving writes a new file and swaps it in, so a crash never leaves half a file.
class ClientSettings {
public:
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    float volume = 0.8f;
    InputBindings bindings = InputBindings::defaults();

    // $XDG_CONFIG_HOME/brasswick/settings.json, else ~/.config/brasswick/settings.json.
    static std::filesystem::path defaultPath();
    // $XDG_DATA_HOME/brasswick, else ~/.local/share/brasswick: the device store.
    static std::filesystem::path defaultDataDir();

    // A missing file is not an error: the defaults stay.
    bool load(const std::filesystem::path& file);
    bool save(const std::filesystem::path& file) const;
};

}  // namespace bw
