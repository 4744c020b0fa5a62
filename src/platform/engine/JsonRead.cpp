/*
 * Loads whole files under a size limit and turns JSON trouble into messages naming the source and,
 * where it can be found, the line and column. Failure comes back as text: readRegularFile returns
 * false with `error` set, and checkJsonNesting returns an empty string when the depth is within
 * bounds. The nesting check and jsonErrorOf both hand a byte offset to jsonErrorAt for the
 * position.
 */
#include "platform/engine/JsonRead.hpp"

#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace bw {

bool readRegularFile(const std::filesystem::path& file, std::string& text, std::string& error, uintmax_t maxBytes) {
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = fmt::format("{}: cannot be read (no such file)", file.string());
        return false;
    }
    // Checked before opening, since opening a pipe, for example, could block.
    if (!std::filesystem::is_regular_file(status)) {
        error = fmt::format("{}: not a regular file; not read", file.string());
        return false;
    }
    uintmax_t size = std::filesystem::file_size(file, ec);
    // A size that cannot be determined is no failure here; the loop below enforces the limit on
    // the bytes really read.
    if (!ec && size > maxBytes) {
        error = fmt::format("{}: {} bytes, more than the {} a file may have", file.string(), size, maxBytes);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot be read", file.string());
        return false;
    }
    text.clear();
    char buf[1 << 14];
    // A short last block makes read() fail but still leaves its bytes in gcount(). A file of 20000
    // bytes gives 16384, then 3616 through the second condition, then 0 and the loop ends.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        if (text.size() > maxBytes) {
            error = fmt::format("{}: more than the {} bytes a file may have", file.string(), maxBytes);
            return false;
        }
    }
    // Reaching the end also sets failure flags, so only bad() tells a real read error apart.
    if (in.bad()) {
        error = fmt::format("{}: read failed", file.string());
        return false;
    }
    return true;
}

std::string jsonErrorAt(std::string_view text, std::string_view source, std::string_view what, size_t at) {
    at = std::min(at, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return fmt::format("{}: {} at line {}, column {}", source, what, line, column);
}

std::string jsonErrorOf(std::string_view text, std::string_view source, const std::exception& e) {
    std::string what = e.what();
    // nlohmann's messages start with "[json.exception.kind.N] "; the rest is what the reader needs.
    if (!what.empty() && what.front() == '[') {
        size_t close = what.find("] ");
        if (close != std::string::npos) what.erase(0, close + 2);
    }
    // Parse errors already say "at line L, column C"; others (a number out of range) quote the token.
    if (what.find(" at line ") != std::string::npos) return fmt::format("{}: malformed JSON, {}", source, what);
    size_t open = what.find('\''), close = open == std::string::npos ? open : what.find('\'', open + 1);
    // Needs a token of at least one character, because searching for an empty one would match at
    // offset 0.
    if (close != std::string::npos && close > open + 1) {
        size_t found = text.find(std::string_view(what).substr(open + 1, close - open - 1));
        if (found != std::string_view::npos) return jsonErrorAt(text, source, "malformed JSON, " + what, found);
    }
    return fmt::format("{}: malformed JSON, {}", source, what);
}

// Brackets inside strings do not count. With maxDepth 2, "[[[" fails at offset 2.
std::string checkJsonNesting(std::string_view text, std::string_view source, size_t maxDepth) {
    size_t depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (inString) {
            // An escaped character is used up whatever it is, so in \\" the second backslash does
            // not shield the quote, which ends the string.
            if (escaped) escaped = false;
            else if (ch == '\\') escaped = true;
            else if (ch == '"') inString = false;
            continue;
        }
        if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > maxDepth)
                return jsonErrorAt(text, source, fmt::format("nested deeper than {} levels", maxDepth), i);
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            // The depth > 0 test keeps a stray closing bracket from wrapping the unsigned count;
            // such text is not reported here.
            --depth;
        }
    }
    return {};
}

}  // namespace bw
