#pragma once
#include <functional>
#include <string>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

class App;
struct ConfigResponse;

// The game's own promotional banner (the aircraft): its caption, the tap on it and its flight.
class AdsAircraft : public Component {
public:
    Ref<Text> text;
    Ref<Button> button;
    Ref<WidgetAnimation> anime;
    void Deserialize(const FieldReader& f) override;
};

// Flies the banner when the remote settings give it a caption: after "AdsIntegration_Aircraft_Delay" seconds,
// then again every "AdsIntegration_Aircraft_Timeout" seconds; a tap opens "AdsIntegration_Aircraft_Url".
class AdsIntManager : public Component {
public:
    Ref<AdsAircraft> aircraft;
    int flights = 0;  // banner appearances so far

    void ApplyRemoteSettings(const ConfigResponse& response);

    // Opens a link in the system's browser; the program sets how (the default only logs and records it).
    static std::function<void(const std::string&)>& opener(App& app);
    static const std::string& lastOpened(App& app);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Routine Banner();
    void show(bool shown);
    int fetchListener_ = -1;
};

}  // namespace bw
