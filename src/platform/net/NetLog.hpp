#pragma once
#include <cstddef>
#include <string>

#include "platform/engine/Log.hpp"

namespace bw {

// The room service's own log: it runs outside any App (in the dedicated server, or beside the Apps of the
// in-process network), so it is a Log of its own, quiet and shorter by default.
class NetLog : public Log {
public:
    explicit NetLog(std::string name = "room", bool echo = false, size_t capacity = 5000)
        : Log(std::move(name), echo, capacity) {}
};

}  // namespace bw
