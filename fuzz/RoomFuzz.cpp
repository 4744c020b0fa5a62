// A hostile member in a two-device room. Device H sends the game's remote calls, from the catalogue, with
// arguments drawn from the input, on its own soldier, on the other device's soldier and on views that do not
// exist, with its own client's checks turned off. The room and the honest device A must refuse or clamp every
// one: no crash, no sanitizer or Box2D assertion, and A's soldier stays A's, alive in the world.
//
// Setting up a room with two arenas costs far more than a run of calls, so one room serves many inputs and is
// made anew every kInputsPerRoom; a fault is reproduced by running the inputs of that stretch in order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "combat/NetArena.hpp"
#include "core/NetMessages.hpp"
#include "platform/net/NetCatalogue.hpp"
#include "platform/net/NetView.hpp"
#include "platform/net/RoomCore.hpp"

namespace {

using namespace bw;

constexpr int kInputsPerRoom = 256;
constexpr int kMaxCallsPerInput = 16;

struct Room {
    test::NetArena arena;
    App* a = nullptr;
    App* h = nullptr;
    int viewA = 0, viewH = 0;  // the two soldiers; looked up each time, since a blow may kill either
    bool ready = false;

    Room() {
        a = &arena.add("A");
        h = &arena.add("H");
        if (!arena.join(*a) || !arena.join(*h)) return;
        CharacterControl* soldierA = arena.spawnSoldier(*a, {-4, -1, 0});
        CharacterControl* soldierH = arena.spawnSoldier(*h, {4, -1, 0});
        if (!soldierA || !soldierH) return;
        viewA = soldierA->pView->ViewID();
        viewH = soldierH->pView->ViewID();
        ready = arena.stepUntil([&] { return NetClient::of(*h).findView(viewA) && NetClient::of(*a).findView(viewH); });
        NetClient::of(*h).setCatalogue(nullptr);  // H checks nothing before sending
    }
};

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "hostile room: %s\n", what);
    std::abort();
}

float anyFloat(FuzzedDataProvider& in) {
    static constexpr float kEdges[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 25.0f, 1e3f, 1e7f, -1e8f, 3.4e38f,
                                       1e-40f, std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    if (in.ConsumeBool()) return in.PickValueInArray(kEdges);
    return in.ConsumeFloatingPoint<float>();
}

template <class I>
I anyInt(FuzzedDataProvider& in) {
    static constexpr I kEdges[] = {0, 1, static_cast<I>(-1), 2, 10, 100, std::numeric_limits<I>::min(),
                                   std::numeric_limits<I>::max()};
    if (in.ConsumeBool()) return in.PickValueInArray(kEdges);
    return in.ConsumeIntegral<I>();
}

std::string anyString(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: return "A";
        case 1: return "H";
        case 2: return std::string(in.ConsumeIntegralInRange<size_t>(0, 4096), 'x');
        default: return in.ConsumeRandomLengthString(64);
    }
}

template <class T, class One>
WireValue anyList(FuzzedDataProvider& in, One one) {
    std::vector<T> v(in.ConsumeIntegralInRange<size_t>(0, 8));
    for (auto& x : v) x = one();
    return WireValue(std::move(v));
}

WireValue anyValue(FuzzedDataProvider& in, WireType type) {
    switch (type) {
        case WireType::Null: return WireValue{};
        case WireType::Bool: return WireValue(in.ConsumeBool());
        case WireType::Byte: return WireValue(anyInt<uint8_t>(in));
        case WireType::Short: return WireValue(anyInt<int16_t>(in));
        case WireType::Int: return WireValue(anyInt<int32_t>(in));
        case WireType::Long: return WireValue(anyInt<int64_t>(in));
        case WireType::Float: return WireValue(anyFloat(in));
        case WireType::Double: return WireValue(static_cast<double>(anyFloat(in)));
        case WireType::String: return WireValue(anyString(in));
        case WireType::Vector2: return WireValue(Vector2{anyFloat(in), anyFloat(in)});
        case WireType::Vector3: return WireValue(Vector3{anyFloat(in), anyFloat(in), anyFloat(in)});
        case WireType::ByteArray: return anyList<uint8_t>(in, [&] { return anyInt<uint8_t>(in); });
        case WireType::ShortArray: return anyList<int16_t>(in, [&] { return anyInt<int16_t>(in); });
        case WireType::IntArray: return anyList<int32_t>(in, [&] { return anyInt<int32_t>(in); });
        case WireType::FloatArray: return anyList<float>(in, [&] { return anyFloat(in); });
        case WireType::StringArray: return anyList<std::string>(in, [&] { return anyString(in); });
    }
    return WireValue{};
}

// One call from H: mostly a call of the catalogue with arguments of its types, sometimes a stray type, a
// missing or extra argument, or a name the game does not have.
void sendOne(FuzzedDataProvider& in, Room& room) {
    const auto& calls = NetMessages::catalogue().calls();
    const NetCallSpec& spec = calls[in.ConsumeIntegralInRange<size_t>(0, calls.size() - 1)];
    std::string name = in.ConsumeIntegralInRange(0, 15) == 0 ? in.ConsumeRandomLengthString(24) : spec.name;
    std::vector<WireType> types = spec.args;
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: if (!types.empty()) types.pop_back(); break;
        case 1: types.push_back(static_cast<WireType>(in.ConsumeIntegralInRange<int>(0, kWireTypeCount - 1))); break;
        case 2:
            if (!types.empty())
                types[in.ConsumeIntegralInRange<size_t>(0, types.size() - 1)] =
                    static_cast<WireType>(in.ConsumeIntegralInRange<int>(0, kWireTypeCount - 1));
            break;
        default: break;
    }
    std::vector<WireValue> args;
    for (WireType t : types) args.push_back(anyValue(in, t));
    auto target = static_cast<RpcTarget>(in.ConsumeIntegralInRange(0, 2));

    AppScope scope(*room.h);
    int id = 0;
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: id = room.viewH; break;
        case 1: id = room.viewA; break;
        case 2: id = in.ConsumeIntegralInRange(1, 8); break;  // scene objects
        default: id = in.ConsumeIntegralInRange(1, 2) * kViewIdsPerActor + in.ConsumeIntegralInRange(1, 8); break;
    }
    if (NetView* view = NetClient::of(*room.h).findView(id)) view->sendCall(name, target, std::move(args));
}

// False when A's soldier is gone (a blow H decides may kill it: the room is made anew).
bool check(Room& room) {
    AppScope scope(*room.a);
    NetView* view = NetClient::of(*room.a).findView(room.viewA);
    if (!view) return false;
    if (!view->IsMine()) fault("A's soldier is no longer A's");
    Vector3 p = view->transform().position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kNetPositionReach ||
        std::fabs(p.y) > kNetPositionReach)
        fault("A's soldier was moved out of the world");
    return NetClient::of(*room.h).findView(room.viewH) != nullptr;
}

std::unique_ptr<Room> room;
int inputs = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!room || ++inputs % kInputsPerRoom == 0) {
        inputs = 0;
        room.reset();
        room = std::make_unique<Room>();
        if (!room->ready) fault("the room did not come together");
    }
    FuzzedDataProvider in(data, size);
    int calls = in.ConsumeIntegralInRange(1, kMaxCallsPerInput);
    for (int i = 0; i < calls && in.remaining_bytes() > 0; ++i) sendOne(in, *room);
    room->arena.step(in.ConsumeIntegralInRange(1, 4));
    if (!check(*room)) room.reset();
    return 0;
}
