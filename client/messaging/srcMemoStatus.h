#pragma once

#include "client/messaging/srcMemo.h"

#include <cstdint>
#include <string>
#include <vector>

// "Memo.lst": where each memo's window stood, whether it was rolled up and whether it was
// open, for one user.
class TMemoStatus {
public:
    // "USERNO", "USERID", "CNT", then one untagged sub-record per memo in list order ("NO",
    // "LEFT", "TOP", "WIDTH", "HEIGHT", "OPEN", "MINI"). The folder is created when missing.
    static bool SaveToFile(const std::string& path, const TMemoList& memos,
        const std::string& userId, int32_t userNo);
    // Nothing unless the file is this user's (number, and ID exactly). Each listed memo
    // takes its geometry and roll-up state; those recorded open are kept for reopening.
    // Records of memos not in the list are skipped.
    void LoadFromFile(const std::string& path, const TMemoList& memos,
        const std::string& userId, int32_t userNo);

    int OpenCount() const { return static_cast<int>(open_.size()); }
    TMemoHead* GetOpenHead(int index) const;

private:
    std::vector<TMemoHead*> open_; // in the list; not owned
};
