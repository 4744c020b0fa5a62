/*
 * Turns a press of the button on its own object into the start of single play.
 */
#include "frontend/SinglePlayButton.hpp"

#include "lobby/SinglePlay.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Button.hpp"

namespace bw {

void SinglePlayButton::Awake() {
    if (Button* b = gameObject().GetComponent<Button>()) b->onClick.AddListener([this] { OnClick(); });
    else Log::Warning("Play button '{}' has no Button", gameObject().name);
}

void SinglePlayButton::OnClick() {
    // Disabled first, so a second press cannot start another SinglePlay beside this one.
    if (Button* b = gameObject().GetComponent<Button>()) b->setInteractable(false);
    SinglePlay::begin(app(), std::string(SinglePlay::kArena));
}

}  // namespace bw
