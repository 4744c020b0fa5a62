#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <enet/enet.h>

#include "platform/net/EnetRoomServer.hpp"
#include "platform/net/EnetTransport.hpp"

namespace bw::test {
namespace {

// A server on its own thread, and one raw ENet host of many connections to it.
class ServerSlots : public ::testing::Test {
protected:
    void SetUp() override {
        RoomServerSettings s;
        s.bindAddress = "127.0.0.1";
        s.port = 0;
        s.maxConnections = 1000;
        s.healthSeconds = 0;
        server_ = std::make_unique<RoomServer>(s);
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
        thread_ = std::thread([this] { server_->run([this] { return stop_.load(); }); });
        client_ = enet_host_create(nullptr, 600, kEnetChannels, 0, 0);
        ASSERT_NE(client_, nullptr);
    }
    void TearDown() override {
        if (client_) enet_host_destroy(client_);
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    // Opens `n` connections at once; true once the server has accepted every one.
    bool connectAtOnce(size_t n) {
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = server_->port();
        for (size_t i = 0; i < n; ++i) enet_host_connect(client_, &a, kEnetChannels, 0);
        size_t want = connected_.size() + n;
        return serviceUntil([&] { return connected_.size() == want; });
    }
    // Closes the first `n` connections; true once the server has acknowledged each close.
    bool closeFirst(size_t n) {
        size_t want = connected_.size() - n;
        for (size_t i = 0; i < n; ++i) enet_peer_disconnect(connected_[i], kEnetClientGoodbye);
        return serviceUntil([&] { return connected_.size() == want; });
    }

    template <class F>
    bool serviceUntil(F done) {
        using namespace std::chrono;
        auto until = steady_clock::now() + seconds(20);
        ENetEvent ev;
        while (!done() && steady_clock::now() < until) {
            if (enet_host_service(client_, &ev, 5) <= 0) continue;
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected_.push_back(ev.peer);
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) std::erase(connected_, ev.peer);
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
        // The acknowledgements of what arrived last go now: a disconnect would drop them from the queue.
        enet_host_flush(client_);
        return done();
    }

    std::unique_ptr<RoomServer> server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    ENetHost* client_ = nullptr;
    std::vector<ENetPeer*> connected_;
};

// The server walks only the slots up to the highest in use and some free ones above: a burst of connections
// beyond those, and new ones after others left below and above, all find a slot.
TEST_F(ServerSlots, BurstsBeyondTheWalkedSlotsAndSlotsFreedBelowAllConnect) {
    ASSERT_TRUE(connectAtOnce(300)) << connected_.size() << " of 300 connected";
    ASSERT_TRUE(closeFirst(200));
    ASSERT_TRUE(connectAtOnce(400)) << connected_.size() << " of 500 connected";
    ASSERT_TRUE(closeFirst(500)) << connected_.size() << " left";
    ASSERT_TRUE(connectAtOnce(1)) << "a connection after everyone left";
}

}  // namespace
}  // namespace bw::test
