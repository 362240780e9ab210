/*
 * Drives the log editor window as a person would and checks its controls, its questions and the
 * log bodies it reads and writes. The tests share one fixture: Editor() makes the window on first
 * use, with an Ask hook that records into asked_ and answers from answers_, and CachedLog() puts a
 * body into the cache folder that PrepareModify then reads. A test calls PrepareNew or
 * PrepareModify before it touches the controls. Where a body has to survive a trip, it is encoded
 * into the cache file, the editor is deleted and a new one is prepared from that file.
 */
#include "client/detail/srcNewLogEditor.h"

#include "client/detail/srcLogBody.h"
#include "client/detail/srcLogBodyLoader.h"
#include "client/session/srcClientConfig.h"
#include "document/RichView.h"
#include "client/tasks/srcTaskIcons.h"
#include "foundation/Unit_Strm.h"
#include "foundation/Unit_Zip.h"
#include "foundation/srcPrjData.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/FormScale.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "tests/peer/PeerCodec.h"
#include "tests/support/RichRoundTrip.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct Question {
    QString caption;
    QString text;
};

// Holds what a test needs for one editor: a temporary folder with the home, data and configuration
// paths set to it, a project service, a task and the editor itself. Project 2 and task 3 are
// repeated as literals in the calls of GetCacheFolder(2, 2, 'L', logNo, 3), so a change of the
// numbers in SetUp has to be made there too.
class GuiLogEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ClientConfig = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { "127.0.0.1", 10101 };
        service_.PrjNo = service_.MainPrjNo = 2;
        task_.No = 3;
        task_.Name = "Sketch";
    }
    void TearDown() override {
        // The editor goes first, so that it does not outlive the configuration it was made under.
        // It is null here in a test that made none.
        delete editor_;
        ClientConfig.reset();
    }

    // Made on first use, so a test can change ClientConfig beforehand. A test that deletes the
    // editor must set editor_ back to null; the next call then makes a fresh one.
    TfrmNewLogEditor& Editor() {
        if (!editor_) {
            editor_ = new TfrmNewLogEditor;
            // Closing must not delete the window, as a test may look at it after close() and
            // TearDown deletes it.
            editor_->setAttribute(Qt::WA_DeleteOnClose, false);
            editor_->Ask = [this](QMessageBox::Icon, const QString& caption, const QString& text,
                               QMessageBox::StandardButtons buttons) {
                asked_.push_back({ caption, text });
                // Prepared answers are used up from the front. With none left the answer is Yes
                // where that button is offered and Ok otherwise, so an unexpected question is
                // agreed to but still shows in asked_.
                if (!answers_.empty()) {
                    const QMessageBox::StandardButton a = answers_.front();
                    answers_.erase(answers_.begin());
                    return a;
                }
                return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
            };
        }
        return *editor_;
    }
    // A log of the container with a plain body in its cache.
    TTaskLogHead CachedLog(int32_t logNo, std::vector<std::pair<std::string, int32_t>> files = {}) {
        TTaskLogHead head;
        head.LogNo = logNo;
        head.RefLogNo = logNo;
        head.Title = "Weekly plan";
        head.AuthorID = "bob";
        head.LogIcon() = 3;
        for (const auto& [name, size] : files) {
            head.Files.Add(name, size, 0);
        }
        const std::string folder = ClientConfig->GetCacheFolder(2, 2, 'L', logNo, 3);
        fs::create_directories(folder + "files");
        peer::RecordWriter body;
        // Version 101 goes with text stored as it is. The test of a repaired body writes version 1
        // with a compressed document, and version 2 is refused as unknown.
        body.Integer(101, "VER").Record("Plan for the week", "DATA");
        EXPECT_TRUE(testsupport::WriteFileBytes(folder + "logs_body.dat", body.Bytes()));
        return head;
    }
    std::string LocalFile(const std::string& name, const std::string& content = "x") {
        const std::string path = dir_.file(name);
        // EXPECT and not ASSERT, as a fatal assertion can stand only in a function that returns
        // void.
        EXPECT_TRUE(testsupport::WriteFileBytes(path, content));
        return path;
    }
    // Reads editor_ directly, so Editor() must have been called before. The kinds come in the
    // order of the rows.
    std::vector<int> Kinds() const {
        std::vector<int> kinds;
        for (const TAttachRow& row : editor_->AttachRows()) {
            kinds.push_back(row.Kind);
        }
        return kinds;
    }

    // The order of the members counts: the folder must exist before the three variables that point
    // into it and go after them, and service_ must come before task_, which is given its address.
    testsupport::TempDir dir_;
    testsupport::ScopedEnv home_ { "HOME", dir_.path() };
    testsupport::ScopedEnv data_ { "XDG_DATA_HOME", dir_.path() + "/.local/share" };
    testsupport::ScopedEnv config_ { "XDG_CONFIG_HOME", dir_.path() + "/.config" };
    TPrjSvc service_;
    TTaskInfo task_ { &service_ };
    TfrmNewLogEditor* editor_ = nullptr;
    std::vector<Question> asked_;
    std::vector<QMessageBox::StandardButton> answers_;
};

// In the table the icon is enabled at reply level 0, interaction follows ia_or_im, and manifest
// needs mc and a log without replies: with mc set and a replyCount of 2 it is off. The attachment
// controls follow au. The value of manifestChecked is compared for new logs and replies, not for
// modified logs.
struct EnablingCase {
    const char* name;
    bool modify;
    bool ia_or_im;
    bool mc;
    bool au;
    int32_t replyCount;
    int32_t replyLevel;
    // Expected.
    bool icon;
    bool interaction;
    bool manifest;
    bool manifestChecked;
};

TEST_F(GuiLogEditor, PreparationEnablesTheTitlePanelByRightsAndThread) {
    const EnablingCase cases[] = {
        { "new with every right", false, true, true, true, 0, 0, true, true, true, false },
        { "new without IA starts as a manifest", false, false, true, false, 0, 0, true, false, true, true },
        { "reply keeps its parent's icon", false, true, false, true, 0, 1, false, true, false, false },
        { "reply to a reply", false, true, true, true, 0, 2, false, true, true, false },
        { "modify a log without replies", true, true, true, true, 0, 0, true, true, true, false },
        { "a log with replies stays what it is", true, true, true, true, 2, 0, true, true, false, false },
        { "without IM the kind cannot go back", true, false, true, false, 0, 0, true, false, true, false },
        { "modify a reply", true, true, true, true, 0, 1, false, true, true, false },
    };
    for (const EnablingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmNewLogEditor& e = Editor();
        if (c.modify) {
            TTaskLogHead head = CachedLog(9);
            // A modified log carries its reply level in its head. A new one gets it as an
            // argument, where a level above 0 makes the mode Reply.
            head.ReplyLevel() = c.replyLevel;
            ASSERT_TRUE(e.PrepareModify(nullptr, task_, {}, c.replyCount, c.ia_or_im, c.mc, c.au, head));
            EXPECT_EQ(e.SelectedIcon(), 3);
            EXPECT_EQ(e.lblName->text(), "bob");
        } else {
            e.PrepareNew(nullptr, task_, {}, 5, c.ia_or_im, c.mc, c.au, c.replyLevel, c.replyLevel, c.replyLevel ? 7 : 0,
                c.replyLevel ? "[Re] Plan" : "");
            EXPECT_EQ(e.SelectedIcon(), 5);
            EXPECT_EQ(e.rdoManifest->isChecked(), c.manifestChecked);
            EXPECT_EQ(e.Mode(), c.replyLevel ? TLogEditMode::Reply : TLogEditMode::New);
        }
        EXPECT_EQ(e.btnPriority->isEnabled(), c.icon);
        EXPECT_EQ(e.imgPriority->isEnabled(), c.icon);
        EXPECT_EQ(e.rdoInteraction->isEnabled(), c.interaction);
        EXPECT_EQ(e.rdoManifest->isEnabled(), c.manifest);
        EXPECT_EQ(e.lvAttach->isEnabled(), c.au);
        EXPECT_EQ(e.btnAttachFiles->isEnabled(), c.au);
        EXPECT_EQ(e.mitAttachFiles->isEnabled(), c.au);
        // The next case needs a window without the state of this one, and Editor() makes it once
        // editor_ is null. The reference e must not be used from here on.
        delete editor_;
        editor_ = nullptr;
    }
}

TEST_F(GuiLogEditor, TheCaptionFollowsTheTitleWithUntitledForNone) {
    TfrmNewLogEditor& e = Editor();
    e.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "");
    EXPECT_EQ(e.windowTitle(), "Sketch - Untitled");
    QTest::keyClicks(e.etTitle, "Plan");
    EXPECT_EQ(e.windowTitle(), "Sketch - Plan");
    e.etTitle->clear();
    EXPECT_EQ(e.windowTitle(), "Sketch - Untitled");
    ASSERT_TRUE(e.PrepareModify(nullptr, task_, {}, 0, true, true, true, CachedLog(9)));
    EXPECT_EQ(e.windowTitle(), "Sketch - Weekly plan");
    EXPECT_EQ(e.etTitle->text(), "Weekly plan");
}

// At its first size every tool button stands in sight, the long captions of a row going on
// in a further row.
TEST_F(GuiLogEditor, EveryToolButtonIsInSightAtTheFirstSize) {
    TfrmNewLogEditor& e = Editor();
    e.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "");
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    // The rows wrap rather than widen the window past its first width.
    EXPECT_EQ(e.width(), plat::FormScaleOf(e).Width(900));
    const TRichEditSurface& s = *e.Surface;
    for (plat::ToolRow* row : { s.tbMain, s.tbFormatting, s.tbTable, s.tbCellBorders, s.tbFont }) {
        for (QAction* action : row->actions()) {
            QWidget* button = row->widgetForAction(action);
            ASSERT_NE(button, nullptr) << action->text().toStdString();
            EXPECT_TRUE(button->isVisible()) << action->text().toStdString();
            // A button cut off by its parent's edge still counts as visible in Qt, so its geometry
            // is checked against the row as well.
            EXPECT_TRUE(QRect(QPoint(), row->size()).contains(button->geometry()))
                << row->windowTitle().toStdString() << ": " << action->text().toStdString();
        }
    }
}

TEST_F(GuiLogEditor, DuplicatesDifferingInCaseAreAskedAboutOnce) {
    TfrmNewLogEditor& e = Editor();
    e.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "");
    // Two folders keep a.txt and A.TXT apart on file systems that ignore case, and the folder in a
    // row's path tells which of the two files the row holds.
    fs::create_directories(dir_.file("first"));
    fs::create_directories(dir_.file("second"));
    e.AddAttachments({ QString::fromStdString(LocalFile("first/a.txt")), QString::fromStdString(LocalFile("first/b.txt")),
        QString::fromStdString(LocalFile("first/c.txt")) });
    ASSERT_TRUE(asked_.empty());
    const QStringList again { QString::fromStdString(LocalFile("second/A.TXT", "new")),
        QString::fromStdString(LocalFile("second/b.Txt", "new")), QString::fromStdString(LocalFile("second/c.txt", "new")) };
    // No: nothing changes.
    answers_ = { QMessageBox::No };
    e.AddAttachments(again);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].caption, "Question");
    EXPECT_EQ(asked_[0].text, "Same file has been uploaded already\nWould you like to replace?");
    for (const TAttachRow& row : e.AttachRows()) {
        EXPECT_TRUE(row.Path.contains("/first/")) << row.Path.toStdString();
    }
    // Yes: one question, and all three are the new files.
    e.AddAttachments(again);
    // No answer was prepared, so the fixture says Yes. The count goes from 1 to 2: one question
    // for three files.
    EXPECT_EQ(asked_.size(), 2u);
    const std::vector<TAttachRow> rows = e.AttachRows();
    ASSERT_EQ(rows.size(), 3u);
    for (const TAttachRow& row : rows) {
        EXPECT_TRUE(row.Path.contains("/second/")) << row.Path.toStdString();
    }
    // The row takes over the spelling of the new file, and its 3 bytes are shown as 1 KB.
    EXPECT_EQ(e.lvAttach->item(0)->text(), "A.TXT (1 KB)");
}

TEST_F(GuiLogEditor, FilesThatCannotBeReadOrNamedAreReportedAndTheOthersAreAdded) {
    TfrmNewLogEditor& e = Editor();
    e.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "");
    const QString missing = QString::fromStdString(dir_.file("gone.txt"));
    // This file exists, so it is refused for its name, which is not ASCII, and not because it
    // cannot be read.
    const QString foreign = QString::fromStdString(LocalFile("\xe4\xb8\x80.txt"));
    e.AddAttachments({ missing, foreign, QString::fromStdString(LocalFile("here.txt")) });
    // The reports come in the order of the files, and a refusal does not end the list: the third
    // file is still attached.
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[0].caption, "Error");
    EXPECT_EQ(asked_[0].text, "Can not read file (" + missing + ")");
    EXPECT_TRUE(asked_[1].text.endsWith(foreign)) << asked_[1].text.toStdString();
    ASSERT_EQ(e.AttachRows().size(), 1u);
    EXPECT_EQ(e.AttachRows()[0].Name, "here.txt");
}

TEST_F(GuiLogEditor, DeletedStoredFilesGoToTheRemovedListAndReplacedOnesDoNot) {
    TfrmNewLogEditor& e = Editor();
    ASSERT_TRUE(e.PrepareModify(
        nullptr, task_, {}, 0, true, true, true, CachedLog(9, { { "drawing.png", 2048 }, { "notes.txt", 10 } })));
    EXPECT_EQ(Kinds(), (std::vector<int> { TAttachRow::Stored, TAttachRow::Stored }));
    EXPECT_EQ(e.AttachRows()[0].Size, 2048);
    // Replacing a stored file uploads it again; it is not removed.
    e.AddAttachments({ QString::fromStdString(LocalFile("notes.txt")) });
    EXPECT_TRUE(e.RemovedFiles().empty());
    // The replacement happens in place: drawing.png is still row 0, and notes.txt keeps row 1 but
    // is now a file to upload.
    EXPECT_EQ(Kinds(), (std::vector<int> { TAttachRow::Stored, TAttachRow::Added }));
    // Deleting it and attaching one of the same name: removed, and up again.
    e.lvAttach->item(0)->setSelected(true);
    QTest::keyClick(e.lvAttach, Qt::Key_Delete);
    EXPECT_EQ(e.RemovedFiles(), (std::vector<std::string> { "drawing.png" }));
    e.AddAttachments({ QString::fromStdString(LocalFile("drawing.png")) });
    EXPECT_EQ(Kinds(), (std::vector<int> { TAttachRow::Added, TAttachRow::Added }));
    // The old file is still to be removed although one of the same name goes up again; attaching
    // does not take the name off the list.
    EXPECT_EQ(e.RemovedFiles(), (std::vector<std::string> { "drawing.png" }));
    // A deleted added file leaves no trace.
    e.lvAttach->item(1)->setSelected(true);
    QTest::keyClick(e.lvAttach, Qt::Key_Delete);
    // Row 1 was the newly attached drawing.png. The one entry left belongs to the stored file of
    // that name, so the deletion added nothing.
    EXPECT_EQ(e.RemovedFiles().size(), 1u);
}

TEST_F(GuiLogEditor, TheAttachDialogOpensInTheLogsFilesWhenModifying) {
    // This text shows whether the hook ran at all, as an empty folder is the expected result for a
    // new log.
    QString offered = QStringLiteral("not asked");
    const QString chosen = QString::fromStdString(LocalFile("plan.txt"));
    TfrmNewLogEditor& e = Editor();
    e.ChooseFiles = [&offered, chosen](const QString& folder) {
        offered = folder;
        return QStringList { chosen };
    };
    e.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "");
    e.btnAttachFiles->click();
    EXPECT_EQ(offered, "");
    ASSERT_TRUE(e.PrepareModify(nullptr, task_, {}, 0, true, true, true, CachedLog(9)));
    e.mitAttachFiles->trigger();
    EXPECT_EQ(offered, QString::fromStdString(ClientConfig->GetCacheFolder(2, 2, 'L', 9, 3) + "files/"));
    ASSERT_EQ(e.AttachRows().size(), 1u);
    EXPECT_EQ(e.AttachRows()[0].Path, chosen);
}

// A person who browsed nowhere yet: "Attach Files" opened at the program's working folder,
// for a program started from its build its own files; it offers the home folder.
TEST_F(GuiLogEditor, AttachFilesFirstOffersTheHomeFolder) {
    testsupport::TempDir home;
    testsupport::ScopedEnv homeVariable("HOME", home.path());
    TfrmNewLogEditor& e = Editor();
    e.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "");
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    QString offered;
    // The click does not return while the dialog is open, so the timer is set first and fires in
    // the dialog's own event loop. The reject ends that loop; without it the test would hang.
    QTimer::singleShot(0, &e, [&] {
        if (auto* dialog = e.findChild<QFileDialog*>(QStringLiteral("od"))) {
            offered = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    e.btnAttachFiles->click();
    EXPECT_EQ(offered, QString::fromStdString(home.path()));
    EXPECT_NE(offered, QDir::currentPath());
}

// A file name typed into the Attach Files dialog and taken with Enter while its completion
// list shows: the list goes with the dialog, and the next click, into the document, puts the
// cursor there, so that the body typed next is the body and not the title.
TEST_F(GuiLogEditor, TheClickAfterAttachFilesReachesTheDocument) {
    LocalFile("plan.txt");
    TfrmNewLogEditor& e = Editor();
    e.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "");
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    // The title has the focus before the dialog opens, so keys that fail to reach the document
    // afterwards can show up in the title.
    e.etTitle->setFocus();
    QTest::keyClicks(e.etTitle, "title");
    bool listed = false;
    QTimer::singleShot(0, &e, [&] {
        auto* dialog = e.findChild<QFileDialog*>(QStringLiteral("od"));
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        // Each way out of this lambda has to leave no dialog open, or the click that opened it
        // would not return.
        if (!name) {
            ADD_FAILURE() << "no dialog";
            if (dialog) {
                dialog->reject();
            }
            return;
        }
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
        dialog->setDirectory(QString::fromStdString(dir_.path()));
        // The dialog reads the folder in the background, so typing waits until the list has rows;
        // before that the completion may have nothing to offer.
        auto* files = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        (void)QTest::qWaitFor(
            [files] { return files && files->model()->rowCount(files->rootIndex()) > 0; },
            testsupport::kHangGuardMs);
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("pla"));
        // The result is kept and asserted after the click, as a fatal assertion here would leave
        // just the lambda, with the dialog still open.
        listed = QTest::qWaitFor(
            [name] { return name->completer() && name->completer()->popup()->isVisible(); },
            testsupport::kHangGuardMs);
        QTest::keyClicks(name, QStringLiteral("n.txt"));
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "Enter did not take the name";
            dialog->reject();
        }
    });
    e.btnAttachFiles->click();
    ASSERT_TRUE(listed) << "the name was not completed";
    ASSERT_EQ(e.AttachRows().size(), 1u);
    EXPECT_EQ(e.AttachRows()[0].Name, "plan.txt");
    // The window manager gives the window back its activation, as the desktop does.
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    QWidget* document = e.Surface->RichViewEdit1->viewport();
    const QPoint at = document->mapTo(&e, document->rect().center());
    // The click goes to the window and not to the viewport, so Qt passes it on as it does a real
    // one, and a popup left open would take it. For the same reason the keys below go to whatever
    // widget has the focus.
    QTest::mouseClick(e.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), "body");
    EXPECT_EQ(e.etTitle->text(), "title");
    EXPECT_EQ(e.Surface->RichViewEdit1->toPlainText(), "body");
}

TEST_F(GuiLogEditor, AModifyWithoutAWholeBodyDoesNotOpen) {
    TTaskLogHead head = CachedLog(9);
    const std::string body = ClientConfig->GetCacheFolder(2, 2, 'L', 9, 3) + "logs_body.dat";
    peer::RecordWriter unknown;
    unknown.Integer(2, "VER").Record("?", "DATA");
    // First comes a body with an unknown version; for the empty entry the body file is removed
    // altogether. Both must refuse with exactly one error, so asked_ is cleared in each round.
    for (const std::string& bytes : { unknown.Bytes(), std::string() }) {
        if (bytes.empty()) {
            fs::remove(body);
        } else {
            ASSERT_TRUE(testsupport::WriteFileBytes(body, bytes));
        }
        asked_.clear();
        EXPECT_FALSE(Editor().PrepareModify(nullptr, task_, {}, 0, true, true, true, head));
        ASSERT_EQ(asked_.size(), 1u);
        EXPECT_EQ(asked_[0].caption, "Error");
    }
}

// A body read to its end with a picture repaired opens for modifying, with a word first:
// submitted, the picture goes back as the red cross shown.
TEST_F(GuiLogEditor, AModifyOfARepairedBodySaysWhatWasRepaired) {
    TTaskLogHead head = CachedLog(9);
    // The text stands before the picture and the picture's data breaks off, so reading gets to the
    // end with one repair to report.
    plat::MemoryStream document(
        std::string("-8 1 3\r\n0 1 0 0 0 0\r\nbefore\r\n-3 3 0 0 0 0 0\r\np\r\n"
                    "TPNGObject\r\n89504E470D0A1A0A0000000D49484452\r\n"));
    plat::MemoryStream compressed;
    CompressStream(document, compressed);
    peer::RecordWriter body;
    body.Integer(1, "VER").Record(compressed.Bytes(), "DATA");
    ASSERT_TRUE(testsupport::WriteFileBytes(
        ClientConfig->GetCacheFolder(2, 2, 'L', 9, 3) + "logs_body.dat", body.Bytes()));
    asked_.clear();
    // Unlike a body that cannot be read, a repaired one still opens, so the call returns true
    // besides giving its warning.
    ASSERT_TRUE(Editor().PrepareModify(nullptr, task_, {}, 0, true, true, true, head));
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].caption, "Warning");
    EXPECT_EQ(asked_[0].text,
        "Parts of the text of this log were repaired while it was read:\n- A picture whose data is "
        "damaged is shown "
        "as a red cross; saving stores the cross in its place.\nSubmitting the log stores it as it "
        "is shown.");
    // The picture may take a place in the plain text too, so just the first six characters are
    // compared.
    EXPECT_EQ(Editor().Surface->RichViewEdit1->toPlainText().left(6), "before");
}

TEST_F(GuiLogEditor, ClosingIsRefusedWhileBusyAndAChangedDocumentAsks) {
    TfrmNewLogEditor& e = Editor();
    e.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "");
    e.show();
    // While editing is disabled close() is refused outright, with no question, and the submit
    // button is off.
    e.DisableEditing();
    EXPECT_FALSE(e.close());
    EXPECT_TRUE(e.isVisible());
    EXPECT_FALSE(e.btnSubmit->isEnabled());
    EXPECT_TRUE(asked_.empty());
    e.EnableEditing();
    QTest::keyClicks(e.Surface->RichViewEdit1, "Draft");
    // The typed text makes the document count as changed. Cancel keeps the window open, and No
    // further down lets it close.
    answers_ = { QMessageBox::Cancel };
    EXPECT_FALSE(e.close());
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].caption, "Confirm");
    EXPECT_EQ(asked_[0].text, "Save changes to Untitled.rvf?");
    answers_ = { QMessageBox::No };
    EXPECT_TRUE(e.close());
}

// New and Open replace the document alone: a title typed stays and is no reason to ask
// there; the window's close still asks for it.
TEST_F(GuiLogEditor, NewAfterATypedTitleKeepsItWithoutAQuestionAndTheCloseAsks) {
    TfrmNewLogEditor& e = Editor();
    e.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "");
    e.show();
    QTest::keyClicks(e.etTitle, "Plan");
    answers_ = { QMessageBox::No };
    e.Surface->ActionList1.at(QStringLiteral("rvActionNew1"))->trigger();
    // The front of asked_ is read only if the check fails, when the list is not empty. Without a
    // question the No prepared above is not used up, so it is set afresh before the close.
    EXPECT_TRUE(asked_.empty()) << asked_.front().text.toStdString();
    asked_.clear();
    EXPECT_EQ(e.etTitle->text(), "Plan");
    answers_ = { QMessageBox::No };
    EXPECT_TRUE(e.close());
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].text, "Save changes to Untitled.rvf?");
}

TEST_F(GuiLogEditor, ManifestColoursAndTheUsersDefaults) {
    // Set before PrepareNew, which takes the title's colours from the configuration. The values
    // hold red in the lowest byte: 0xE0FFFF is red 255, green 255 and blue 224.
    ClientConfig->FontColor = 0x000080;
    ClientConfig->BackColor = 0xE0FFFF;
    TfrmNewLogEditor& e = Editor();
    e.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "");
    EXPECT_EQ(e.TitleFontColor(), 0x000080);
    EXPECT_EQ(e.TitleBgColor(), 0xE0FFFF);
    // A manifest has fixed colours of its own, black on (254, 226, 251); going back to interaction
    // brings the user's background again.
    e.rdoManifest->click();
    EXPECT_EQ(e.TitleFontColor(), 0);
    EXPECT_EQ(e.TitleBgColor(), 254 | 226 << 8 | 251 << 16);
    EXPECT_EQ(e.etTitle->palette().color(QPalette::Base), QColor(254, 226, 251));
    e.rdoInteraction->click();
    EXPECT_EQ(e.TitleBgColor(), 0xE0FFFF);
    // The dialog starts at the panel's colour; a cancel keeps it.
    QColor offered;
    e.ChooseColor = [&offered](const QColor& initial) -> std::optional<QColor> {
        offered = initial;
        return std::nullopt;
    };
    // The handler named for the font colour is given the background panel here, and it works on
    // the panel passed in.
    e.pnlFontColorClick(e.pnlBgColor);
    EXPECT_EQ(offered, QColor(0xFF, 0xFF, 0xE0));
    EXPECT_EQ(e.TitleBgColor(), 0xE0FFFF);
}

// What a run of the document looks like on screen: its own font over the document's.
QFont ShownFont(TRichViewEdit& edit, int position) {
    QTextCursor c(edit.document());
    // A cursor reports the format of the character before it, so position 2 gives the second
    // letter. The resolve() call then fills in from the default font what the run leaves unset.
    c.setPosition(position);
    return c.charFormat().font().resolve(edit.document()->defaultFont());
}

TEST_F(GuiLogEditor, CtrlBAndCtrlIFormatWhatIsTypedNext) {
    TfrmNewLogEditor& e = Editor();
    e.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "Keys");
    e.show();
    // Shortcuts act in the active window, so it is not enough for the window to be shown.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    TRichViewEdit& edit = *e.Surface->RichViewEdit1;
    edit.setFocus();
    QTest::keyClicks(&edit, "plain ");
    QTest::keyClick(&edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(&edit, "bold ");
    QTest::keyClick(&edit, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClicks(&edit, "both ");
    // The second Ctrl+B turns bold off and leaves italic on, so the last word is italic alone.
    QTest::keyClick(&edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(&edit, "italic");
    ASSERT_EQ(edit.toPlainText(), "plain bold both italic");
    // The word "bold" covers characters 6 to 9, so position 8 looks at its second letter; 13 and
    // 19 fall inside the two words after it.
    const struct {
        int position; // just after a letter of the word
        bool bold;
        bool italic;
    } cases[]
        = { { 2, false, false }, { 8, true, false }, { 13, true, true }, { 19, false, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const QFont font = ShownFont(edit, c.position);
        EXPECT_EQ(font.bold(), c.bold);
        EXPECT_EQ(font.italic(), c.italic);
    }
}

// The body written says what the author saw, so that Modify shows it again.
TEST_F(GuiLogEditor, TextTypedInTheDefaultFontReopensInTheFontShown) {
    TfrmNewLogEditor& typed = Editor();
    typed.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "Fonts");
    QTest::keyClicks(typed.Surface->RichViewEdit1, "Plan for the week");
    const QFont shown = ShownFont(*typed.Surface->RichViewEdit1, 2);
    EXPECT_EQ(typed.Surface->cmbFont->currentText(), shown.family());
    EXPECT_EQ(typed.Surface->cmbFontSize->currentText(), QString::number(shown.pointSize()));
    // Brings the model up to date with the typed text, as EncodeLogBody below writes the model and
    // not the document on screen.
    typed.Surface->RichViewEdit1->UpdateModel();
    TStreamData record;
    EncodeLogBody(typed.Surface->RichViewEdit1->Model(), record);
    // CachedLog puts a plain body into the folder and the save after it replaces that body, so the
    // order of the two matters.
    const TTaskLogHead head = CachedLog(9);
    ASSERT_TRUE(record.SaveToFile(ClientConfig->GetCacheFolder(2, 2, 'L', 9, 3) + "logs_body.dat"));
    delete editor_;
    editor_ = nullptr;

    TfrmNewLogEditor& reopened = Editor();
    ASSERT_TRUE(reopened.PrepareModify(nullptr, task_, {}, 0, true, true, true, head));
    TRichViewEdit& edit = *reopened.Surface->RichViewEdit1;
    ASSERT_EQ(edit.toPlainText(), "Plan for the week");
    const QFont again = ShownFont(edit, 2);
    EXPECT_EQ(again.family(), shown.family());
    EXPECT_EQ(again.pointSizeF(), shown.pointSizeF());
}

} // namespace

namespace {

// Gives the document as the bytes of its RVF stream, so that two models can be compared. The model
// is updated from the document first, and a caller may read Model() afterwards without doing so
// again.
std::string ModelBytes(TRichViewEdit& edit) {
    edit.UpdateModel();
    plat::MemoryStream stream;
    EXPECT_TRUE(edit.Model().WriteRvfStream(stream));
    return stream.Bytes();
}

} // namespace

// Each feature of the editing surface, used in the log editor as a person uses it, travels
// in the log-body record: Modify and the preview show what the author saw while writing, and
// the model read back makes the same document again.
TEST_F(GuiLogEditor, EveryFeatureComesBackFromTheLogBodyAsItWasShown) {
    const QString folder = QString::fromStdString(dir_.path());
    const TTaskLogHead head = CachedLog(9);
    const std::string path = ClientConfig->GetCacheFolder(2, 2, 'L', 9, 3) + LogBodyFileName;
    for (const roundtrip::TFeature& feature : roundtrip::Features(folder)) {
        SCOPED_TRACE(feature.Name);
        TfrmNewLogEditor& written = Editor();
        written.PrepareNew(nullptr, task_, {}, 0, true, true, true, 0, 0, 0, "Features");
        written.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&written));
        feature.Run(*written.Surface);
        EXPECT_TRUE(roundtrip::DialogsAnswered()) << "a dialog the feature uses did not open";
        const QString shown = roundtrip::ShownDocument(*written.Surface->RichViewEdit1->document());
        // Holds may be unset. Where it is set, it confirms that the feature had its effect at
        // writing; otherwise two documents that both lack it would still compare equal.
        if (feature.Holds) {
            SCOPED_TRACE("written");
            feature.Holds(shown);
        }
        // The reopened documents are drawn at the same width of 640, as another width could break
        // the lines elsewhere.
        const QImage drawn = roundtrip::Drawn(*written.Surface->RichViewEdit1->document(), 640);
        // ModelBytes also updates the model, so it has to come before EncodeLogBody reads it.
        const std::string document = ModelBytes(*written.Surface->RichViewEdit1);
        TStreamData record;
        EncodeLogBody(written.Surface->RichViewEdit1->Model(), record);
        ASSERT_TRUE(record.SaveToFile(path));
        delete editor_;
        editor_ = nullptr;

        TfrmNewLogEditor& reopened = Editor();
        ASSERT_TRUE(reopened.PrepareModify(nullptr, task_, {}, 0, true, true, true, head));
        TRichView preview;
        TLogBodyLoader loader(&preview);
        // The spy is made before Load, so a Finished sent during the call is counted. As wait()
        // sees just the signals that come after it starts, the count is looked at first.
        QSignalSpy finished(&loader, &TLogBodyLoader::Finished);
        loader.Load(path);
        ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
        preview.FinishLoading();
        for (const auto& [where, doc] :
            { std::pair { "log editor", reopened.Surface->RichViewEdit1->document() },
                std::pair { "preview", preview.document() } }) {
            SCOPED_TRACE(where);
            EXPECT_EQ(roundtrip::ShownDocument(*doc).toStdString(), shown.toStdString());
            // Compared inside EXPECT_TRUE, so a failure gives the short message and no attempt to
            // print two images.
            EXPECT_TRUE(roundtrip::Drawn(*doc, 640) == drawn)
                << "the document does not look the same";
            if (feature.Holds) {
                feature.Holds(roundtrip::ShownDocument(*doc));
            }
        }
        // A second trip must not alter the stored form: the reopened document has to give the very
        // bytes taken before the save.
        EXPECT_TRUE(ModelBytes(*reopened.Surface->RichViewEdit1) == document)
            << "the model read back makes another document";
        delete editor_;
        editor_ = nullptr;
    }
}
