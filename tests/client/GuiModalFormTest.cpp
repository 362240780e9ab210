/*
 * Checks dialogs that block only the window they were opened over, and the input prompt built on
 * them. ShowPseudoModal does not return until the dialog has ended, so each test first queues the
 * user's actions with Later, and they run inside the dialog's event loop. Results and click counts
 * are compared once it has returned.
 */
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A window with one button that counts its clicks.
template <class Form> struct Clickable : Form {
    template <class... Args>
    explicit Clickable(Args&&... args)
        : Form(std::forward<Args>(args)...)
        , button(new QPushButton(QStringLiteral("press"), this)) {
        // The base class depends on the template parameter, so its members are found only through
        // this.
        this->resize(200, 120);
        button->setGeometry(20, 20, 120, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    // A click as the user makes it, through the window system, so modality applies.
    void UserClick() {
        // Sending the click to the button itself would bypass modality. The window handle exists
        // only once the window has been shown.
        QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {},
            button->mapTo(button->window(), button->rect().center()));
    }
    QPushButton* button;
    int clicks = 0;
};

using ParentWindow = Clickable<TMyModalParentForm>;
using Dialog = Clickable<TMyModalForm>;

// A zero timer fires on the next pass of an event loop, here the one that the following
// ShowPseudoModal starts.
void Later(std::function<void()> step) {
    QTimer::singleShot(0, step);
}

class GuiModalForm : public ::testing::Test {
protected:
    void SetUp() override {
        for (ParentWindow* w : { &a, &b }) {
            w->show();
            // Clicks go through the window handle, so both windows must be on screen before a test
            // begins.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        b.move(400, 0);
    }
    ParentWindow a;
    ParentWindow b;
};

TEST_F(GuiModalForm, DialogBlocksItsParentOnly) {
    auto* dialog = new Dialog(&a);
    Later([&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(dialog, a.ModalChild);
        a.UserClick();
        b.UserClick();
        dialog->UserClick();
        // While a dialog is open over it, the window refuses to close and stays visible.
        EXPECT_FALSE(a.CloseIfFree());
        EXPECT_TRUE(a.isVisible());
        // Setting a result ends the loop, and ShowPseudoModal returns it below.
        dialog->SetModalResult(mrOk);
    });
    EXPECT_EQ(mrOk, dialog->ShowPseudoModal());
    EXPECT_EQ(0, a.clicks);
    EXPECT_EQ(1, b.clicks);
    EXPECT_EQ(1, dialog->clicks);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(a.HasModalChild());

    a.UserClick();
    EXPECT_EQ(1, a.clicks);
    delete dialog;
    EXPECT_TRUE(a.CloseIfFree());
    EXPECT_FALSE(a.isVisible());
}

TEST_F(GuiModalForm, ClosingTheDialogAnswersCancel) {
    auto dialog = std::make_unique<Dialog>(&a);
    Later([&] { dialog->close(); });
    EXPECT_EQ(mrCancel, dialog->ShowPseudoModal());
    // Activation reaches the parent through the event queue, which has to be run before the active
    // window is read.
    QApplication::processEvents();
    EXPECT_EQ(&a, QApplication::activeWindow());
    a.UserClick();
    EXPECT_EQ(1, a.clicks);
}

TEST_F(GuiModalForm, NestedDialogBlocksOnlyTheDialogBelowIt) {
    auto first = std::make_unique<Dialog>(&a);
    // Declared after the first dialog, its parent, so that it is deleted first and the parent does
    // not delete it a second time.
    std::unique_ptr<Dialog> second;
    Later([&] {
        second = std::make_unique<Dialog>(first.get());
        // Queued before the inner ShowPseudoModal, which blocks this step. The two loops are
        // nested, so the second dialog must end before the first one's step can go on.
        Later([&] {
            EXPECT_EQ(second.get(), first->ModalChild);
            first->UserClick();
            b.UserClick();
            second->SetModalResult(mrOk);
        });
        EXPECT_EQ(mrOk, second->ShowPseudoModal());
        EXPECT_EQ(0, first->clicks);
        first->UserClick(); // usable again
        a.UserClick(); // still behind the first dialog
        EXPECT_EQ(first.get(), a.ModalChild);
        first->SetModalResult(mrCancel);
    });
    EXPECT_EQ(mrCancel, first->ShowPseudoModal());
    EXPECT_EQ(1, first->clicks);
    EXPECT_EQ(0, a.clicks);
    EXPECT_EQ(1, b.clicks);
}

TEST_F(GuiModalForm, EndsWithoutAResultWhenDestroyedAndWithCancelWhenQuitting) {
    auto* doomed = new Dialog(&a);
    // The dialog goes while its own ShowPseudoModal is still running, which therefore may not
    // touch a member after its loop ends.
    Later([&] { delete doomed; });
    EXPECT_EQ(mrNone, doomed->ShowPseudoModal());
    EXPECT_FALSE(a.HasModalChild());

    // Quitting ends every loop, the program's own among them.
    Dialog dialog(&a);
    int result = -1;
    // The exit comes from the innermost of two loops; the dialog's must end with cancel so that
    // exec can return as well.
    Later([&] {
        Later([] { QCoreApplication::exit(0); });
        result = dialog.ShowPseudoModal();
    });
    QCoreApplication::exec();
    EXPECT_EQ(mrCancel, result);
}

// The prompt: typed value, how it is answered, the result and the value it leaves.
TEST_F(GuiModalForm, InputDecodesTheValueAndRefusesAnEmptyOne) {
    enum Answer { ClickOk, EnterInEdit, Escape };
    struct Case {
        const char* typed;
        Answer answer;
        int result;
        const char* value;
    };
    // The value is percent-decoded: "50%25" becomes "50%" and "a%2Fb" becomes "a/b". Escape gives
    // cancel and leaves the text in place.
    const Case cases[] = {
        { "50%25", ClickOk, mrOk, "50%" },
        { "a%2Fb", EnterInEdit, mrOk, "a/b" },
        { "draft", Escape, mrCancel, "draft" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TfrmInput input(&a);
        input.SetTitle(QStringLiteral("Create New Group"), QStringLiteral("Please Insert Name"));
        input.SetValue(QString::fromLatin1(c.typed));
        Later([&] {
            if (c.answer == ClickOk) {
                input.btnOk->click();
            } else if (c.answer == EnterInEdit) {
                QTest::keyClick(input.edtValue, Qt::Key_Return);
            } else {
                QTest::keyClick(input.btnOk, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(c.result, input.ShowPseudoModal());
        EXPECT_EQ(QString::fromLatin1(c.value), input.GetValue());
        EXPECT_EQ(QString::fromLatin1(c.value), input.edtValue->text());
    }
}

TEST_F(GuiModalForm, InputWithAnEmptyValueWarnsAndStaysOpen) {
    TfrmInput input(&a);
    QString warning;
    QString caption;
    bool openAfterWarning = false;
    Later([&] {
        // The click on OK opens a message box that blocks until it is answered, so the step that
        // reads and closes the box must be queued before the click.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, box);
            warning = box->text();
            caption = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        });
        input.btnOk->click();
        // Read after the box has closed: the prompt is still open and has no result yet.
        openAfterWarning = input.isVisible() && input.ModalResult() == mrNone;
        input.btnCancel->click();
    });
    EXPECT_EQ(mrCancel, input.ShowPseudoModal());
    EXPECT_EQ(QStringLiteral("Please Insert Value"), warning);
    EXPECT_EQ(QStringLiteral("Error"), caption);
    EXPECT_TRUE(openAfterWarning);

    // The same prompt is shown a second time, so the cancel from the first run must not linger.
    input.AllowEmpty = true;
    Later([&] { input.btnOk->click(); });
    EXPECT_EQ(mrOk, input.ShowPseudoModal());
}

} // namespace
