/*
 * Adds three frontend component types to the registry it is given, each under a string equal to
 * its class name.
 */
#include "frontend/FrontendComponents.hpp"

#include "frontend/QuestsPanel.hpp"
#include "frontend/SinglePlayButton.hpp"
#include "frontend/TextMainMenu.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerFrontendComponents(ComponentRegistry& r) {
    r.add<TextMainMenu>("TextMainMenu");
    r.add<SinglePlayButton>("SinglePlayButton");
    r.add<QuestsPanel>("QuestsPanel");
}

}  // namespace bw
