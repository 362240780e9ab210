#pragma once

#include <cstddef>

// Storage for the many items one read makes and their texts: they are cut from large
// blocks instead of one heap allocation each, so making and freeing a long document costs
// little. Every item and text stays owned one by one (moved between documents, kept for
// undo, freed alone): a block counts its live pieces and goes back to the heap with its
// last one, or with the arena when it holds none.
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
    // Room for text bytes: from the arena filling on this thread, else from the heap.
    static void* AllocateText(std::size_t size);

    // While it lives, the texts this thread makes come from the arena; a read's items
    // take their texts as they are made, and a text grown later goes to the heap.
    class Filling {
    public:
        explicit Filling(TRVItemArena& arena);
        ~Filling();
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;

    private:
        TRVItemArena* outer_;
    };

private:
    struct Block;
    static thread_local TRVItemArena* filling_;
    Block* block_ = nullptr;
    std::size_t used_ = 0;
};

// The allocator of item texts (see TRVItemArena::Filling). Any instance frees what any
// other allocated: each piece knows its block.
template <class T> struct TRVTextAllocator {
    using value_type = T;
    TRVTextAllocator() = default;
    template <class U> TRVTextAllocator(const TRVTextAllocator<U>&) noexcept { }
    T* allocate(std::size_t n) {
        return static_cast<T*>(TRVItemArena::AllocateText(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { TRVItemArena::Release(p, n * sizeof(T)); }
    template <class U> bool operator==(const TRVTextAllocator<U>&) const noexcept { return true; }
};
