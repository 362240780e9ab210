#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Values by a 32-bit number in one flat table (open addressing, linear probing, at most half
// full). The people lists of a large organisation are looked up by number on every presence
// push; a node-based map reads three scattered places per look-up, this table mostly one.
template <class T> class TNumberIndex {
public:
    T* find(int32_t key) {
        const size_t at = slotOf(key);
        return at < slots_.size() ? &slots_[at].value : nullptr;
    }
    const T* find(int32_t key) const {
        const size_t at = slotOf(key);
        return at < slots_.size() ? &slots_[at].value : nullptr;
    }

    // Keeps the value already there, as a map's try_emplace.
    bool tryEmplace(int32_t key, T value) {
        if (slotOf(key) < slots_.size()) {
            return false;
        }
        if ((count_ + 1) * 2 > slots_.size()) {
            grow();
        }
        place(key, std::move(value));
        ++count_;
        return true;
    }

    void erase(int32_t key) {
        size_t hole = slotOf(key);
        if (hole >= slots_.size()) {
            return;
        }
        slots_[hole] = Slot {};
        --count_;
        // Later entries of the run move back into the hole unless that would put them before
        // their home slot, so that every entry stays reachable from its home.
        const size_t mask = slots_.size() - 1;
        for (size_t next = (hole + 1) & mask; slots_[next].used; next = (next + 1) & mask) {
            const size_t home = homeOf(slots_[next].key);
            const bool stays
                = hole < next ? hole < home && home <= next : hole < home || home <= next;
            if (!stays) {
                slots_[hole] = std::move(slots_[next]);
                slots_[next] = Slot {};
                hole = next;
            }
        }
    }

    void clear() {
        slots_.clear();
        count_ = 0;
        bits_ = 0;
    }
    size_t size() const { return count_; }

private:
    struct Slot {
        int32_t key = 0;
        bool used = false;
        T value {};
    };

    size_t homeOf(int32_t key) const {
        // Fibonacci hashing spreads runs of numbers over the table.
        const uint64_t mixed
            = static_cast<uint64_t>(static_cast<uint32_t>(key)) * UINT64_C(0x9E3779B97F4A7C15);
        return bits_ == 0 ? 0 : static_cast<size_t>(mixed >> (64 - bits_));
    }
    // The key's slot, or the table's size when it is not there.
    size_t slotOf(int32_t key) const {
        if (slots_.empty()) {
            return 0;
        }
        const size_t mask = slots_.size() - 1;
        for (size_t at = homeOf(key);; at = (at + 1) & mask) {
            if (!slots_[at].used) {
                return slots_.size();
            }
            if (slots_[at].key == key) {
                return at;
            }
        }
    }
    void place(int32_t key, T value) {
        const size_t mask = slots_.size() - 1;
        size_t at = homeOf(key);
        while (slots_[at].used) {
            at = (at + 1) & mask;
        }
        slots_[at] = Slot { key, true, std::move(value) };
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        bits_ = old.empty() ? 4 : bits_ + 1;
        slots_.assign(size_t { 1 } << bits_, Slot {});
        for (Slot& slot : old) {
            if (slot.used) {
                place(slot.key, std::move(slot.value));
            }
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
    int bits_ = 0;
};
