#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The file a transfer writes before it takes its name, in the folder of that name. Where the
// file system allows, it has no name at all until it is whole (O_TMPFILE), so a process that
// dies leaves nothing. Elsewhere it is named prefix + six characters + ".tmp" and holds a lock
// for as long as it is open: the lock goes with the process, and the next sweep of the folder
// removes a file that has none.
class TransferFile {
public:
    // Nothing (errno set) when the folder takes neither kind.
    static std::optional<TransferFile> OpenIn(const std::string& folder, std::string_view prefix);
    // The named kind only.
    static std::optional<TransferFile> OpenNamedIn(const std::string& folder, std::string_view prefix);

    TransferFile(TransferFile&& other) noexcept;
    TransferFile& operator=(TransferFile&&) = delete;
    TransferFile(const TransferFile&) = delete;
    // A file never placed goes: closed, and unlinked when it has a name.
    ~TransferFile();

    int Fd() const { return fd_; }
    bool Named() const { return !path_.empty(); }

    // The whole file takes the name target, replacing a file there; false with errno.
    bool Place(const std::string& target);
    // As Place, where a file at target is to be kept until the new one can take its place:
    // the new file is flushed and named beside it first, only then retire puts the old one
    // away (to the trash), and the rename follows. False with the old file where it was when
    // a step before fails or retire refuses (errno is meaningful only for the former).
    bool PlaceOver(const std::string& target, const std::function<bool(const std::string&)>& retire);
    // Closes the descriptor; false with errno when the close reports an error (some file
    // systems tell of a full disk only here). A placed file keeps its name.
    bool Close();

private:
    TransferFile(int fd, std::string folder, std::string prefix, std::string path);
    // Gives an unnamed file a name of the pattern, locked as the named kind is.
    bool Name();

    int fd_ = -1;
    std::string folder_;
    std::string prefix_;
    std::string path_; // empty while unnamed
    bool placed_ = false;
};

// Removes the files of the prefix's pattern in the folder that no live transfer holds: those a
// process that died left. Once per folder in the life of the process, as only a process gone
// before it began can have left one.
void SweepStaleTransferFiles(const std::string& folder, std::string_view prefix);

// How a transfer into a folder begins: what a killed one left there goes (the sweep above)
// before this one adds its own file (TransferFile::OpenIn).
std::optional<TransferFile> BeginTransferIn(const std::string& folder, std::string_view prefix);

} // namespace plat
