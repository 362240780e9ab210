// Quov whose protected storage holds one password for every account, so that a test can start
// it signed in automatically on a machine without a keyring.
#include "client/QuovMain.h"

namespace {

class OnePasswordStore final : public plat::SecretStore {
public:
    std::optional<std::string> Lookup(std::string_view, std::string_view) override {
        return std::string("pw");
    }
    bool Store(std::string_view, std::string_view, std::string_view) override { return true; }
    bool Remove(std::string_view, std::string_view) override { return true; }
};

} // namespace

int main(int argc, char* argv[]) {
    return RunQuov(argc, argv, std::make_shared<OnePasswordStore>());
}
