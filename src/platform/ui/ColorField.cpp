/*
 * Reads number lists and colours from authored fields. readColor goes through readNumbers and
 * copies the components out at once, because the list is shared by later reads on the thread.
 */
#include "platform/ui/ColorField.hpp"

#include <vector>

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

const std::vector<float>* readNumbers(const FieldReader& f, std::string_view field) {
    thread_local std::vector<float> numbers;
    return f.read(field, numbers) ? &numbers : nullptr;
}

bool readColor(const FieldReader& f, std::string_view field, Color& out, std::string_view who) {
    const std::vector<float>* read = readNumbers(f, field);
    if (!read) return false;
    const std::vector<float>& c = *read;
    if (c.size() != 3 && c.size() != 4) {
        Log::Warning("{}: {} must be [r, g, b] or [r, g, b, a]", who, field);
        return false;
    }
    // A colour of three numbers is opaque: [1, 0, 0] becomes (1, 0, 0, 1).
    out = {c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f};
    return true;
}

}  // namespace bw
