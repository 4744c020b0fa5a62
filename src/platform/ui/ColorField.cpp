#include "platform/ui/ColorField.hpp"

#include <vector>

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

bool readColor(const FieldReader& f, std::string_view field, Color& out, std::string_view who) {
    // Read into one list kept per thread: a text made mid-fight (a damage number) reads its colour without the heap.
    thread_local std::vector<float> c;
    if (!f.read(field, c)) return false;
    if (c.size() != 3 && c.size() != 4) {
        Log::Warning("{}: {} must be [r, g, b] or [r, g, b, a]", who, field);
        return false;
    }
    out = {c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f};
    return true;
}

}  // namespace bw
