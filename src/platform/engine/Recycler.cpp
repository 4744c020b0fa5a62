#include "platform/engine/Recycler.hpp"

#include <algorithm>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define BW_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BW_ASAN 1
#endif
#endif
#ifdef BW_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace bw::recycler {

namespace {

constexpr std::size_t kClasses = kLargest / kGranule;
// A list holds at most this many bytes of blocks (and at least a few blocks of the largest class): enough for
// the swing of a frame's bullets, sparks and popups, without keeping a burst's worth forever.
constexpr std::size_t kBytesPerList = 64 * 1024;

// Marks a block on a list as unusable, so that the sanitizers still catch a use after it was handed back.
void hide(void* p, std::size_t bytes) {
#ifdef BW_ASAN
    ASAN_POISON_MEMORY_REGION(p, bytes);
#else
    (void)p, (void)bytes;
#endif
}
void show(void* p, std::size_t bytes) {
#ifdef BW_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
    (void)p, (void)bytes;
#endif
}

struct Block {
    Block* next;
};

struct Lists {
    Block* head[kClasses] = {};
    uint32_t count[kClasses] = {};
    ~Lists();
};

// Set once this thread's lists are gone (objects freed by later destructors go straight to the heap). Kept
// apart from the lists: a flag without a destructor can be read at any time.
thread_local bool t_gone = false;
thread_local Lists t_lists;

Lists::~Lists() {
    t_gone = true;
    for (std::size_t c = 0; c < kClasses; ++c) {
        const std::size_t bytes = (c + 1) * kGranule;
        while (Block* b = head[c]) {
            show(b, bytes);
            head[c] = b->next;
            ::operator delete(b);
        }
        count[c] = 0;
    }
}

std::size_t classOf(std::size_t size) { return (std::max<std::size_t>(size, 1) - 1) / kGranule; }
std::size_t capOf(std::size_t cls) { return std::max<std::size_t>(8, kBytesPerList / ((cls + 1) * kGranule)); }

}  // namespace

void* take(std::size_t size) {
    if (size > kLargest) return ::operator new(size);
    const std::size_t cls = classOf(size);
    const std::size_t bytes = (cls + 1) * kGranule;
    if (t_gone) return ::operator new(bytes);
    Lists& lists = t_lists;
    if (Block* b = lists.head[cls]) {
        show(b, bytes);
        lists.head[cls] = b->next;
        --lists.count[cls];
        return b;
    }
    return ::operator new(bytes);
}

void give(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size > kLargest) {
        ::operator delete(p);
        return;
    }
    const std::size_t cls = classOf(size);
    const std::size_t bytes = (cls + 1) * kGranule;
    if (t_gone) {
        ::operator delete(p);
        return;
    }
    Lists& lists = t_lists;
    if (lists.count[cls] >= capOf(cls)) {
        ::operator delete(p);
        return;
    }
    auto* b = static_cast<Block*>(p);
    b->next = lists.head[cls];
    lists.head[cls] = b;
    ++lists.count[cls];
    hide(b, bytes);
}

std::size_t waiting(std::size_t size) {
    if (size > kLargest || t_gone) return 0;
    return t_lists.count[classOf(size)];
}

}  // namespace bw::recycler
