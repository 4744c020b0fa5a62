#pragma once
#include <memory>
#include <string>

namespace bw {

struct ObjectSpec;

// A parsed template (a prefab file), shared by every instance made from it.
struct Prefab {
    std::string name;
    std::shared_ptr<const ObjectSpec> spec;
    explicit operator bool() const { return static_cast<bool>(spec); }
};

}  // namespace bw
