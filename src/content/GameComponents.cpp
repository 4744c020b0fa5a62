#include "content/GameComponents.hpp"

#include "content/DemoMover.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerGameComponents(ComponentRegistry& r) {
    r.add<DemoMover>("DemoMover");
}

}  // namespace bw
