#include <gtest/gtest.h>

#include "platform/net/WireMessage.hpp"
#include "platform/net/WireReader.hpp"
#include "platform/net/WireWriter.hpp"

namespace bw {
namespace {

std::vector<WireValue> everyValueType() {
    return {WireValue{},
            WireValue(true),
            WireValue(uint8_t{250}),
            WireValue(int16_t{-12345}),
            WireValue(int32_t{-2000000000}),
            WireValue(int64_t{-9000000000000LL}),
            WireValue(1.5f),
            WireValue(-2.25e300),
            WireValue("Игрок_7 ✓"),
            WireValue(Vector2{1.5f, -2}),
            WireValue(Vector3{0.25f, -6, 3}),
            WireValue(std::vector<uint8_t>{0, 1, 255}),
            WireValue(std::vector<int16_t>{-1, 2, 300}),
            WireValue(std::vector<int32_t>{7, -8}),
            WireValue(std::vector<float>{0.5f}),
            WireValue(std::vector<std::string>{"a", "", "Neo-2"})};
}

// One filled-in sample of every message either side sends.
std::vector<msg::ClientMessage> clientSamples() {
    RoomOptions o;
    o.MaxPlayers = 4;
    o.IsVisible = false;
    o.PlayerTtl = 60000;
    o.EmptyRoomTtl = -1;
    o.CleanupCacheOnLeave = false;
    o.PublishUserId = true;
    o.CustomRoomProperties = {{"mode", 1}, {"RoomRank", 2.5f}};
    o.CustomRoomPropertiesForLobby = {"mode", "map", "RoomRank"};
    msg::Stream stream{77, 12.5, {{1001, {1, 2, 3}}, {7, {}}}};
    return {msg::Hello{1, "1.0", "user", "Neo"},
            msg::Ping{3.25},
            msg::JoinLobby{},
            msg::LeaveLobby{},
            msg::CreateRoom{"123456", o, {"friend"}, {{"TeamID", 0}}, "Neo"},
            msg::JoinRoom{"r", true, {{"PlayerRank", 1.0f}}, "Trin"},
            msg::LeaveRoom{true},
            msg::SetRoomProps{{{"LoadLevel", true}, {"gone", WireValue{}}}},
            msg::SetPlayerProps{2, {{"TeamID", 3}}},
            msg::SetRoomOptions{{msg::RoomFlag::Open | msg::RoomFlag::PlayerTtl, false, true, 4, 15000, 0}},
            msg::SetNickname{"Neo"},
            msg::SetMaster{3},
            msg::Instantiate{2001, "Player", {0, -7, 0}, 90, true, 4.5},
            msg::Destroy{2001},
            msg::Call{1001, "Spawn", RpcTarget::AllStored, 9.75, everyValueType()},
            msg::RemoveStoredCalls{1001, "Flip_RPC"},
            msg::RemoveAllStoredCalls{},
            stream,
            msg::LoadLevel{"Game map_3"},
            msg::Bye{}};
}

std::vector<msg::ServerMessage> serverSamples() {
    msg::JoinedRoom j;
    j.created = true;
    j.name = "room-1";
    j.actor = 2;
    j.master = 1;
    j.options.CustomRoomProperties = {{"map", 5}};
    j.expectedUsers = {"x"};
    j.level = "Game map_5";
    j.players = {{1, "Neo", "u1", false, {{"TeamID", 0}}}, {2, "Trin", "", true, {}}};
    j.serverTime = 100.5;
    RoomInfo info{"room-1", 3, 4, true, true, false, {{"mode", 2}}};
    RoomInfo gone;
    gone.Name = "old";
    gone.RemovedFromList = true;
    return {msg::Welcome{"user-1", 1.5, "inproc"},
            msg::Pong{1.0, 2.0},
            msg::Kicked{DisconnectCause::MaxCcuReached},
            msg::JoinedLobby{},
            msg::LeftLobby{},
            msg::RoomList{{info, gone}},
            msg::OpFailed{msg::Op::CreateRoom, 32766, "exists"},
            j,
            msg::LeftRoom{},
            msg::PlayerJoined{{3, "Morph", "u3", false, {{"PlayerRank", 2.0f}}}, true},
            msg::PlayerLeft{3, true},
            msg::MasterChanged{2},
            msg::RoomPropsChanged{1, {{"map", 2}}},
            msg::PlayerPropsChanged{2, 1, {{"TeamID", 1}}},
            msg::RoomOptionsChanged{{msg::RoomFlag::All, false, false, 2, 0, 0}},
            msg::NicknameChanged{2, "Trinity"},
            msg::Instantiated{501, "Mob", {0, -6, 0}, 0, 0, 1, 3.0},
            msg::Destroyed{501},
            msg::CallEvent{501, "Hit", 1, 8.0, everyValueType()},
            msg::StreamEvent{1, 5, 6.0, {{501, {9, 9}}}},
            msg::LevelChanged{"Game map_1"}};
}

template <class M>
std::vector<uint8_t> encoded(const M& m) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(encodeMessage(m, bytes, error)) << error;
    return bytes;
}

template <class M>
void expectRoundTrips(const std::vector<M>& samples) {
    ASSERT_EQ(samples.size(), std::variant_size_v<M>) << "a sample for every message type";
    for (auto& m : samples) {
        auto bytes = encoded(m);
        M back;
        std::string error;
        ASSERT_TRUE(decodeMessage(bytes, back, error)) << messageName(m) << ": " << error;
        EXPECT_EQ(back.index(), m.index());
        EXPECT_EQ(encoded(back), bytes) << messageName(m) << " changed on the way";
    }
}

TEST(WireFormat, EveryMessageRoundTrips) {
    expectRoundTrips(clientSamples());
    expectRoundTrips(serverSamples());

    msg::ClientMessage m;
    std::string error;
    ASSERT_TRUE(decodeMessage(encoded(clientSamples()[14]), m, error));
    auto& call = std::get<msg::Call>(m);
    EXPECT_EQ(call.args, everyValueType());
    EXPECT_EQ(*call.args[8].get<std::string>(), "Игрок_7 ✓");
    EXPECT_EQ(call.args[12].type(), WireType::ShortArray);
}

TEST(WireFormat, EveryTruncationIsRefused) {
    // Cutting any message short anywhere must give a clear refusal, never a crash or a half-read message.
    for (auto& m : clientSamples()) {
        auto bytes = encoded(m);
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            msg::ClientMessage out;
            std::string error;
            EXPECT_FALSE(decodeMessage(std::span(bytes.data(), cut), out, error)) << messageName(m) << " cut at " << cut;
            EXPECT_FALSE(error.empty());
        }
    }
    for (auto& m : serverSamples()) {
        auto bytes = encoded(m);
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            msg::ServerMessage out;
            std::string error;
            EXPECT_FALSE(decodeMessage(std::span(bytes.data(), cut), out, error)) << messageName(m) << " cut at " << cut;
            EXPECT_NE(error.find("truncated"), std::string::npos) << error;
        }
    }
}

TEST(WireFormat, MalformedAndOversizedMessagesAreRefused) {
    auto call = encoded(msg::ClientMessage(msg::Call{1001, "Flip_RPC", RpcTarget::All, 0, {WireValue(true)}}));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "empty"});
    cases.push_back({"unknown type", {200}, "unknown message type"});
    cases.push_back({"a room event sent to the room", encoded(msg::ServerMessage(msg::LeftRoom{})), "unknown message type"});
    auto trailing = call;
    trailing.push_back(0);
    cases.push_back({"trailing bytes", trailing, "unread bytes"});
    auto badBool = call;
    badBool.back() = 7;  // the value of the one bool argument
    cases.push_back({"bool that is not 0 or 1", badBool, "bad bool"});
    auto badTag = call;
    badTag[badTag.size() - 2] = 99;
    cases.push_back({"unknown value type", badTag, "unknown value type"});
    auto badUtf8 = encoded(msg::ClientMessage(msg::SetNickname{"ab"}));
    badUtf8.back() = 0xC0;
    cases.push_back({"invalid UTF-8", badUtf8, "UTF-8"});
    // A count of 65535 arguments with nothing behind it: refused before anything is allocated for them.
    std::vector<uint8_t> hugeCount = encoded(msg::ClientMessage(msg::Call{1, "x", RpcTarget::All, 0, {}}));
    hugeCount[hugeCount.size() - 2] = 0xFF;
    hugeCount[hugeCount.size() - 1] = 0xFF;
    cases.push_back({"count larger than the message", hugeCount, "truncated"});
    std::vector<uint8_t> oversized(kMaxMessageBytes + 1, 0);
    oversized[0] = msg::kFirstClientType + 14;
    cases.push_back({"oversized", oversized, "over the limit"});

    for (auto& c : cases) {
        msg::ClientMessage out;
        std::string error;
        EXPECT_FALSE(decodeMessage(c.bytes, out, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(WireFormat, WhatCannotBeCarriedIsNotEncoded) {
    std::vector<uint8_t> bytes;
    std::string error;
    msg::Call big{1001, "NewMessage", RpcTarget::All, 0, {}};
    for (int i = 0; i < 3; ++i) big.args.emplace_back(std::string(30000, 'x'));
    EXPECT_FALSE(encodeMessage(msg::ClientMessage(big), bytes, error));
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());

    error.clear();
    EXPECT_FALSE(encodeMessage(msg::ClientMessage(msg::SetNickname{std::string(70000, 'n')}), bytes, error));
    EXPECT_NE(error.find("longer than"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(encodeMessage(msg::ClientMessage(msg::SetNickname{std::string("\xFF\xFE")}), bytes, error));
    EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
}

TEST(WireFormat, Utf8Validation) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {{"", true},           {"Neo-2", true},         {"Ёж", true},           {"\xF0\x9F\x98\x80", true},
                          {"\xC0\xAF", false},  {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
                          {"\xE2\x82", false},  {"\x80", false}};
    for (auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace bw
