/*
 * Defines the text record of one language as a plain struct whose fields all come from a single
 * macro list. BW_LANG_FIELDS is expanded here to declare the members of lang and again in the
 * source file to build a table of LangField descriptors, so the struct and the table cannot drift
 * apart. ParseLang walks that table to fill a record, and the en-US record has to be parsed before
 * it can serve as the fallback for another language. Code that knows a member reads it directly,
 * list entries can go through lang::Item for a bounds check, and findLangField serves code that
 * holds only a key.
 */
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

// Every field of the language record in declaration order: TEXT(member, "key") or LIST(member, "key").
// The key is the member name in the language files; "or" is a C++ keyword, so its member is `or_`.
#define BW_LANG_FIELDS(TEXT, LIST)                                                                                 \
    LIST(playerRang, "playerRang")                                                                                  \
    LIST(playerRank, "playerRank")                                                                                  \
    TEXT(multiplay, "multiplay")                                                                                    \
    TEXT(campaign, "campaign")                                                                                      \
    TEXT(settings, "settings")                                                                                      \
    TEXT(fuckGoBack, "fuckGoBack")                                                                                  \
    TEXT(allSounds, "allSounds")                                                                                    \
    TEXT(music, "music")                                                                                            \
    TEXT(quickStart, "quickStart")                                                                                  \
    TEXT(connect, "connect")                                                                                        \
    TEXT(create, "create")                                                                                          \
    TEXT(customize, "customize")                                                                                    \
    TEXT(roomName, "roomName")                                                                                      \
    TEXT(roomNameExample, "roomNameExample")                                                                        \
    TEXT(players, "players")                                                                                        \
    TEXT(createRoom, "createRoom")                                                                                  \
    TEXT(charactersHeader, "charactersHeader")                                                                      \
    TEXT(weaponOnSpawn, "weaponOnSpawn")                                                                            \
    TEXT(skillsHeader, "skillsHeader")                                                                              \
    TEXT(youCanChangeName, "youCanChangeName")                                                                      \
    TEXT(start, "start")                                                                                            \
    LIST(descriptionOfSkill, "descriptionOfSkill")                                                                  \
    LIST(descriptionOfCharacters, "descriptionOfCharacters")                                                        \
    LIST(descriptionOfWeapons, "descriptionOfWeapons")                                                              \
    LIST(descriptionOfExchange, "descriptionOfExchange")                                                            \
    TEXT(captionOfQuests, "captionOfQuests")                                                                        \
    LIST(questName, "questName")                                                                                    \
    TEXT(award, "award")                                                                                            \
    TEXT(agreeQuest, "agreeQuest")                                                                                  \
    TEXT(claimAward, "claimAward")                                                                                  \
    TEXT(comeTomorrow, "comeTomorrow")                                                                              \
    LIST(descriptionOfQuest, "descriptionOfQuest")                                                                  \
    TEXT(qualityHeader, "qualityHeader")                                                                            \
    LIST(qualityNames, "qualityNames")                                                                              \
    TEXT(controlHeader, "controlHeader")                                                                            \
    LIST(controlNames, "controlNames")                                                                              \
    TEXT(hideOptionalAds, "hideOptionalAds")                                                                        \
    TEXT(wait, "wait")                                                                                              \
    TEXT(authors, "authors")                                                                                        \
    TEXT(getMoney, "getMoney")                                                                                      \
    TEXT(s_h_o_p, "s_h_o_p")                                                                                        \
    TEXT(mostPopular, "mostPopular")                                                                                \
    TEXT(bestDeal, "bestDeal")                                                                                      \
    TEXT(purchaseDescription, "purchaseDescription")                                                                \
    TEXT(gameMode, "gameMode")                                                                                      \
    TEXT(pvp, "pvp")                                                                                                \
    TEXT(pve, "pve")                                                                                                \
    TEXT(rateThisAppPlz, "rateThisAppPlz")                                                                          \
    TEXT(rate, "rate")                                                                                              \
    TEXT(nope, "nope")                                                                                              \
    TEXT(updateThisAppPlz, "updateThisAppPlz")                                                                      \
    TEXT(update, "update")                                                                                          \
    TEXT(exit, "exit")                                                                                              \
    TEXT(getThisMoney, "getThisMoney")                                                                              \
    TEXT(getThisMoneyNY, "getThisMoneyNY")                                                                          \
    TEXT(personalizeYourAdPlz, "personalizeYourAdPlz")                                                              \
    TEXT(yes, "yes")                                                                                                \
    TEXT(ifYouWin, "ifYouWin")                                                                                      \
    TEXT(matchmaking, "matchmaking")                                                                                \
    TEXT(cancel, "cancel")                                                                                          \
    TEXT(friends, "friends")                                                                                        \
    TEXT(quests, "quests")                                                                                          \
    TEXT(team, "team")                                                                                              \
    TEXT(yourId, "yourId")                                                                                          \
    TEXT(teamId, "teamId")                                                                                          \
    TEXT(IdInputPlaceholder, "IdInputPlaceholder")                                                                  \
    TEXT(addFriend, "addFriend")                                                                                    \
    TEXT(or_, "or")                                                                                                 \
    TEXT(shareInvite, "shareInvite")                                                                                \
    TEXT(friendsListCaption, "friendsListCaption")                                                                  \
    TEXT(invite, "invite")                                                                                          \
    TEXT(lobbyId, "lobbyId")                                                                                        \
    TEXT(codeInputPlaceholder, "codeInputPlaceholder")                                                              \
    TEXT(gameOver, "gameOver")                                                                                      \
    TEXT(watchAdver, "watchAdver")                                                                                  \
    TEXT(thanks, "thanks")                                                                                          \
    TEXT(gameOverWin, "gameOverWin")                                                                                \
    TEXT(gameOverLoss, "gameOverLoss")                                                                              \
    TEXT(leave, "leave")                                                                                            \
    TEXT(ammo, "ammo")                                                                                              \
    TEXT(shop, "shop")                                                                                              \
    TEXT(takeIt, "takeIt")                                                                                          \
    TEXT(reloadWeapon, "reloadWeapon")                                                                              \
    TEXT(changeWeapon, "changeWeapon")                                                                              \
    TEXT(heal, "heal")                                                                                              \
    TEXT(throwOut, "throwOut")                                                                                      \
    TEXT(awardTitle, "awardTitle")                                                                                  \
    TEXT(reminderNotification, "reminderNotification")                                                              \
    TEXT(enableInternetPlz, "enableInternetPlz")                                                                    \
    TEXT(roomListIsEmpty, "roomListIsEmpty")                                                                        \
    TEXT(locked, "locked")                                                                                          \
    TEXT(tutor, "tutor")                                                                                            \
    LIST(tutorCaptions, "tutorCaptions")                                                                            \
    LIST(tutorDescriptions, "tutorDescriptions")                                                                    \
    LIST(tutorDescriptionsAdvancedControl, "tutorDescriptionsAdvancedControl")                                      \
    TEXT(tutorialMainMenu_RankedUp, "tutorialMainMenu_RankedUp")                                                    \
    TEXT(tutorialMainMenu_RankedDown, "tutorialMainMenu_RankedDown")                                                \
    TEXT(uNeedSpawn, "uNeedSpawn")                                                                                  \
    TEXT(forTheAd, "forTheAd")                                                                                      \
    TEXT(forTheMoney, "forTheMoney")                                                                                \
    TEXT(dificult, "dificult")                                                                                      \
    LIST(dificultStates, "dificultStates")                                                                          \
    TEXT(leaveFromGameOverBtn, "leaveFromGameOverBtn")                                                              \
    TEXT(playNextBtn, "playNextBtn")                                                                                \
    TEXT(annotation_rank_header, "annotation_rank_header")                                                          \
    TEXT(annotation_rank_text, "annotation_rank_text")                                                              \
    TEXT(annotation_exp_header, "annotation_exp_header")                                                            \
    TEXT(characters, "characters")                                                                                  \
    TEXT(weapons, "weapons")                                                                                        \
    TEXT(resources, "resources")                                                                                    \
    TEXT(chat_questCh, "chat_questCh")                                                                              \
    TEXT(chat_questCh_completed, "chat_questCh_completed")                                                          \
    TEXT(room, "room")                                                                                              \
    TEXT(ready, "ready")                                                                                            \
    TEXT(notReady, "notReady")                                                                                      \
    TEXT(maxCCUreached, "maxCCUreached")                                                                            \
    TEXT(areYouSureYouLostSomething, "areYouSureYouLostSomething")                                                  \
    TEXT(plzDontDoThat, "plzDontDoThat")                                                                            \
    TEXT(teammate, "teammate")                                                                                      \
    TEXT(yourTeam, "yourTeam")                                                                                      \
    TEXT(enemyTeam, "enemyTeam")                                                                                    \
    TEXT(online, "online")                                                                                          \
    TEXT(offline, "offline")                                                                                        \
    TEXT(boss_exterminator, "boss_exterminator")                                                                    \
    TEXT(mainMenuTopPanel_level, "mainMenuTopPanel_level")                                                          \
    TEXT(tutorial_pressTheButton, "tutorial_pressTheButton")                                                        \
    TEXT(chat_logCh_onPlayerEnteredRoom, "chat_logCh_onPlayerEnteredRoom")                                          \
    TEXT(chat_logCh_onPlayerLeftRoom, "chat_logCh_onPlayerLeftRoom")                                                \
    TEXT(chat_logCh_onLeftRoom, "chat_logCh_onLeftRoom")

// The language record: every text the player sees, one field per key. Lists are indexed from 0 by their
// owners (levels, ranks, item id - 1, quest numbers, tutorial steps, difficulty stages).
struct lang {
// Each TEXT line becomes one string member: TEXT(ammo, "ammo") turns into `std::string ammo;`. The
// key is unused in this expansion and matters only in the descriptor table. The semicolon belongs
// to the macro because the field list puts no separators between its lines. Adding a text
// therefore takes one new TEXT line, after which ParseLang and Keys handle it with no further
// edit. Renaming the member affects the C++ code that uses it, whereas renaming the key affects
// the language files: a file still holding the old key would be treated as lacking the text.
#define BW_LANG_DECLARE_TEXT(member, key) std::string member;
// Each LIST line becomes a vector, so nothing in the type fixes its length; that comes from the
// data. After ParseLang with a fallback, a list has at least as many entries as the fallback's: 3
// in the file against 5 in the fallback end up as 5, while 7 against 5 stay 7. Without a fallback
// the file alone decides, and a missing list ends up empty. Code that indexes a list must
// therefore not assume a length, even for a table whose size seems fixed by the game, and should
// go through Item.
#define BW_LANG_DECLARE_LIST(member, key) std::vector<std::string> member;
    // The two macros above are passed in as the list's TEXT and LIST parameters, and undefining
    // them afterwards keeps the helper names from leaking into files that include this header.
    // Members are declared in list order, the same order in which langFields yields them.
    // Declaring one member twice fails to compile, but nothing checks the keys: two members
    // sharing a key would both be filled from the same JSON value, and findLangField would return
    // only the first. Every member owns its strings, so a record can be copied or moved as a
    // whole.
    BW_LANG_FIELDS(BW_LANG_DECLARE_TEXT, BW_LANG_DECLARE_LIST)
#undef BW_LANG_DECLARE_TEXT
#undef BW_LANG_DECLARE_LIST

    // Entry `index` of a list, or the empty text (with a warning naming the list) when the list is shorter:
    // a list index comes from the save record or the network, and a stale one must not read past the end.
    // A record whose every text is its own key: what shows when no language file could be read at all.
    static lang Keys();

    // The index is signed on purpose: an owner that computes id - 1 passes -1 for id 0, and that
    // must be caught, not wrapped to a huge position. For a list of 5, indices 0 to 4 return the
    // entry, while -1 and 5 return the empty text. The result is a reference into `list`, so it is
    // good only until that list is changed or destroyed, and a temporary list must not be passed
    // if the result is kept. `listName` serves only the warning, which is logged on every failed
    // call, so a bad index read each frame repeats it.
    static const std::string& Item(const std::vector<std::string>& list, int index, std::string_view listName);
};

// One field of the record: a text or a list, by its key.
struct LangField {
    // A view, not a copy: the table's entries point at string literals, which live as long as the
    // program, and this lets the table be a compile-time constant. A LangField built by hand from
    // a temporary string would be left dangling. Matching is exact and case-sensitive, so
    // "IdInputPlaceholder" is not found under "idInputPlaceholder". The key does more than find
    // the value: it names the field in log lines, and it is the text shown when neither the file
    // nor a fallback provides one.
    std::string_view key;
    // A pointer to member names a field of the type, not a string in one particular record, so it
    // has to be combined with a record to reach a value. That is how one descriptor can read
    // `fallback->*f.text` and write `out.*f.text` for two different records. In a valid entry
    // exactly one of `text` and `list` is set. ParseLang tests only this one and treats null as
    // meaning a list, so an entry with both left null would make readList go through a null member
    // pointer.
    std::string lang::*text = nullptr;
    // Set for LIST entries, with `text` left null. The table's macros fill the struct by position
    // as key, text, list, so the order of these three members is part of the contract: swapping
    // the two pointers stops the table compiling, because their types differ. Code that walks
    // langFields has to check which pointer is set before using it, as Keys does when it skips
    // lists. A third kind of field would need a pointer of its own and a new branch in ParseLang,
    // whose else case now takes whatever is not a text for a list.
    std::vector<std::string> lang::*list = nullptr;
};

// The span views a constant table with static storage, so it costs no copy and stays valid for the
// whole run, as do pointers to its elements. Entries come in declaration order with texts and
// lists mixed, which suits code that must visit the whole record, for instance to compare two
// languages field by field. The table describes fields and holds no language's texts, so it is the
// same whichever file has been read. findLangField scans it from the start and compares keys one
// by one; a caller doing many lookups can keep the returned pointer, after checking it for null.
std::span<const LangField> langFields();
// The field of a key, or nullptr.
const LangField* findLangField(std::string_view key);

// Reads a language file's text into `out`. Every field the file lacks, or holds in the wrong shape, takes the
// fallback's value (the en-US record) and is logged with the file and the key; a list shorter than the
// fallback's is completed from it. `fallback` may be null (reading en-US itself): a text nobody provides then
// shows its key, so a label is never blank. False (and an error line with the place) when the text is not
// a JSON object at all; `out` is then untouched.
bool ParseLang(std::string_view text, const std::string& source, const lang* fallback, lang& out);

}  // namespace bw
