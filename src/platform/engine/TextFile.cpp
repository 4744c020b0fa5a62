/*
 * Reads whole files, as raw bytes or as parsed JSON.
 */
#include "platform/engine/TextFile.hpp"

#include <fstream>
#include <sstream>

namespace bw {

std::optional<std::string> ReadTextFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& file) {
    std::optional<std::string> text = ReadTextFile(file);
    if (!text) return std::nullopt;
    // Broken JSON throws nothing here: it comes back as a discarded value, so callers must check
    // is_discarded() as well as the optional.
    return nlohmann::json::parse(*text, nullptr, false);
}

}  // namespace bw
