/*
 * Ranks players by money and shows the leaders in up to three rows, or the two teams in Wingman
 * mode. The ranking rules work on plain Standing values; the overloads taking PlayerData convert
 * through Standings first. SetTexts is the display path: it sorts the players, fills or clears the
 * rows, and plays an animation when the name in the first row changes.
 */
#include "match/TopPlayersPanel.hpp"

#include <algorithm>

#include "combat/MatchState.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameEnums.hpp"
#include "core/LangSystem.hpp"
#include "core/RoomMode.hpp"
#include "match/UIMoney.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetView.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

namespace {

// Recurses through the whole subtree, so it also blanks texts that no field refers to.
void clearTexts(GameObject& o) {
    if (Text* t = o.GetComponent<Text>()) t->text.clear();
    for (auto& ch : o.children()) clearTexts(*ch);
}

struct TeamTotals {
    int64_t team[2] = {0, 0};
};

// Only the four richest players count, whatever their team. With 500 (team 0), 400 (1), 300 (1),
// 200 (0) and 100 (0), both teams total 700 and the last player adds nothing.
TeamTotals totalsOfTopFour(const std::vector<TopPlayersPanel::Standing>& s) {
    TeamTotals t;
    auto order = TopPlayersPanel::RankOrder(s);
    for (size_t i = 0; i < order.size() && i < 4; ++i) {
        const auto& p = s[order[i]];
        if (p.team == 0 || p.team == 1) t.team[p.team] += p.money;
    }
    return t;
}

std::vector<PlayerData*> ranked(const std::vector<PlayerData*>& players) {
    std::vector<PlayerData*> r;
    for (PlayerData* p : players)
        if (p) r.push_back(p);
    // Players with equal money keep their order in the list, so ties do not swap rows while that
    // order holds. RankOrder breaks ties the same way.
    std::stable_sort(r.begin(), r.end(), [](const PlayerData* a, const PlayerData* b) { return a->Money() > b->Money(); });
    return r;
}

}  // namespace

// Null players are dropped, a player without a view gets id -1, and no entry is local while the
// match state or its own player is missing.
std::vector<TopPlayersPanel::Standing> TopPlayersPanel::Standings(const std::vector<PlayerData*>& players) {
    MatchState* m = MatchState::inst();
    const PlayerData* me = m ? m->myPlayerData : nullptr;
    std::vector<Standing> s;
    for (const PlayerData* p : players)
        if (p) s.push_back({p->pView ? p->pView->ViewID() : -1, p->TeamID(), p->Money(), p == me});
    return s;
}

std::vector<size_t> TopPlayersPanel::RankOrder(const std::vector<Standing>& s) {
    std::vector<size_t> order(s.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return s[a].money > s[b].money; });
    return order;
}

// Places count from 1, and -1 means that no entry has this id.
int TopPlayersPanel::PlayerPlace(const std::vector<Standing>& s, int viewId) {
    auto order = RankOrder(s);
    for (size_t i = 0; i < order.size(); ++i)
        if (s[order[i]].viewId == viewId) return static_cast<int>(i) + 1;
    return -1;
}

// Gives the view id of the richest player, not a position in the list.
int TopPlayersPanel::TopOne(const std::vector<Standing>& s) { return s.empty() ? -1 : s[RankOrder(s)[0]].viewId; }

int TopPlayersPanel::TopTeam(const std::vector<Standing>& s) {
    TeamTotals t = totalsOfTopFour(s);
    // A tie goes to team 1, as in SetTexts.
    return t.team[1] >= t.team[0] ? 1 : 0;
}

bool TopPlayersPanel::LocalPlayerBestContribution(const std::vector<Standing>& s) {
    auto me = std::find_if(s.begin(), s.end(), [](const Standing& p) { return p.local; });
    if (me == s.end() || (me->team != 0 && me->team != 1)) return false;
    TeamTotals t = totalsOfTopFour(s);
    // True when the local player has more than the rest of the team's counted money together. Of a
    // total of 900, a share of 500 passes (400 < 500), while 450 does not, because the comparison
    // is strict.
    return t.team[me->team] - me->money < me->money;
}

int TopPlayersPanel::PlayerPlace(const std::vector<PlayerData*>& players, int viewId) {
    return PlayerPlace(Standings(players), viewId);
}

int TopPlayersPanel::TopOne(const std::vector<PlayerData*>& players) { return TopOne(Standings(players)); }

int TopPlayersPanel::TopTeam(const std::vector<PlayerData*>& players) { return TopTeam(Standings(players)); }

bool TopPlayersPanel::LocalPlayerBestContribution(const std::vector<PlayerData*>& players) {
    return LocalPlayerBestContribution(Standings(players));
}

void TopPlayersPanel::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, AnimationTopOne);
    // The rows are stored under numbered names, "nickname0" to "nickname2" and likewise for the
    // other two, so they are read by built name.
    for (size_t i = 0; i < 3; ++i) {
        std::string n = std::to_string(i);
        f.read("nickname" + n, nicknames[i]);
        f.read("score" + n, scores[i]);
        f.read("scoreScript" + n, scoresScripts[i]);
    }
}

void TopPlayersPanel::Awake() {
    SceneSingleton<TopPlayersPanel>::bindInstance(app(), *this, this);
    for (size_t i = 0; i < 3; ++i) {
        // When no money script is assigned, the one on the score text's own object is used;
        // showRow writes scores only through that script.
        if (!scoresScripts[i] && scores[i]) scoresScripts[i] = scores[i]->gameObject().GetComponent<UIMoney>();
        clearRow(i);
    }
    clearTexts(gameObject());
}

void TopPlayersPanel::OnDestroy() { SceneSingleton<TopPlayersPanel>::unbindInstance(app(), this); }

void TopPlayersPanel::showRow(size_t row, const std::string& name, int64_t money) {
    if (Text* t = nicknames[row].get()) t->text = name;
    if (UIMoney* m = scoresScripts[row].get()) m->MoneyAnime(money, false, "", false);
}

void TopPlayersPanel::clearRow(size_t row) {
    if (Text* t = nicknames[row].get()) t->text.clear();
    if (Text* t = scores[row].get()) t->text.clear();
}

void TopPlayersPanel::SetTexts(const std::vector<PlayerData*>& players, bool noAnimation) {
    auto top = ranked(players);
    // An empty list leaves the rows as they were.
    if (top.empty()) return;
    if (roomMode(app()) == GameMode::Wingman) {
        TeamTotals t = totalsOfTopFour(Standings(players));
        MatchState* m = MatchState::inst();
        // Without a local player, team 0 is captioned as the player's own.
        int mine = m && m->myPlayerData ? m->myPlayerData->TeamID() : 0;
        const lang& l = LangSystem::lng();
        auto caption = [&](int team) { return team == mine ? l.yourTeam : l.enemyTeam; };
        int leader = t.team[0] > t.team[1] ? 0 : 1;
        int other = 1 - leader;
        showRow(0, caption(leader), t.team[leader]);
        // The trailing team gets a row only once it has money; until then the second row is blank.
        if (t.team[other] > 0) showRow(1, caption(other), t.team[other]);
        else clearRow(1);
    } else {
        size_t shown = std::min<size_t>(top.size(), 3);
        if (noAnimation) {
            for (size_t i = 0; i < shown; ++i) {
                if (Text* n = nicknames[i].get()) n->text = top[i]->nickname;
                // Sets the counter to its target before showRow passes the same amount to
                // MoneyAnime, so there is no difference left to count through.
                if (UIMoney* mo = scoresScripts[i].get()) mo->currentMoney = top[i]->Money();
            }
        }
        for (size_t i = 0; i < 3; ++i) {
            if (i < shown) showRow(i, top[i]->nickname, top[i]->Money());
            else clearRow(i);
        }
    }
    // Compares the displayed text, not a player id, so in Wingman mode the animation follows a
    // change of the leading team's caption.
    std::string first = nicknames[0] ? nicknames[0]->text : std::string();
    if (first != LastTopOne) {
        if (WidgetAnimation* a = AnimationTopOne.get()) a->Play("NewPlayerTopOne");
        LastTopOne = first;
    }
}

}  // namespace bw
