// Quov whose protected storage holds one password for every account, so that a test can start
// it signed in automatically on a machine without a keyring. With QUOV_UNDER_TEST_OPEN set,
// it goes to that address once signed in, as if it had been typed in the address box.
#include "client/QuovMain.h"

#include <QTimer>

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
    const std::string address = qEnvironmentVariable("QUOV_UNDER_TEST_OPEN").toStdString();
    return RunQuov(argc, argv, std::make_shared<OnePasswordStore>(), [address](TfrmMain& window) {
        if (address.empty()) {
            return;
        }
        auto* signedIn = new QTimer(&window);
        QObject::connect(signedIn, &QTimer::timeout, &window, [signedIn, &window, address] {
            if (window.MainSock() != nullptr && window.MainSock()->State() == 3) {
                signedIn->stop();
                window.GoToAddress(address, false);
            }
        });
        signedIn->start(20);
    });
}
