/*
 * Takes the bar's fill from the level curve's progress for the live save, or zero without a
 * SaveSystem.
 */
#include "progression/ExFill.hpp"

#include "platform/engine/FieldReader.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

void ExFill::PlayStart() {
    SaveSystem* s = SaveSystem::inst();
    fillAmount = s ? s->levelCurve().LevelProgress(SaveSystem::sv()) : 0.0f;
}

void ExFill::Deserialize(const FieldReader& f) { f.read("cofOfFill", cofOfFill); }

}  // namespace bw
