#include "combat/MatchHud.hpp"

#include "platform/audio/AudioSource.hpp"

namespace bw {

void MatchHud::PlaySound(const std::string& clip) {
    if (AudioSource* as = audioSource.get()) as->PlayOneShot(clip);
}

}  // namespace bw
