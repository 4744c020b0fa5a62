#pragma once
#include <string_view>
#include <vector>

namespace bw {

class NetCatalogue;
class NetClient;

// Room property keys.
namespace RoomProps {
inline constexpr std::string_view mode = "mode";
inline constexpr std::string_view map = "map";
inline constexpr std::string_view RoomRank = "RoomRank";
inline constexpr std::string_view ROOM_RANDOM_SEED = "ROOM_RANDOM_SEED";
inline constexpr std::string_view BGM = "BGM";
inline constexpr std::string_view LoadLevel = "LoadLevel";
}  // namespace RoomProps

// Player property keys.
namespace PlayerProps {
inline constexpr std::string_view TeamID = "TeamID";
inline constexpr std::string_view PlayerRank = "PlayerRank";
inline constexpr std::string_view PLAYER_CHARACTER_ID = "PLAYER_CHARACTER_ID";
inline constexpr std::string_view PLAYER_WEAPON_ID = "PLAYER_WEAPON_ID";
inline constexpr std::string_view INVITED_BY = "INVITED_BY";
inline constexpr std::string_view PLAYER_WANNA_PLAY_NEXT = "PLAYER_WANNA_PLAY_NEXT";
}  // namespace PlayerProps

// Every remote call the game sends, with its argument types, delivery and handlers, and every room and player
// property with its type: the one list peers agree on. Installed into each App's network client, it turns a
// misspelt name or a wrong argument type into an error where it is written.
class NetMessages {
public:
    static const NetCatalogue& catalogue();
    static void install(NetClient& client);
    // The room properties the lobby's room list shows.
    static const std::vector<std::string_view>& lobbyKeys();
};

}  // namespace bw
