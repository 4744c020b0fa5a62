#pragma once
#include <string_view>

#include "platform/ui/Color.hpp"

namespace bw {

class FieldReader;

// Reads an authored colour, [r, g, b] or [r, g, b, a]; any other shape is logged with `who` and leaves `out`
// as it was.
bool readColor(const FieldReader& f, std::string_view field, Color& out, std::string_view who);

}  // namespace bw
