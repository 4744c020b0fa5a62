#include "platform/engine/Recycler.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>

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

// Marks a block on a list as unusable, so that the sanitizers still catch a use after it was handed back. Its
// first word, the link to the next block, stays readable: the leak checker does not follow pointers kept in
// poisoned memory, and would report the rest of the list as leaked.
void hide(void* p, std::size_t bytes) {
#ifdef BW_ASAN
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + sizeof(void*), bytes - sizeof(void*));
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

// Blocks of a cache line or more start on a line: an object's fields read together then share as few lines as its
// layout allows, wherever it lands.
constexpr std::size_t kLine = 64;
void* heapTake(std::size_t bytes) {
    return bytes >= kLine ? ::operator new(bytes, std::align_val_t{kLine}) : ::operator new(bytes);
}
void heapGive(void* p, std::size_t bytes) noexcept {
    if (bytes >= kLine) ::operator delete(p, std::align_val_t{kLine});
    else ::operator delete(p);
}

struct Lists {
    Block* head[kClasses] = {};
    uint32_t count[kClasses] = {};
    uint32_t out[kClasses] = {};  // taken on this thread and not (yet) handed back here
    uint32_t reserved[kClasses] = {};
    Lists* prevThread = nullptr;
    Lists* nextThread = nullptr;
};

// Every thread's lists, reachable from a global: leak checkers look for pointers in globals and heap blocks,
// and not always in thread-local storage, so blocks waiting on a list would read as leaked.
constinit std::mutex g_threadsMutex;
Lists* g_threads = nullptr;

// Set once this thread's lists are gone (objects freed by later destructors go straight to the heap). Kept
// apart from the lists: a flag without a destructor can be read at any time.
thread_local bool t_gone = false;

struct ThreadLists {
    Lists* lists = nullptr;
    ~ThreadLists() {
        t_gone = true;
        if (!lists) return;
        {
            std::lock_guard<std::mutex> lock(g_threadsMutex);
            if (lists->prevThread) lists->prevThread->nextThread = lists->nextThread;
            else g_threads = lists->nextThread;
            if (lists->nextThread) lists->nextThread->prevThread = lists->prevThread;
        }
        for (std::size_t c = 0; c < kClasses; ++c) {
            const std::size_t bytes = (c + 1) * kGranule;
            while (Block* b = lists->head[c]) {
                show(b, bytes);
                lists->head[c] = b->next;
                heapGive(b, bytes);
            }
        }
        delete lists;
    }
};
thread_local ThreadLists t_mine;

Lists& threadLists() {
    ThreadLists& mine = t_mine;
    if (!mine.lists) {
        mine.lists = new Lists;
        std::lock_guard<std::mutex> lock(g_threadsMutex);
        mine.lists->nextThread = g_threads;
        if (g_threads) g_threads->prevThread = mine.lists;
        g_threads = mine.lists;
    }
    return *mine.lists;
}

std::size_t classOf(std::size_t size) { return (std::max<std::size_t>(size, 1) - 1) / kGranule; }
std::size_t capOf(std::size_t cls) { return std::max<std::size_t>(8, kBytesPerList / ((cls + 1) * kGranule)); }
std::size_t capOf(const Lists& lists, std::size_t cls) { return capOf(cls) + lists.reserved[cls]; }

void push(Lists& lists, std::size_t cls, void* p) {
    auto* b = static_cast<Block*>(p);
    b->next = lists.head[cls];
    lists.head[cls] = b;
    ++lists.count[cls];
    hide(b, (cls + 1) * kGranule);
}

}  // namespace

void* take(std::size_t size) {
    if (size > kLargest) return ::operator new(size);
    const std::size_t cls = classOf(size);
    const std::size_t bytes = (cls + 1) * kGranule;
    if (t_gone) return heapTake(bytes);
    Lists& lists = threadLists();
    if (Block* b = lists.head[cls]) {
        show(b, bytes);
        lists.head[cls] = b->next;
        --lists.count[cls];
        ++lists.out[cls];
        return b;
    }
    // A new height of use: some more are taken from the heap now, half as many as are out, so that a use still
    // growing (the first seconds of a fight) comes back to the heap ever more rarely.
    const std::size_t spare = std::min<std::size_t>(lists.out[cls] / 2, capOf(lists, cls));
    for (std::size_t i = 0; i < spare; ++i) push(lists, cls, heapTake(bytes));
    ++lists.out[cls];
    return heapTake(bytes);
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
        heapGive(p, bytes);
        return;
    }
    Lists& lists = threadLists();
    if (lists.out[cls]) --lists.out[cls];
    if (lists.count[cls] >= capOf(lists, cls)) {
        heapGive(p, bytes);
        return;
    }
    push(lists, cls, p);
}

void reserve(std::size_t size, std::size_t count) {
    if (size > kLargest || t_gone || count == 0) return;
    const std::size_t cls = classOf(size);
    Lists& lists = threadLists();
    lists.reserved[cls] += static_cast<uint32_t>(count);
    for (std::size_t i = 0; i < count; ++i) push(lists, cls, heapTake((cls + 1) * kGranule));
}

void release(std::size_t size, std::size_t count) noexcept {
    if (size > kLargest || t_gone || !t_mine.lists) return;
    const std::size_t cls = classOf(size);
    const std::size_t bytes = (cls + 1) * kGranule;
    Lists& lists = *t_mine.lists;
    lists.reserved[cls] -= static_cast<uint32_t>(std::min<std::size_t>(count, lists.reserved[cls]));
    while (lists.count[cls] > capOf(lists, cls)) {
        Block* b = lists.head[cls];
        show(b, bytes);
        lists.head[cls] = b->next;
        --lists.count[cls];
        heapGive(b, bytes);
    }
}

std::size_t waiting(std::size_t size) {
    if (size > kLargest || t_gone) return 0;
    return threadLists().count[classOf(size)];
}

}  // namespace bw::recycler
