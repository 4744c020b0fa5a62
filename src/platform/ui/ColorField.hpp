#pragma once
#include <string_view>
#include <vector>

#include "platform/ui/Color.hpp"

namespace bw {

class FieldReader;

// Reads an authored colour, [r, g, b] or [r, g, b, a]; any other shape is logged with `who` and leaves `out`
// as it was.
bool readColor(const FieldReader& f, std::string_view field, Color& out, std::string_view who);

// Reads an authored list of numbers into one list kept per thread, good until the next read on the thread: a text
// made mid-fight (a damage number) reads its fields without the heap. Null when the field is absent or not numbers.
const std::vector<float>* readNumbers(const FieldReader& f, std::string_view field);

}  // namespace bw
