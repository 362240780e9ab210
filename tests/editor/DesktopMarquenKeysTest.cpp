// Keys a person types in the editor program while a large document opens, typed on the
// keyboard through the X server while another client keeps it busy with full-screen captures.
#include "editor/srcMarquen.h"
#include "foundation/srcConfFile.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "tests/support/DesktopKeysDuringAnOpen.h"
#include "tests/support/DesktopWindow.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Every key typed from the start of the open to its end reaches the document once it shows,
// in order, at its start, and the document after them is whole.
TEST(DesktopMarquenKeys, EveryKeyTypedWhileALargeDocumentOpensReachesItInOrder) {
    if (!desktoptest::UnderWindowManager()) {
        GTEST_SKIP() << "needs an X11 display under a window manager";
    }
    testsupport::TempDir program;
    testsupport::TempDir data;
    const testsupport::ScopedEnv home("XDG_DATA_HOME", data.path());
    const std::string path = data.file("big.rvf");
    const desktoptest::LargeDocument big = desktoptest::WriteLargeDocument(path);
    ASSERT_TRUE(big.Written);

    TfrmMarquen window(std::make_unique<TConfFiles>(program.path() + "/"), {});
    window.Ask = [](QMessageBox::Icon, const QString&, const QString&,
                     QMessageBox::StandardButtons) { return QMessageBox::No; };
    window.show();
    TRichView* text = window.Surface->RichViewEdit1;
    text->setFocus();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return desktoptest::IsActiveOnDesktop(window) && text->hasFocus(); },
            testsupport::kHangGuardMs));

    const desktoptest::KeysTyped keys
        = desktoptest::TypeWhileOpening(*window.Surface, QString::fromStdString(path));
    ASSERT_TRUE(keys.Opened);
    EXPECT_GT(keys.Captures, 0);
    ASSERT_GT(keys.Sent.size(), 2u) << "the open let no events through";
    const QString expected = QString::fromStdString(keys.Sent + big.Paragraph);
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->document()->firstBlock().text() == expected; },
        testsupport::kHangGuardMs));
    EXPECT_EQ(text->document()->firstBlock().text().toStdString(), expected.toStdString());
    EXPECT_EQ(text->document()->blockCount(), big.Paragraphs);
}

} // namespace
