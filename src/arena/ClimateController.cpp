/*
 * Turns one seed into the whole weather: whether it falls, how fast, how slanted and how dense.
 * Start fills in missing references, decides once and subscribes, and each later event runs the
 * same decision again from scratch. Nothing is carried over between runs but the falling flag.
 */
#include "arena/ClimateController.hpp"

#include <limits>

#include "combat/MatchState.hpp"
#include "core/NetMessages.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetRoom.hpp"
#include "progression/RemoteConfig.hpp"

namespace bw {

void ClimateController::Deserialize(const FieldReader& f) { BW_READ_FIELDS(f, weather, audioSource); }

void ClimateController::Start() {
    if (!weather) weather = gameObject().GetComponent<ParticleSystem>();
    if (!audioSource) audioSource = gameObject().GetComponent<AudioSource>();
    UpdateSettings();
    onUpdate_ = events<UpdateSettingsEvent>(app()).subscribe([this](const UpdateSettingsEvent&) { UpdateSettings(); });
}

void ClimateController::OnDestroy() { onUpdate_.reset(); }

void ClimateController::UpdateSettings() {
    UpdateSettings(RemoteConfig::Get(RemoteFloat::ClimateController_PrecipitationChance));
}

void ClimateController::UpdateSettings(float precipitationChance) {
    int32_t s = 0;
    NetRoom* room = NetClient::of(app()).CurrentRoom();
    // Outside a room, or in one that carries no seed, a local number stands in and the weather is
    // this device's own.
    if (!room || !room->CustomProperties().tryGet(RoomProps::ROOM_RANDOM_SEED, s))
        s = app().random().Range(0, std::numeric_limits<int32_t>::max());
    // A generator of the weather's own: re-seeding the App's shared one on every clock sync would replay the
    // same draws to everything else on the device.
    Random r(static_cast<uint32_t>(s));
    // A draw of 0.3 falls at a chance of 0.4 and stays dry at 0.2.
    float chance = r.value();
    ParticleSystem* ps = weather.get();
    falling_ = chance <= precipitationChance;
    if (!falling_) {
        if (ps) ps->gameObject().SetActive(false);
        if (AudioSource* a = audioSource.get()) a->Stop();
        return;
    }
    if (!ps) return;
    ps->gameObject().SetActive(true);
    ps->Stop();
    ps->Clear();
    ps->randomSeed = static_cast<uint32_t>(s);
    // Each draw starts again from the seed, so adding or reordering draws leaves the others
    // unchanged.
    auto draw = [&r, s](float lo, float hi) {
        r.InitState(static_cast<uint32_t>(s));
        return r.Range(lo, hi);
    };
    ps->simulationSpeed = draw(0.2f, 0.3f);
    ps->velocityOverLifetimeX = draw(-23.0f, 23.0f);
    MatchState* gm = MatchState::inst();
    // With a match of 600 and a clock at 450 the particles start at 150.
    ps->time = gm ? gm->timeOfMatch - gm->curretTime : 0;
    float k = draw(1.0f, 7.0f);
    ps->emission.rateOverTime = 220 * k;
    ps->emission.rateOverTimeMax = 260 * k;
    ps->Play();
    if (AudioSource* a = audioSource.get()) a->Play();
}

}  // namespace bw
