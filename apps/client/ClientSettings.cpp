/*
 * Reads and writes the settings as JSON and works out which directories they live in. load checks
 * each value by itself and assigns only what passes, so a bad entry leaves that member as it was
 * and the rest still loads. save writes a complete neighbouring file and then renames it over the
 * real one.
 */
#include "ClientSettings.hpp"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

using json = nlohmann::json;

namespace {
// An empty variable counts as unset. With neither the variable nor HOME usable, the directory
// falls under the current working directory.
std::filesystem::path xdg(const char* var, const char* fallback) {
    if (const char* v = std::getenv(var); v && *v) return std::filesystem::path(v) / "brasswick";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / fallback / "brasswick";
    return std::filesystem::current_path() / ".brasswick";
}
constexpr int kMinSide = 320;
constexpr int kMaxSide = 16384;
}  // namespace

std::filesystem::path ClientSettings::defaultPath() { return xdg("XDG_CONFIG_HOME", ".config") / "settings.json"; }
std::filesystem::path ClientSettings::defaultDataDir() { return xdg("XDG_DATA_HOME", ".local/share"); }

bool ClientSettings::load(const std::filesystem::path& file) {
    std::error_code ec;
    // A path that cannot be examined also reports false here, and is treated like a missing file.
    if (!std::filesystem::exists(file, ec)) return true;
    std::string error;
    auto parsed = readJsonFile(file, error);
    if (!parsed) {
        Log::Warning("Settings not read: {}; using the defaults", error);
        return false;
    }
    const json& doc = *parsed;
    // False is returned only when the document as a whole is unusable; bad single entries are
    // logged and the result stays true.
    if (!doc.is_object()) {
        Log::Warning("Settings file {} is not a JSON object; using the defaults", file.string());
        return false;
    }
    if (auto w = doc.find("window"); w != doc.end() && w->is_object()) {
        // Both limits are included, so 320 and 16384 pass. A fractional number such as 1280.5 or a
        // string is refused, and target keeps its value.
        auto side = [&](const char* key, int& target) {
            auto it = w->find(key);
            if (it == w->end()) return;
            int v = 0;
            if (it->is_number_integer() && jsonNumber(*it, v) && v >= kMinSide && v <= kMaxSide)
                target = v;
            else
                Log::Warning("Settings: window {} must be a whole number from {} to {}; keeping {}", key, kMinSide,
                             kMaxSide, target);
        };
        side("width", windowWidth);
        side("height", windowHeight);
        if (auto it = w->find("fullscreen"); it != w->end() && it->is_boolean()) fullscreen = it->get<bool>();
    }
    if (auto it = doc.find("volume"); it != doc.end()) {
        float v = -1;
        if (jsonNumber(*it, v) && v >= 0 && v <= 1) volume = v;
        else Log::Warning("Settings: volume must be from 0 to 1; keeping {}", volume);
    }
    if (auto it = doc.find("bindings"); it != doc.end()) {
        std::string err;
        if (!InputMapping::parseBindings(it->dump(), bindings, err))
            Log::Warning("Settings: bindings ignored: {}", err);
    }
    return true;
}

bool ClientSettings::save(const std::filesystem::path& file) const {
    json doc;
    doc["window"] = {{"width", windowWidth}, {"height", windowHeight}, {"fullscreen", fullscreen}};
    doc["volume"] = volume;
    // Parsed back into JSON so the bindings are nested as a value and not stored as a quoted
    // string; load does the reverse with dump.
    doc["bindings"] = json::parse(InputMapping::bindingsToJson(bindings));
    std::error_code ec;
    // A failure here is not checked, since opening the file below then fails and is reported
    // there.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path tmp = file;
    tmp += ".new";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << doc.dump(2) << '\n';
        // Flushing before the test brings out write errors still held in the buffer. The enclosing
        // block closes the stream before the rename.
        out.flush();
        if (!out) {
            Log::Warning("Settings could not be written to {}", tmp.string());
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        Log::Warning("Settings could not be saved as {}: {}", file.string(), ec.message());
        return false;
    }
    return true;
}

}  // namespace bw
