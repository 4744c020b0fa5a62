#include "core/Weapon.hpp"

#include <cmath>
#include <limits>

#include "platform/engine/Math.hpp"

namespace bw {

namespace {
// A partly spent hit still needs one more trigger pull, so quotients round up.
float timeToKill(float fireRate, float health, float damagePerHit) {
    if (!(damagePerHit > 0)) return std::numeric_limits<float>::infinity();
    return fireRate * std::ceil(health / damagePerHit);
}
}  // namespace

void Weapon::OnValidate() {
    typeBullet = static_cast<uint8_t>(TypeBullet);
    fireRate = 60.0f / FireRPM;
    DPS = static_cast<float>(RoundHalfEven(static_cast<double>(damage) / fireRate));
    float crit = static_cast<float>(damage) * 1.5f;
    TTK_300HP = timeToKill(fireRate, 300.0f, damage);
    TTK_200HP = timeToKill(fireRate, 200.0f, damage);
    TTK_300HP_Crit = timeToKill(fireRate, 300.0f, crit);
    TTK_200HP_Crit = timeToKill(fireRate, 200.0f, crit);
}

}  // namespace bw
