#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The members of a package as the check inflated and hashed them, kept in unnamed files that
// only this process can reach, so the install puts exactly the checked bytes in place
// without inflating the package a second time. Kept on the program folder's filesystem, a
// member's file is linked into place; otherwise it is copied.
class TCheckedMembers {
public:
    // The files are made in folder (unnamed, so its listing does not change).
    explicit TCheckedMembers(std::string folder);
    ~TCheckedMembers();
    TCheckedMembers(const TCheckedMembers&) = delete;
    TCheckedMembers& operator=(const TCheckedMembers&) = delete;

    // Starts the next member; false with the reason when no file can be made for it.
    bool Begin(int64_t size, std::string& problem);
    bool Add(const char* data, size_t size, std::string& problem);
    // The member is whole: its writing to disk starts while the check goes on.
    void End();
    size_t Count() const { return members_.size(); }

    // Puts member i under name in the folder dir with the mode, flushed to disk: linked
    // when it has a file of its own on dir's filesystem not yet placed, else copied.
    bool Place(size_t i, int dir, const std::string& name, int mode, std::string& problem);

private:
    struct Member {
        int Fd = -1;
        int64_t Offset = 0;
        int64_t Size = 0;
        bool Own = false;
        bool Placed = false;
    };
    int makeFile(std::string& problem) const;
    bool copyTo(const Member& m, int out, std::string& problem) const;

    std::string folder_;
    std::vector<Member> members_;
    std::vector<int> files_;
    size_t own_ = 0;
    int shared_ = -1; // members past the own-file limit, one after another
    int64_t sharedEnd_ = 0;
};
