#pragma once
#include <string>
#include <vector>

#include "platform/engine/Component.hpp"

namespace bw {

// The language button (main menu and pause menu): each click moves to the next language of `langArray`,
// stores it and reloads the texts. The button shows the flag (or the name) of the language in use.
class SwitchLang : public Component {
public:
    std::vector<std::string> langArray;  // defaults to every language we ship
    std::vector<std::string> flags;      // one picture per entry of langArray, same order
    std::vector<std::string> captions;   // or one name per entry, written to the button's text
    int langIndex = 1;                   // 1-based position of the current language
    std::string image;                   // the flag the button shows

    void OnClick();

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;

private:
    void showFlag();
};

}  // namespace bw
