#include "match/MatchComponents.hpp"

#include "match/GameManager.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerMatchComponents(ComponentRegistry& r) {
    r.add<GameManager>("GameManager");
}

}  // namespace bw
