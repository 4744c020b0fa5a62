#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"
#include "match/UIMoney.hpp"

namespace bw {

class PlayerData;

// The scoreboard: the top three of the match by match money, and the ranking questions the end of the match
// asks. Ranking everywhere: highest money first, equal amounts in list order.
class TopPlayersPanel : public Component, public SceneSingleton<TopPlayersPanel> {
public:
    using SceneSingleton<TopPlayersPanel>::inst;

    std::array<Ref<Text>, 3> nicknames;
    std::array<Ref<Text>, 3> scores;
    std::array<Ref<UIMoney>, 3> scoresScripts;
    Ref<WidgetAnimation> AnimationTopOne;
    std::string LastTopOne;

    void SetTexts(const std::vector<PlayerData*>& players, bool noAnimation);

    // What the ranking reads of a player.
    struct Standing {
        int viewId = -1;
        int team = -1;
        int64_t money = 0;
        bool local = false;
    };
    static std::vector<Standing> Standings(const std::vector<PlayerData*>& players);
    // Highest money first; equal amounts keep their order.
    static std::vector<size_t> RankOrder(const std::vector<Standing>& s);
    static int PlayerPlace(const std::vector<Standing>& s, int viewId);
    static int TopOne(const std::vector<Standing>& s);
    static int TopTeam(const std::vector<Standing>& s);
    static bool LocalPlayerBestContribution(const std::vector<Standing>& s);

    // 1-based place of the player whose networked object has `viewId`; -1 if none.
    static int PlayerPlace(const std::vector<PlayerData*>& players, int viewId);
    // The view id of the leader; -1 for no players.
    static int TopOne(const std::vector<PlayerData*>& players);
    // Over the first four by money: 1 when team 1's total is at least team 0's (a tie goes to team 1), else 0.
    static int TopTeam(const std::vector<PlayerData*>& players);
    // The local player earned more than the rest of his team together (the first four by money).
    static bool LocalPlayerBestContribution(const std::vector<PlayerData*>& players);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void showRow(size_t row, const std::string& name, int64_t money);
    void clearRow(size_t row);
};

}  // namespace bw
