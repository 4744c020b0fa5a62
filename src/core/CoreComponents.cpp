/*
 * Registers the core component types; types and names pair up by position, so both lists must keep
 * the same order.
 */
#include "core/CoreComponents.hpp"

#include "core/GameData.hpp"
#include "core/LangSystem.hpp"
#include "core/SwitchLang.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerCoreComponents(ComponentRegistry& r) {
    r.addAll<GameData, LangSystem, SwitchLang>({"GameData", "LangSystem", "SwitchLang"});
}

}  // namespace bw
