#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/RemoteConfigSource.hpp"

namespace bw {

// A settings document is one JSON object of key -> scalar. Members that are not scalars are logged and
// skipped; anything but an object is rejected (nullopt, with a log line naming `source`).
std::optional<RemoteValues> ParseRemoteValues(std::string_view json, std::string_view source);
std::string WriteRemoteValues(const RemoteValues& values);

}  // namespace bw
