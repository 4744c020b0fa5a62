/*
 * Plays the match's sounds and tells whether the health bar is visible; a missing reference means
 * silence or false, not an error.
 */
#include "combat/MatchHud.hpp"

#include "platform/audio/AudioSource.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/ui/Image.hpp"

namespace bw {

void MatchHud::PlaySound(const std::string& clip) {
    if (AudioSource* as = audioSource.get()) as->PlayOneShot(clip);
}

bool MatchHud::healthBarShown() const {
    const Image* bar = HP_ProgressFill.get();
    return bar && bar->gameObject().activeInHierarchy();
}

}  // namespace bw
