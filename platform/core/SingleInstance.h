#pragma once

#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace plat {

// One running program per name and user, standing in for a named mutex: a lock file held
// with flock(2) for the life of the object (the kernel drops it when the process dies, however
// it dies), and a local socket of the same name on which a later start asks the holder to
// show itself.
class SingleInstance {
public:
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this object now holds the name. Otherwise, when HeldElsewhere(), another
    // process holds it and has been asked to show itself, and the caller should end; when
    // not, the name could not be checked at all (no private runtime folder, no lock file).
    bool Acquire();
    bool Held() const { return lockFd_ >= 0; }
    bool HeldElsewhere() const { return heldElsewhere_; }

    // Called on the holder's GUI thread when a later start asks it to show itself.
    std::function<void()> OnShowRequest;

    // The name as one safe file-name component: letters, digits, '_' and '-' stay, every other
    // byte becomes "%XX"; a long result is cut and ends in a hash of the whole name, so that
    // the socket path stays within the system's limit.
    static std::string EncodeName(const std::string& name);
    // $XDG_RUNTIME_DIR when it is an absolute folder of ours, else a folder of ours under
    // /tmp with mode 0700 (created when missing). Empty when neither can be had safely.
    static std::string RuntimeDir();

private:
    bool askHolderToShow() const;
    void listen();

    std::string lockPath_;
    std::string socketPath_;
    int lockFd_ = -1;
    bool heldElsewhere_ = false;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace plat
