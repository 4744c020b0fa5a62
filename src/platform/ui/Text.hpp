#pragma once
#include <string>

#include "platform/engine/Component.hpp"
#include "platform/ui/Color.hpp"

namespace bw {

// A text label, on screen or in the world (floating damage numbers, money pop-ups). Headless it keeps its
// content and colour; the client draws it.
class Text : public Component {
public:
    std::string text;
    Color color{};

    void Deserialize(const FieldReader& f) override;
};

}  // namespace bw
