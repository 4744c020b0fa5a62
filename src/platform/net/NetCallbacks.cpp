/*
 * A destroyed target leaves its client's listener list, so no callback reaches a dead object.
 */
#include "platform/net/NetCallbacks.hpp"

#include "platform/net/NetClient.hpp"

namespace bw {

NetCallbacks::~NetCallbacks() {
    if (registeredWith_) registeredWith_->RemoveCallbackTarget(this);
}

}  // namespace bw
