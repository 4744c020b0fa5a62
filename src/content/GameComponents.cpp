#include "content/GameComponents.hpp"

#include "content/CombatComponents.hpp"
#include "arena/CyclicSpaceView.hpp"
#include "audio/AudioSystem.hpp"
#include "combat/CameraFollow.hpp"
#include "combat/FootSteps.hpp"
#include "combat/Shadow.hpp"
#include "content/DemoMover.hpp"
#include "core/GameData.hpp"
#include "core/LangSystem.hpp"
#include "core/SwitchLang.hpp"
#include "frontend/TextMainMenu.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/net/NetView.hpp"
#include "platform/render/Camera.hpp"
#include "platform/physics2d/Physics2DComponents.hpp"
#include "platform/ui/UiComponents.hpp"
#include "progression/ExFill.hpp"
#include "progression/RemoteConfig.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

void registerGameComponents(ComponentRegistry& r) {
    registerPhysics2DComponents(r);
    registerUiComponents(r);
    registerCombatComponents(r);
    r.add<NetView>("NetView");
    r.add<GameManager>("GameManager");
    r.add<AudioSystem>("AudioSystem");
    r.add<Camera>("Camera");
    r.add<CameraFollow>("CameraFollow");
    r.add<CyclicSpaceView>("CyclicSpaceView");
    r.add<Shadow>("Shadow");
    r.add<FootSteps>("FootSteps");
    r.add<DemoMover>("DemoMover");
    r.add<SaveSystem>("SaveSystem");
    r.add<ExFill>("ExFill");
    r.add<GameData>("GameData");
    r.add<RemoteConfig>("RemoteConfig");
    r.add<LangSystem>("LangSystem");
    r.add<SwitchLang>("SwitchLang");
    r.add<TextMainMenu>("TextMainMenu");
}

}  // namespace bw
