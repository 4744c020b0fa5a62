#include "progression/ProgressionComponents.hpp"

#include "platform/engine/ComponentRegistry.hpp"
#include "progression/ExFill.hpp"
#include "progression/RemoteConfig.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

void registerProgressionComponents(ComponentRegistry& r) {
    r.add<SaveSystem>("SaveSystem");
    r.add<ExFill>("ExFill");
    r.add<RemoteConfig>("RemoteConfig");
}

}  // namespace bw
