#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace plat {

// The user's protected storage for a saved sign-in password: one entry per server and
// account. Secrets are opaque bytes and never reach a file of ours or the log.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret filed for the server and account; nothing when none is filed or no
    // store answers.
    virtual std::optional<std::string> Lookup(std::string_view server, std::string_view account)
        = 0;
    // Files the secret, replacing an older one; false when no store answers (then the
    // secret is kept nowhere).
    virtual bool Store(std::string_view server, std::string_view account, std::string_view secret)
        = 0;
    // Removes the entry; true also when there was none.
    virtual bool Remove(std::string_view server, std::string_view account) = 0;
};

// A store in memory, for tests; SetAvailable(false) stands for a session without one.
class MemorySecretStore final : public SecretStore {
public:
    std::optional<std::string> Lookup(std::string_view server, std::string_view account) override;
    bool Store(std::string_view server, std::string_view account, std::string_view secret) override;
    bool Remove(std::string_view server, std::string_view account) override;

    void SetAvailable(bool available) { available_ = available; }
    size_t Count() const { return entries_.size(); }

private:
    bool available_ = true;
    std::map<std::pair<std::string, std::string>, std::string> entries_;
};

// The freedesktop Secret Service through libsecret (gnome-keyring, KWallet's bridge, ...),
// in the default collection. Calls block until the service answers.
class LibSecretStore final : public SecretStore {
public:
    std::optional<std::string> Lookup(std::string_view server, std::string_view account) override;
    bool Store(std::string_view server, std::string_view account, std::string_view secret) override;
    bool Remove(std::string_view server, std::string_view account) override;
};

} // namespace plat
