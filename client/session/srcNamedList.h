#pragma once

#include <memory>
#include <string_view>
#include <vector>

// A list that owns its items and finds them by their Name, compared exactly
// (case-sensitive); the first of two equal names wins.
template <class T, class Ptr = std::unique_ptr<T>> class TNamedList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Nothing outside the list.
    T* GetItem(int index) const {
        return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
    }
    T* Add(Ptr item) {
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    // An index outside the list appends.
    T* Insert(int index, Ptr item) {
        const size_t at
            = index >= 0 && index < Count() ? static_cast<size_t>(index) : items_.size();
        return items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item))
            ->get();
    }
    void Clear() { items_.clear(); }
    int IndexOfName(std::string_view name) const {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i]->Name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    T* FindByName(std::string_view name) const { return GetItem(IndexOfName(name)); }

protected:
    const Ptr* ItemPtr(int index) const {
        return index >= 0 && index < Count() ? &items_[static_cast<size_t>(index)] : nullptr;
    }

private:
    std::vector<Ptr> items_;
};
