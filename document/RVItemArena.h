#pragma once

#include <cstddef>

// Storage for the many items one read makes: they are cut from large blocks instead of
// one heap allocation each, so making and freeing a long document costs little. Every
// item stays owned one by one (moved between documents, kept for undo, freed alone): a
// block counts its live items and goes back to the heap with its last one, or with the
// arena when it holds none.
class TRVItemArena {
public:
    TRVItemArena() = default;
    ~TRVItemArena();
    TRVItemArena(const TRVItemArena&) = delete;
    TRVItemArena& operator=(const TRVItemArena&) = delete;

    // Room for an item of size bytes (their class's operator new and delete, see
    // TCustomRVItemInfo): from the arena when one is given, else from the heap.
    static void* Allocate(std::size_t size, TRVItemArena* arena);
    // size is the item's (0 when unknown).
    static void Release(void* item, std::size_t size) noexcept;

private:
    struct Block;
    Block* block_ = nullptr;
    std::size_t used_ = 0;
};
