/*
 * Keeps each pair in an ordered list and, packed into one integer, in a hash set; both are filled
 * and cleared together.
 */
#include "client/tasks/srcTaskNoList.h"

uint64_t TTaskNoList::key(int32_t prjNo, int32_t taskNo) {
    // Casting through uint32_t keeps a negative container number from sign-extending over the
    // project half.
    return (uint64_t(uint32_t(prjNo)) << 32) | uint32_t(taskNo);
}

void TTaskNoList::Clear() {
    items_.clear();
    index_.clear();
}

void TTaskNoList::Add(int32_t prjNo, int32_t taskNo) {
    items_.push_back({ prjNo, taskNo });
    index_.insert(key(prjNo, taskNo));
}

bool TTaskNoList::Contains(int32_t prjNo, int32_t taskNo) const {
    return index_.count(key(prjNo, taskNo)) != 0;
}
