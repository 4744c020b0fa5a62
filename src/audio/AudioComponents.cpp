/*
 * Lets scene and prefab files create the audio system by name.
 */
#include "audio/AudioComponents.hpp"

#include "audio/AudioSystem.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerAudioComponents(ComponentRegistry& r) {
    r.add<AudioSystem>("AudioSystem");
}

}  // namespace bw
