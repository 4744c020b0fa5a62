#pragma once
#include <cstddef>
#include <new>

namespace bw {

// Memory for what the game makes and drops every frame (routine frames, objects, components, their liveness
// flags): a block handed back goes onto a free list of its size class on this thread and is handed out again to
// the next one of that size, so a frame that makes a bullet and drops another touches the heap no more.
// Each list keeps at most a bounded number of blocks; the rest go back to the heap, and a thread's lists are
// freed when it ends. Blocks may be handed back on another thread than the one that took them.
namespace recycler {
constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargest = 2048;  // bigger blocks come from the heap every time
void* take(std::size_t size);
void give(void* p, std::size_t size) noexcept;
// Holds `count` more blocks of `size` ready on this thread's list for a use known ahead (the shots a device keeps
// in flight), taken from the heap now and kept through the swings that would otherwise hand some back; the first
// seconds of a fight then reach the heap no more. Reservations of one size class add up until `release`d (on the
// thread that made them).
void reserve(std::size_t size, std::size_t count);
void release(std::size_t size, std::size_t count) noexcept;
// Blocks of this size class waiting on this thread's list (for tests).
std::size_t waiting(std::size_t size);
}  // namespace recycler

// Class-scope allocation through the recycler for a type and everything derived from it (with a virtual
// destructor, the size handed back is that of the object's own type).
#define BW_RECYCLED_ALLOCATION                                                                                  \
    static void* operator new(std::size_t n) { return ::bw::recycler::take(n); }                                \
    static void operator delete(void* p, std::size_t n) noexcept { ::bw::recycler::give(p, n); }               \
    static void* operator new(std::size_t n, std::align_val_t a) { return ::operator new(n, a); }               \
    static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }  \
    static void* operator new(std::size_t, void* at) noexcept { return at; }

// A standard allocator over the recycler, for the containers and shared blocks of engine objects.
template <class T>
struct RecyclingAllocator {
    using value_type = T;
    RecyclingAllocator() = default;
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}  // NOLINT
    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        return static_cast<T*>(recycler::take(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { recycler::give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RecyclingAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace bw
