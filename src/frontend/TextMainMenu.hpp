#pragma once
#include <string>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class Text;

// Fills the main menu's labels from the language record and shows the player's level, rank, rating, name
// and premium currency. Labels are authored as references by the names of the texts they show
// ("quickStart", "fuckGoBack3", "qualityNames": [...]); a label the menu does not have is skipped.
// Refills whenever a language is loaded while it is on screen.
class TextMainMenu : public Component, public SceneSingleton<TextMainMenu> {
public:
    void updLang();
    void UpdateMoney();

    // "^//- {0} - {1} {2}": the level's title, then level + 1 and the word "level" in the order the
    // language puts them.
    static std::string LevelLine(int level);
    static std::string RankHeader(int rank);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::vector<Ref<Text>> labels_;  // by the table of plain labels
    std::vector<Ref<Text>> qualityNames_, controlNames_;
    Ref<Text> playerRang_, rating_, rankHeader_, expHeader_, waitLoading_, playerName_, btc_;
    int langListener_ = 0;
};

}  // namespace bw
