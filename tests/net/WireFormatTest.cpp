/*
 * Pins down the binary message format by encoding messages, decoding the bytes and encoding the
 * result again, so that comparing two byte vectors compares whole messages. The typed checks cover
 * single fields, and the refusal tests feed cut, altered or oversized bytes and look for a
 * fragment of the error text. Other tests hold the shortcuts, relaying a call and peeking at
 * streams, to the same bytes, fields and errors as the full encoder and decoder. Several tests
 * pick samples by position, so the order of the sample lists matters as well as their content.
 */
#include <gtest/gtest.h>

#include "platform/net/WireMessage.hpp"
#include "platform/net/WireReader.hpp"
#include "platform/net/WireWriter.hpp"
#include "support/WireSamples.hpp"

namespace bw {
namespace {

using test::clientSamples;
using test::everyValueType;
using test::serverSamples;

// Uses EXPECT because ASSERT cannot return from a function with a result. After a failed encode
// the caller therefore carries on with whatever the vector holds.
template <class M>
std::vector<uint8_t> encoded(const M& m) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(encodeMessage(m, bytes, error)) << error;
    return bytes;
}

template <class M>
void expectRoundTrips(const std::vector<M>& samples) {
    // Adding an alternative to the variant without adding a sample fails here, before anything is
    // encoded.
    ASSERT_EQ(samples.size(), std::variant_size_v<M>) << "a sample for every message type";
    for (auto& m : samples) {
        auto bytes = encoded(m);
        M back;
        std::string error;
        ASSERT_TRUE(decodeMessage(bytes, back, error)) << messageName(m) << ": " << error;
        EXPECT_EQ(back.index(), m.index());
        // Comparing bytes covers the fields without needing equality operators on the message
        // types.
        EXPECT_EQ(encoded(back), bytes) << messageName(m) << " changed on the way";
    }
}

TEST(WireFormat, EveryMessageRoundTrips) {
    expectRoundTrips(clientSamples());
    expectRoundTrips(serverSamples());

    msg::ClientMessage m;
    std::string error;
    // The encoded bytes are a temporary that is gone after this statement, so the values read from
    // m below must be held by m itself.
    ASSERT_TRUE(decodeMessage(encoded(clientSamples()[14]), m, error));
    auto& call = std::get<msg::Call>(m);
    EXPECT_EQ(call.args, everyValueType());
    EXPECT_EQ(*call.args[8].get<std::string>(), "Игрок_7 ✓");
    EXPECT_EQ(call.args[12].type(), WireType::ShortArray);
}

TEST(WireFormat, AKeptMessageReadsLikeAFreshOne) {
    // The client and the room read into kept messages: every field must come from the new bytes, whatever the
    // message held before (more arguments, longer strings, more stream entries, another type, a failed read).
    std::vector<msg::ClientMessage> client = clientSamples();
    // These extra messages are shorter neighbours of the same types. Going forward, a Call with
    // two arguments is followed by one with none, so leftover arguments would show up in the
    // re-encoded bytes; the reverse pass makes the list grow again.
    client.push_back(msg::Call{7, "Hit", RpcTarget::All, 1.0, {WireValue(int16_t{5}), WireValue("A")}});
    client.push_back(msg::Call{8, "Reload", RpcTarget::Others, 2.0, {}});
    client.push_back(msg::Stream{78, 13.0, {{1002, {4}}}});
    std::vector<msg::ServerMessage> server = serverSamples();
    server.push_back(msg::CallEvent{502, "HitObj", 2, 9.0, {WireValue(std::vector<float>{}), WireValue(true)}});
    server.push_back(msg::StreamEvent{2, 6, 7.0, {}});
    auto readAll = [](const auto& samples) {
        using M = std::decay_t<decltype(samples[0])>;
        // One message object and one set of slots live through both passes, which is what lets old
        // contents leak if a decoder fails to reset them.
        M kept;
        MessageSlots<M> slots;
        auto check = [&](const M& m) {
            auto bytes = encoded(m);
            std::string error;
            ASSERT_TRUE(decodeMessage(bytes, kept, error)) << messageName(m) << ": " << error;
            EXPECT_EQ(encoded(kept), bytes) << messageName(m) << " read into a kept message";
            const M* slot = slots.decode(bytes, error);
            ASSERT_NE(slot, nullptr) << messageName(m) << ": " << error;
            EXPECT_EQ(encoded(*slot), bytes) << messageName(m) << " read into its slot";
            // A half-read copy leaves nothing behind for the next read.
            EXPECT_FALSE(decodeMessage(std::span(bytes.data(), bytes.size() - 1), kept, error));
            // The proof comes with the next check call, which must read a whole message correctly
            // after these two failures.
            EXPECT_EQ(slots.decode(std::span(bytes.data(), bytes.size() - 1), error), nullptr);
        };
        for (auto& m : samples) check(m);
        for (auto it = samples.rbegin(); it != samples.rend(); ++it) check(*it);
    };
    readAll(client);
    readAll(server);
}

TEST(WireFormat, ARelayedCallIsTheCallEventOfItsSender) {
    // Covers an empty name without arguments, negative ids and times, and a 300-character name,
    // whose length does not fit in one byte.
    const msg::Call calls[] = {
        std::get<msg::Call>(clientSamples()[14]),
        {1001, "", RpcTarget::All, -0.5, {}},
        {-7, std::string(300, 'x'), RpcTarget::Others, 1e9, {WireValue(int16_t{3})}},
    };
    for (auto& c : calls) {
        std::vector<uint8_t> out;
        ASSERT_TRUE(callEventBytes(encoded(msg::ClientMessage(c)), 42, out)) << c.name;
        // The expected event carries the sender 42 and leaves out the call's target; id, name,
        // time and arguments are unchanged.
        EXPECT_EQ(out, encoded(msg::ServerMessage(msg::CallEvent{c.viewId, c.name, 42, c.sentTime, c.args}))) << c.name;
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(callEventBytes(encoded(clientSamples()[13]), 1, out)) << "a Destroy is not a Call";
    EXPECT_FALSE(callEventBytes({}, 1, out));
}

TEST(WireFormat, StreamsReadInPlaceAsTheDecoderReadsThem) {
    // Stream updates are read in place on both sides: the same fields as decoding gives, the same refusals.
    auto check = [](const auto& message, int32_t sender, uint32_t seq, double sentTime,
                    const std::vector<msg::StreamChunk>& chunks, auto peek) {
        using M = std::decay_t<decltype(message)>;
        // The view reads from this buffer, so the buffer has to stay alive and unmodified until
        // the chunks have been compared.
        auto bytes = encoded(message);
        StreamView v;
        std::string error;
        ASSERT_TRUE(peek(bytes, v, error)) << error;
        EXPECT_EQ(v.sender, sender);
        EXPECT_EQ(v.seq, seq);
        EXPECT_EQ(v.sentTime, sentTime);
        ASSERT_EQ(v.chunks.size(), chunks.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(v.chunks[i].viewId, chunks[i].viewId);
            EXPECT_EQ(std::vector<uint8_t>(v.chunks[i].data.begin(), v.chunks[i].data.end()), chunks[i].data);
        }
        // Growing the vector may move its storage, so chunks from the earlier peek must not be
        // read from here on.
        bytes.push_back(0);
        // With a 20-byte message the vector now holds 21 bytes: cuts 1 to 19 are truncated, 20 is
        // skipped as valid, and 21 has one trailing byte.
        for (size_t cut = 1; cut <= bytes.size(); ++cut) {
            if (cut == bytes.size() - 1) continue;  // the message itself
            std::string peekError, decodeError;
            M decoded;
            EXPECT_FALSE(peek(std::span(bytes.data(), cut), v, peekError)) << "cut at " << cut;
            EXPECT_FALSE(decodeMessage(std::span(bytes.data(), cut), decoded, decodeError));
            // The texts must be identical, so rewording an error in one reader means rewording it
            // in the other.
            EXPECT_EQ(peekError, decodeError) << "cut at " << cut;
        }
    };
    // Besides the sample, these try the largest 32-bit sequence number with no chunks, and an
    // empty chunk followed by one of 300 bytes with a negative view id.
    const msg::StreamEvent events[] = {std::get<msg::StreamEvent>(serverSamples()[19]),
                                       {3, 0xFFFFFFFF, -1.0, {}},
                                       {4, 2, 0.5, {{1, {}}, {-2, std::vector<uint8_t>(300, 7)}}}};
    for (auto& e : events)
        check(msg::ServerMessage(e), e.sender, e.seq, e.sentTime, e.chunks,
              [](std::span<const uint8_t> b, StreamView& v, std::string& err) { return peekStreamEvent(b, v, err); });
    const msg::Stream streams[] = {std::get<msg::Stream>(clientSamples()[17]), {9, 2.5, {}}};
    // The expected sender is 0 for a Stream, since only the event form names one.
    for (auto& st : streams)
        check(msg::ClientMessage(st), 0, st.seq, st.sentTime, st.chunks,
              [](std::span<const uint8_t> b, StreamView& v, std::string& err) { return peekStream(b, v, err); });

    StreamView v;
    std::string error;
    EXPECT_FALSE(peekStreamEvent(encoded(serverSamples()[18]), v, error));
    EXPECT_EQ(error, "not a StreamEvent");
    EXPECT_FALSE(isStreamEvent(encoded(serverSamples()[18])));
    EXPECT_TRUE(isStreamEvent(encoded(serverSamples()[19])));
}

TEST(WireFormat, EveryTruncationIsRefused) {
    // Cutting any message short anywhere must give a clear refusal, never a crash or a half-read message.
    for (auto& m : clientSamples()) {
        auto bytes = encoded(m);
        // Starts at 0, where the refusal speaks of an empty message, so only a non-empty error is
        // required here.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            msg::ClientMessage out;
            std::string error;
            EXPECT_FALSE(decodeMessage(std::span(bytes.data(), cut), out, error)) << messageName(m) << " cut at " << cut;
            EXPECT_FALSE(error.empty());
        }
    }
    for (auto& m : serverSamples()) {
        auto bytes = encoded(m);
        // Starts at 1 to leave out the empty case, which lets each refusal be held to the word
        // "truncated".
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
    // The message ends with the argument's type tag and then its one-byte value, so the tag is
    // second from the end.
    badTag[badTag.size() - 2] = 99;
    cases.push_back({"unknown value type", badTag, "unknown value type"});
    auto badUtf8 = encoded(msg::ClientMessage(msg::SetNickname{"ab"}));
    // Overwrites the final letter of "ab". The length stays right, and 0xC0 never occurs in valid
    // UTF-8, so only the text check can refuse it.
    badUtf8.back() = 0xC0;
    cases.push_back({"invalid UTF-8", badUtf8, "UTF-8"});
    // A count of 65535 arguments with nothing behind it: refused before anything is allocated for them.
    std::vector<uint8_t> hugeCount = encoded(msg::ClientMessage(msg::Call{1, "x", RpcTarget::All, 0, {}}));
    // With no arguments the two-byte count ends the message. Setting both bytes to 0xFF gives
    // 65535 in either byte order.
    hugeCount[hugeCount.size() - 2] = 0xFF;
    hugeCount[hugeCount.size() - 1] = 0xFF;
    cases.push_back({"count larger than the message", hugeCount, "truncated"});
    std::vector<uint8_t> oversized(kMaxMessageBytes + 1, 0);
    // A client type in the first byte keeps the refusal about size, one byte past the limit,
    // rather than about an unknown type.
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
    // Three strings of 30000 make 90000 bytes of text: the total is too large, not a single
    // string.
    for (int i = 0; i < 3; ++i) big.args.emplace_back(std::string(30000, 'x'));
    EXPECT_FALSE(encodeMessage(msg::ClientMessage(big), bytes, error));
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());

    // Cleared so that the text matched below can come only from the next call.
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
    // The refused texts are, in order, an overlong slash, the surrogate U+D800, U+110000 just past
    // the last code point, a three-byte sequence missing its end, and a lone continuation byte.
    const Case cases[] = {{"", true},           {"Neo-2", true},         {"Ёж", true},           {"\xF0\x9F\x98\x80", true},
                          {"\xC0\xAF", false},  {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
                          {"\xE2\x82", false},  {"\x80", false}};
    for (auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace bw
