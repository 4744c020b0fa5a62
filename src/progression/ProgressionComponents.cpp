/*
 * Registers seven component types with the registry under the names scene and prefab files use;
 * the type list and the name list run in the same order and must change together.
 */
#include "progression/ProgressionComponents.hpp"

#include "platform/engine/ComponentRegistry.hpp"
#include "progression/AdsIntManager.hpp"
#include "progression/AdsManager.hpp"
#include "progression/ExFill.hpp"
#include "progression/RemoteConfig.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

void registerProgressionComponents(ComponentRegistry& r) {
    r.addAll<SaveSystem, ExFill, RemoteConfig, RewardedAdManager, DevAdsManager, AdsIntManager, AdsAircraft>(
        {"SaveSystem", "ExFill", "RemoteConfig", "RewardedAdManager", "DevAdsManager", "AdsIntManager", "AdsAircraft"});
}

}  // namespace bw
