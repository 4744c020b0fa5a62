/*
 * Keeps the grid's lists in step with the boxes as they are created, moved, refiltered and
 * destroyed. A live box is either in the wide list or has one entry per touched cell, chained from
 * the cell's bucket, and wideSlot tells which. Proxies and entries live in vectors, are linked by
 * index with -1 as the end, and are reused through free lists. The combined bits per bucket and
 * for the wide list must cover their members, because mayMeet() rules boxes out by them.
 */
#include "platform/physics2d/BroadPhase2D.hpp"

namespace bw {

BroadPhase2D::BroadPhase2D() : heads_(size_t{1} << kBucketBits, -1), bucketBits_(size_t{1} << kBucketBits, 0) {}

// Runs when the 32-bit stamp wraps to 0. Old stamps are cleared so that none can match a coming
// query and hide its box; counting resumes at 1 because 0 means not yet visited.
uint32_t BroadPhase2D::restartStamps() {
    for (Proxy& p : proxies_) p.stamp = 0;
    stamp_ = 1;
    return stamp_;
}

BroadPhase2D::ProxyId BroadPhase2D::create(const Aabb2D& box, uint32_t bits, uint64_t data) {
    ProxyId id;
    if (freeProxy_ >= 0) {
        id = freeProxy_;
        freeProxy_ = proxies_[static_cast<size_t>(id)].nextFree;
    } else {
        id = static_cast<ProxyId>(proxies_.size());
        proxies_.emplace_back();
    }
    // Taken only after emplace_back(), which may move the proxies. Box and bits must be set before
    // list(), which reads both.
    Proxy& p = proxies_[static_cast<size_t>(id)];
    p = Proxy{};
    p.box = box;
    p.bits = bits;
    p.data = data;
    p.live = true;
    ++live_;
    list(id);
    return id;
}

// A second call on a dead id does nothing, but create() hands freed ids out again, so an id must
// not be kept after this.
void BroadPhase2D::destroy(ProxyId id) {
    Proxy& p = proxies_[static_cast<size_t>(id)];
    if (!p.live) return;
    unlist(id);
    p.live = false;
    p.nextFree = freeProxy_;
    freeProxy_ = id;
    --live_;
}

void BroadPhase2D::move(ProxyId id, const Aabb2D& box) {
    Proxy& p = proxies_[static_cast<size_t>(id)];
    Cells c = cellsOf(box);
    // Relisting is skipped when the box stays apart or keeps its cells. With cells of 2 units, x
    // from 0.5 to 1.5 can shift to 0.7 to 1.7 within cell 0, while 1.5 to 2.5 also touches cell 1
    // and is relisted.
    if (listedApart(box, c) ? p.wideSlot >= 0 : (p.wideSlot < 0 && c == p.cells)) {
        p.box = box;
        return;
    }
    unlist(id);
    p.box = box;
    list(id);
}

void BroadPhase2D::setBits(ProxyId id, uint32_t bits) {
    Proxy& p = proxies_[static_cast<size_t>(id)];
    p.bits = bits;
    if (p.wideSlot >= 0) {
        refreshWideBits();
        return;
    }
    // Entries carry a copy of the bits so that queries can filter without opening the proxy; every
    // copy has to be updated.
    for (int32_t cy = p.cells.y0; cy <= p.cells.y1; ++cy) {
        for (int32_t cx = p.cells.x0; cx <= p.cells.x1; ++cx) {
            uint32_t b = bucketOf(cx, cy);
            for (int32_t e = heads_[b]; e >= 0; e = entries_[static_cast<size_t>(e)].next)
                if (entries_[static_cast<size_t>(e)].proxy == id) entries_[static_cast<size_t>(e)].bits = bits;
            refreshBucketBits(b);
        }
    }
}

// Rebuilt from the whole chain, since a bit leaving with one entry may still be held by another.
void BroadPhase2D::refreshBucketBits(uint32_t bucket) {
    uint32_t bits = 0;
    for (int32_t e = heads_[bucket]; e >= 0; e = entries_[static_cast<size_t>(e)].next) bits |= entries_[static_cast<size_t>(e)].bits;
    bucketBits_[bucket] = bits;
}

void BroadPhase2D::refreshWideBits() {
    wideBits_ = 0;
    for (ProxyId id : wide_) wideBits_ |= proxies_[static_cast<size_t>(id)].bits;
}

void BroadPhase2D::list(ProxyId id) {
    Proxy& p = proxies_[static_cast<size_t>(id)];
    Cells c = cellsOf(p.box);
    // A box from (0, 0) to (15.9, 15.9) touches 8 x 8 = 64 cells and still goes in the grid;
    // reaching 16 makes it 9 x 9 = 81 and it is listed apart.
    if (listedApart(p.box, c)) {
        p.wideSlot = static_cast<int32_t>(wide_.size());
        wide_.push_back(id);
        wideBits_ |= p.bits;
        return;
    }
    p.cells = c;
    for (int32_t cy = c.y0; cy <= c.y1; ++cy) {
        for (int32_t cx = c.x0; cx <= c.x1; ++cx) {
            int32_t e;
            if (freeEntry_ >= 0) {
                e = freeEntry_;
                freeEntry_ = entries_[static_cast<size_t>(e)].next;
            } else {
                e = static_cast<int32_t>(entries_.size());
                entries_.emplace_back();
            }
            uint32_t b = bucketOf(cx, cy);
            entries_[static_cast<size_t>(e)] = {p.bits, id, heads_[b]};
            heads_[b] = e;
            bucketBits_[b] |= p.bits;
        }
    }
}

void BroadPhase2D::unlist(ProxyId id) {
    Proxy& p = proxies_[static_cast<size_t>(id)];
    if (p.wideSlot >= 0) {
        // The last wide box fills the gap, so its slot is updated too. When the removed box is
        // itself the last, that writes its own slot, so the reset to -1 must come afterwards.
        ProxyId last = wide_.back();
        wide_[static_cast<size_t>(p.wideSlot)] = last;
        proxies_[static_cast<size_t>(last)].wideSlot = p.wideSlot;
        wide_.pop_back();
        p.wideSlot = -1;
        refreshWideBits();
        return;
    }
    // One entry per cell; two cells of the box may share a bucket, then that bucket holds two of them.
    for (int32_t cy = p.cells.y0; cy <= p.cells.y1; ++cy) {
        for (int32_t cx = p.cells.x0; cx <= p.cells.x1; ++cx) {
            uint32_t b = bucketOf(cx, cy);
            // Points at the link that leads to the entry, so removing the first of a chain and one
            // further along are the same store.
            int32_t* link = &heads_[b];
            while (*link >= 0 && entries_[static_cast<size_t>(*link)].proxy != id)
                link = &entries_[static_cast<size_t>(*link)].next;
            if (*link < 0) continue;
            int32_t e = *link;
            *link = entries_[static_cast<size_t>(e)].next;
            entries_[static_cast<size_t>(e)].next = freeEntry_;
            freeEntry_ = e;
            refreshBucketBits(b);
        }
    }
    // The empty range makes loops over these cells run zero times until list() fills them again.
    p.cells = Cells{};
}

}  // namespace bw
