/*
 * Makes a large document file and types into a surface while it opens one. The typing hangs on a
 * timer of the GUI thread, so a key goes out only when the open lets the event loop run. A second
 * X client loads the server meanwhile, and the counts returned tell a test what was sent and when.
 */
#include "tests/support/DesktopKeysDuringAnOpen.h"

#include "document/RVItem.h"
#include "document/RichView.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "tests/support/DesktopWindow.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QTimer>

#include <memory>

namespace desktoptest {

LargeDocument WriteLargeDocument(const std::string& path) {
    constexpr size_t kBytes = testsupport::kSanitizedBuild ? (2u << 20) : (5u << 20);
    LargeDocument written;
    written.Paragraph = std::string(79, 'w');
    TCustomRichView big;
    big.Style.TextStyles.Add();
    big.Style.ParaStyles.Add();
    // Each paragraph counts as 80 bytes, so 5 MiB gives 65536 paragraphs and 2 MiB gives 26215.
    for (size_t size = 0; size < kBytes; size += 80) {
        auto item = std::make_unique<TRVTextItemInfo>(0);
        item->ItemText = written.Paragraph;
        big.RVData.Items.push_back(std::move(item));
    }
    written.Paragraphs = static_cast<int>(big.RVData.Items.size());
    written.Written = big.WriteRvfFile(path);
    return written;
}

KeysTyped TypeWhileOpening(TRichEditSurface& surface, const QString& path) {
    // Typed on past the open's end, as a person who does not wait.
    const std::string typed
        = "Typed while it opened, on and on: the keys of a person who types fast";
    constexpr size_t kAfter = 10;
    KeysTyped result;
    TRichView* text = surface.RichViewEdit1;
    QTimer keys;
    keys.setInterval(20);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        // Either sign means the open still runs. Keys sent when both are gone add to AfterTheOpen,
        // and the tenth of them ends the typing even if text is left.
        const bool opening = plat::ActiveWaits() > 0 || text->Loading();
        if (result.Sent.size() < typed.size() && (opening || result.AfterTheOpen < kAfter)) {
            result.AfterTheOpen += opening ? 0 : 1;
            const char c = typed[result.Sent.size()];
            result.Sent += c;
            TypeKey(c);
        }
    });
    const BusyServer busy;
    keys.start();
    // The steps run in order and stop at the first failure, so Opened also turns false when
    // loading outlasts two minutes or the typing does not finish in time.
    result.Opened = surface.OpenFile(path)
        && QTest::qWaitFor([&] { return !text->Loading(); }, 120000)
        && QTest::qWaitFor(
            [&] { return result.Sent.size() == typed.size() || result.AfterTheOpen == kAfter; },
            testsupport::kHangGuardMs);
    keys.stop();
    result.Captures = busy.Captures();
    return result;
}

} // namespace desktoptest
