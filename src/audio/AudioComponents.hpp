#pragma once

namespace bw {

class ComponentRegistry;

// The component types of this folder that scene and prefab files may name: the audio system.
void registerAudioComponents(ComponentRegistry& registry);

}  // namespace bw
