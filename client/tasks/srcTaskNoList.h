#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

// A (project number, container number) pair that the server's log search returned.
struct TTaskNoItem {
    int32_t PrjNo = 0;
    int32_t TaskNo = 0;
};

// The pairs of one log search, in the order the server sent them. Contains is asked once
// per container of a tree, so it answers from an index instead of walking the list.
class TTaskNoList {
public:
    void Clear();
    void Add(int32_t prjNo, int32_t taskNo);
    bool Contains(int32_t prjNo, int32_t taskNo) const;
    int Count() const { return static_cast<int>(items_.size()); }
    const TTaskNoItem& GetItem(int index) const {
        return items_.at(static_cast<std::size_t>(index));
    }

private:
    static uint64_t key(int32_t prjNo, int32_t taskNo);

    std::vector<TTaskNoItem> items_;
    std::unordered_set<uint64_t> index_;
};
