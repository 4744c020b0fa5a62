/*
 * Stores the declared calls and properties in plain vectors and answers questions about them by
 * linear search. The text-returning checks build an explanation of the mismatch, listing the
 * declared forms of a call where the name is known but the arguments are not. The lookup for
 * arriving calls avoids that work: it compares compact keys first and opens a full spec only when
 * the key agrees. The sender check is separate and needs the spec that such a lookup returns,
 * together with the same arguments.
 */
#include "platform/net/NetCatalogue.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <fmt/format.h>

namespace bw {

namespace {
// The casts matter: tolower is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The pointer refers into the vector, so adding another property to the list may invalidate it.
const NetPropertySpec* findKey(const std::vector<NetPropertySpec>& list, std::string_view key) {
    for (auto& p : list)
        if (p.key == key) return &p;
    return nullptr;
}

// Stops at the first entry that fails. A null value passes for a declared key whatever its type,
// but an undeclared key is refused even with null.
std::string checkProps(const std::vector<NetPropertySpec>& list, const PropertyTable& update, const char* kind) {
    for (auto& [key, value] : update) {
        const NetPropertySpec* spec = findKey(list, key);
        if (!spec) return fmt::format("\"{}\" is not a {} property", key, kind);
        if (!value.isNull() && value.type() != spec->type)
            return fmt::format("{} property \"{}\" is {}, not {}", kind, key, wireTypeName(spec->type),
                               wireTypeName(value.type()));
    }
    return {};
}
}  // namespace

const char* toString(NetSender s) {
    switch (s) {
        case NetSender::Controller: return "the object's owner";
        case NetSender::Master: return "the master client";
        case NetSender::Any: return "any member";
    }
    return "?";
}

// Names shorter than eight bytes leave the rest of `head` zero. The byte order is the machine's
// own, so the key serves for comparisons within the process and not for the wire.
NetCatalogue::CallKey NetCatalogue::keyOf(std::string_view name, size_t argCount) {
    uint64_t head = 0;
    if (!name.empty()) std::memcpy(&head, name.data(), std::min(name.size(), sizeof head));
    return {head, static_cast<uint32_t>(name.size()), static_cast<uint32_t>(argCount)};
}

// Key and spec are appended together because findCall uses one index for both vectors. The
// returned reference lasts only until the next call is added, which may move the specs.
NetCallSpec& NetCatalogue::call(NetCallSpec spec) {
    callKeys_.push_back(keyOf(spec.name, spec.args.size()));
    calls_.push_back(std::move(spec));
    return calls_.back();
}

NetCatalogue& NetCatalogue::roomProperty(std::string key, WireType type) {
    roomProps_.push_back({std::move(key), type});
    return *this;
}

NetCatalogue& NetCatalogue::playerProperty(std::string key, WireType type) {
    playerProps_.push_back({std::move(key), type});
    return *this;
}

const NetPropertySpec* NetCatalogue::roomPropertySpec(std::string_view key) const { return findKey(roomProps_, key); }
const NetPropertySpec* NetCatalogue::playerPropertySpec(std::string_view key) const {
    return findKey(playerProps_, key);
}

// Looks for a name that differs only in case, to point out the likely slip in the message.
std::string NetCatalogue::unknownCall(std::string_view name) const {
    for (auto& c : calls_)
        if (sameIgnoringCase(c.name, name))
            return fmt::format("no remote call \"{}\" in the catalogue (names match case included; \"{}\" exists)",
                               name, c.name);
    return fmt::format("no remote call \"{}\" in the catalogue", name);
}

// One name may be declared in several forms, so a mismatch is reported only after all of them were
// tried. `forms` gathers those seen and, if still empty at the end, shows that the name itself is
// unknown.
std::string NetCatalogue::checkHandler(std::string_view name, const std::vector<WireType>& args,
                                       bool messageInfo) const {
    std::string forms;
    for (auto& c : calls_) {
        if (c.name != name) continue;
        if (c.args == args && c.messageInfo == messageInfo) return {};
        forms += fmt::format("{}({}{})", forms.empty() ? "" : " or ", wireTypeList(c.args),
                             c.messageInfo ? ", message info" : "");
    }
    if (forms.empty()) return unknownCall(name);
    return fmt::format("handler of \"{}\" takes ({}{}), the catalogue has {}", name, wireTypeList(args),
                       messageInfo ? ", message info" : "", forms);
}

std::string NetCatalogue::checkSend(std::string_view name, const std::vector<WireType>& args, RpcTarget target) const {
    std::string forms;
    for (auto& c : calls_) {
        if (c.name != name) continue;
        // The first form with these argument types settles the delivery; later forms are not
        // consulted.
        if (c.args == args) {
            if (c.delivery == target) return {};
            return fmt::format("\"{}\" is sent {}, not {}", name, toString(c.delivery), toString(target));
        }
        forms += fmt::format("{}({})", forms.empty() ? "" : " or ", wireTypeList(c.args));
    }
    if (forms.empty()) return unknownCall(name);
    return fmt::format("\"{}\" sent with ({}), the catalogue has {}", name, wireTypeList(args), forms);
}

// Types must match exactly, without conversion, and the first matching form in declaration order
// wins. Null means that no form fits. The pointer is subject to the same invalidation as the
// reference from call().
const NetCallSpec* NetCatalogue::findCall(std::string_view name, std::span<const WireValue> args) const {
    const CallKey key = keyOf(name, args.size());
    for (size_t i = 0; i < callKeys_.size(); ++i) {
        const CallKey& k = callKeys_[i];
        if (k.head != key.head || k.nameSize != key.nameSize || k.argCount != key.argCount) continue;
        const NetCallSpec& c = calls_[i];
        // Equal keys don't prove equal names: two names of the same length may share their first
        // eight bytes and differ later.
        if (c.name != name) continue;
        bool match = true;
        // Indexing the spec's arguments is in range because the key comparison has already matched
        // the counts.
        for (size_t a = 0; match && a < args.size(); ++a) match = args[a].type() == c.args[a];
        if (match) return &c;
    }
    return nullptr;
}

std::string NetCatalogue::checkSender(const NetCallSpec& spec, std::span<const WireValue> args,
                                      const NetCallSender& from) {
    // Actor 0 does not count as the master, even while `master` is 0 too.
    bool master = from.actor != 0 && from.actor == from.master;
    switch (spec.sender) {
        case NetSender::Controller: {
            // An object without an owner falls to the master client: with viewOwner 0 and master
            // 1, a call from actor 3 is refused and one from actor 1 passes.
            int controller = from.viewOwner ? from.viewOwner : from.master;
            if (from.actor != controller)
                return fmt::format("\"{}\" is sent by {} (actor {}), not actor {}", spec.name, toString(spec.sender),
                                   controller, from.actor);
            return {};
        }
        case NetSender::Master:
            if (!master)
                return fmt::format("\"{}\" is sent by the master client (actor {}), not actor {}", spec.name,
                                   from.master, from.actor);
            return {};
        case NetSender::Any: break;
    }
    // Only calls open to any member come this far. The master client is exempt from the kind and
    // doer rules below, so it may send the reserved kinds and name another player as the doer.
    if (master) return {};
    if (spec.kindArg >= 0 && static_cast<size_t>(spec.kindArg) < args.size()) {
        const uint8_t* kind = args[spec.kindArg].get<uint8_t>();
        if (kind && std::find(spec.masterKinds.begin(), spec.masterKinds.end(), *kind) != spec.masterKinds.end())
            return fmt::format("\"{}\" of kind {} is decided by the master client (actor {}), not actor {}",
                               spec.name, *kind, from.master, from.actor);
    }
    if (spec.doerArg >= 0 && static_cast<size_t>(spec.doerArg) < args.size()) {
        const std::string* doer = args[spec.doerArg].get<std::string>();
        // A doer argument that holds no string is refused like a wrong name. The comparison with
        // the nickname is exact, case included.
        if (!doer || *doer != from.nickname)
            return fmt::format("\"{}\" names \"{}\" as its doer, but actor {} is \"{}\"", spec.name,
                               doer ? *doer : std::string(), from.actor, from.nickname);
    }
    return {};
}

std::string NetCatalogue::checkRoomProperties(const PropertyTable& update) const {
    return checkProps(roomProps_, update, "room");
}

std::string NetCatalogue::checkPlayerProperties(const PropertyTable& update) const {
    return checkProps(playerProps_, update, "player");
}

}  // namespace bw
