#pragma once
#include <memory>

#include "platform/engine/Recycler.hpp"

namespace bw {

// Shared liveness flag: a Ref keeps it after its object is gone, so a stale reference reads as null
// instead of pointing at freed memory.
struct ObjectLife {
    bool alive = true;
};

class Object {
public:
    Object() : life_(std::allocate_shared<ObjectLife>(RecyclingAllocator<ObjectLife>{})) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life_->alive = false; }

    const std::shared_ptr<ObjectLife>& life() const { return life_; }
    // False once destroyed (or once a destroy is queued for the end of the frame). Read from the object itself: the
    // shared flag is for references that may outlive it.
    bool alive() const { return !dead_ && !destroyQueued_; }

    // Objects and components come and go with every shot: their memory is recycled (see Recycler.hpp).
    BW_RECYCLED_ALLOCATION

protected:
    void markDead() {
        dead_ = true;
        life_->alive = false;
    }
    friend class SceneManager;

private:
    std::shared_ptr<ObjectLife> life_;

protected:
    // Behind the vtable pointer and the shared flag, so that the flags of derived classes declared first follow
    // on the same cache line.
    bool destroyQueued_ = false;

private:
    bool dead_ = false;
};

// A weak reference to an engine object (a GameObject or a component): null once the object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT
    Ref(T* p) : ptr_(p), life_(p ? p->life() : nullptr) {}  // NOLINT
    T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { ptr_ = nullptr; life_.reset(); }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<ObjectLife> life_;
};

}  // namespace bw
