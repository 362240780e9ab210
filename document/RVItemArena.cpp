#include "document/RVItemArena.h"

#include <atomic>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define RV_ITEM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RV_ITEM_ASAN 1
#endif
#endif
#ifdef RV_ITEM_ASAN
#include <sanitizer/asan_interface.h>
#define RV_ITEM_POISON(start, size) ASAN_POISON_MEMORY_REGION(start, size)
#endif
#ifndef RV_ITEM_POISON
#define RV_ITEM_POISON(start, size) ((void)(start), (void)(size))
#endif

namespace {

constexpr std::size_t kBlockBytes = std::size_t { 64 } << 10;
// Every item is preceded by the block it was cut from (none for a heap item); the prefix
// keeps the heap's alignment for what follows it.
constexpr std::size_t kPrefix = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
// While the arena cuts from a block its count starts this high, so that items freed
// early never bring it to zero; the arena takes off the bias less what it cut when it
// lets the block go.
constexpr std::size_t kCuttingBias = std::size_t { 1 } << 30; // fits a 32-bit size_t
static_assert(kCuttingBias > kBlockBytes / kPrefix, "more than a block's items");

constexpr std::size_t RoundUp(std::size_t size) {
    return (size + kPrefix - 1) / kPrefix * kPrefix;
}

} // namespace

struct TRVItemArena::Block {
    std::atomic<std::size_t> Live { kCuttingBias };
    std::size_t Cut = 0;

    // Takes count off the live items; the one that brings it to zero frees the block.
    static void Drop(Block* block, std::size_t count) noexcept {
        if (block->Live.fetch_sub(count, std::memory_order_acq_rel) == count) {
            block->~Block();
            ::operator delete(block);
        }
    }
};

static_assert(sizeof(void*) <= kPrefix);

thread_local TRVItemArena* TRVItemArena::filling_ = nullptr;

TRVItemArena::Filling::Filling(TRVItemArena& arena)
    : outer_(filling_) {
    filling_ = &arena;
}

TRVItemArena::Filling::~Filling() {
    filling_ = outer_;
}

void* TRVItemArena::AllocateText(std::size_t size) {
    return Allocate(size, filling_);
}

TRVItemArena::~TRVItemArena() {
    if (block_) {
        Block::Drop(block_, kCuttingBias - block_->Cut);
    }
}

void* TRVItemArena::Allocate(std::size_t size, TRVItemArena* arena) {
    const std::size_t room = kPrefix + RoundUp(size);
    Block* owner = nullptr;
    char* start = nullptr;
    if (arena == nullptr || room > kBlockBytes - RoundUp(sizeof(Block))) {
        start = static_cast<char*>(::operator new(room));
    } else {
        if (arena->block_ == nullptr || arena->used_ + room > kBlockBytes) {
            Block* fresh = new (::operator new(kBlockBytes)) Block;
            if (arena->block_) {
                Block::Drop(arena->block_, kCuttingBias - arena->block_->Cut);
            }
            arena->block_ = fresh;
            arena->used_ = RoundUp(sizeof(Block));
        }
        owner = arena->block_;
        ++owner->Cut;
        start = reinterpret_cast<char*>(owner) + arena->used_;
        arena->used_ += room;
    }
    std::memcpy(start, &owner, sizeof owner);
    return start + kPrefix;
}

void TRVItemArena::Release(void* item, std::size_t size) noexcept {
    if (item == nullptr) {
        return;
    }
    char* const start = static_cast<char*>(item) - kPrefix;
    Block* owner = nullptr;
    std::memcpy(&owner, start, sizeof owner);
    if (owner == nullptr) {
        ::operator delete(start);
    } else {
        // The block outlives the item: the sanitizer still sees a use after its free.
        RV_ITEM_POISON(item, size);
        Block::Drop(owner, 1);
    }
}
