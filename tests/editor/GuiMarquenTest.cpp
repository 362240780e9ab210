/*
 * Drives the editor window through its actions, keys and dialogs, and checks both what a person
 * sees and what lands on disk. The GuiMarquen fixture builds windows on temporary folders and
 * replaces their Ask callback, so a question is recorded in asked_ and answered with answer_
 * instead of blocking. Boxes raised during construction come before that hook, so StartAnswering
 * closes the real ones from a timer, and OnFileDialog works file dialogs the same way. The
 * GuiMarquenProgram tests start the built program as a separate process, for signals and for two
 * instances at once.
 */
#include "editor/srcMarquen.h"

#include "document/RVFReader.h"
#include "document/RVItem.h"
#include "document/RichView.h"
#include "editor/srcMarquenAbout.h"
#include "foundation/srcConfFile.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/LiveSpelling.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QProcess>
#include <QApplication>
#include <QColorDialog>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sys/resource.h>

namespace {

// No file of this process may grow past the size while it lives: a write that cannot
// happen, for root too.
class FileSizeLimit {
public:
    // Lowers only the soft limit and keeps the hard one, so the destructor can raise it again
    // without privilege. The limit binds the whole process, so an instance should live just around
    // the write under test.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        // The write fails with EFBIG instead of the signal ending the process.
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);
    }
    // The limit goes back before the signal's handler, so SIGXFSZ stays ignored for as long as the
    // small limit holds.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldSignal_);
    }
    // A copy would put the old limit and handler back a second time, possibly while the other
    // object still needs the small limit.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_ {};
    sighandler_t oldSignal_ = SIG_DFL;
};

// Runs act once on the first file dialog that shows while run runs.
void OnFileDialog(const std::function<void(QFileDialog&)>& act, const std::function<void()>& run) {
    // Set before act runs, so neither a second dialog nor a later tick of the timer starts act
    // again. The check at the end fails the test when no dialog came at all.
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible() && !seen) {
                seen = true;
                act(*dialog);
            }
        }
    });
    // run blocks in the dialog's own event loop, and the timer fires inside that loop. It must be
    // started first, and act has to close the dialog or run does not return.
    poll.start();
    run();
    poll.stop();
    EXPECT_TRUE(seen) << "no file dialog";
}

// Chooses a filter of the dialog as a person does, in its box of filters.
void ChooseFilter(QFileDialog& dialog, const QString& filter) {
    // The object names here and in AcceptName are those Qt gives the boxes of its own widget
    // dialog.
    auto* box = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(box, nullptr);
    // Home goes to the first filter, so the walk down meets each entry whichever one was chosen
    // before. The index check stops it at the last entry, and a missing filter then fails the
    // assertion below instead of looping forever.
    QTest::keyClick(box, Qt::Key_Home);
    while (box->currentText() != filter && box->currentIndex() + 1 < box->count()) {
        QTest::keyClick(box, Qt::Key_Down);
    }
    ASSERT_EQ(box->currentText(), filter);
}

// Types a name into the dialog and accepts it.
void AcceptName(QFileDialog& dialog, const QString& name) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    // Typing into the box puts the file proposed out of the list's selection; the box has no
    // focus here, so the selection goes by hand.
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
        if (view->selectionModel()) {
            view->selectionModel()->clearSelection();
        }
    }
    edit->setText(name);
    // accept is protected in QFileDialog and public in QDialog. The call is virtual, so going
    // through the base still runs the override.
    static_cast<QDialog&>(dialog).accept(); // QFileDialog's own, which adds the extension
}

// One box as a person would read it, taken from the arguments of Ask or, in StartAnswering, from
// the real box on the screen.
struct Asked {
    QString caption;
    QString text;
};

class GuiMarquen : public ::testing::Test {
protected:
    // The hook goes in after the constructor returns, so a box raised while a named document opens
    // is a real one. Tests that expect such a box use StartAnswering instead.
    std::unique_ptr<TfrmMarquen> Start(const QStringList& arguments = {}) {
        auto window = std::make_unique<TfrmMarquen>(
            std::make_unique<TConfFiles>(program_.path() + "/"), arguments);
        Hook(*window);
        return window;
    }
    // A box that comes up while the window is made, before a test can hook it: the real one
    // is answered, and what it said kept in seen.
    std::unique_ptr<TfrmMarquen> StartAnswering(
        const QStringList& arguments, std::vector<Asked>& seen) {
        // The timer fires in the event loop the box runs while the constructor waits for it. An
        // accepted box is hidden and not counted again, and a second one is met by a later tick,
        // so the size of seen is the number of boxes.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&seen] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    seen.push_back({ box->windowTitle(), box->text() });
                    box->accept();
                }
            }
        });
        closer.start();
        auto window = Start(arguments);
        closer.stop();
        return window;
    }
    void Hook(TfrmMarquen& window) {
        // The callback holds a pointer to the fixture, so a window must not outlive its test. It
        // reads answer_ when the question comes, which lets a test change the answer after Start.
        window.Ask = [this](QMessageBox::Icon, const QString& caption, const QString& text,
                         QMessageBox::StandardButtons) {
            asked_.push_back({ caption, text });
            return answer_;
        };
    }
    // Writes a document of one text item and returns its path. The item refers to text style 0, so
    // that style is added first. Tests that loop call this again with the same name to put the
    // file back to its first text.
    std::string Document(const std::string& name, const std::string& text) {
        TCustomRichView view;
        view.Style.TextStyles.Add();
        view.Style.ParaStyles.Add();
        auto item = std::make_unique<TRVTextItemInfo>(0);
        item->ItemText = text;
        view.RVData.Items.push_back(std::move(item));
        const std::string path = data_.file(name);
        // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and this
        // method has to return a path.
        EXPECT_TRUE(view.WriteRvfFile(path));
        return path;
    }

    testsupport::TempDir program_;
    testsupport::TempDir data_;
    // Built from data_.path(), so data_ must stay declared above it. Members are destroyed in
    // reverse order, so the variable is put back before its folder goes.
    testsupport::ScopedEnv home_ { "XDG_DATA_HOME", data_.path() };
    std::vector<Asked> asked_;
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
};

} // namespace

TEST_F(GuiMarquen, StartsWithANewDocumentOrTheOneNamed) {
    auto window = Start();
    EXPECT_EQ(window->windowTitle(), "Vantorelle Editor - Untitled.rvf (*)");
    EXPECT_TRUE(window->Surface->RichViewEdit1->toPlainText().isEmpty());

    // An ".rtf" holding a document of ours is read as one.
    const std::string rvf = Document("letter.rvf", "dear reader");
    const std::string rtf = data_.file("letter.rtf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(rvf), QString::fromStdString(rtf)));
    auto opened = Start({ QString::fromStdString(rtf) });
    EXPECT_EQ(opened->Surface->RichViewEdit1->toPlainText(), "dear reader");
    EXPECT_EQ(opened->windowTitle(), "Vantorelle Editor - letter.rtf");
}

TEST_F(GuiMarquen, ClosingSavesTheCustomColoursInTheUserFolder) {
    // Custom colours belong to the whole process, so the old one is kept here and put back below
    // for the tests that follow.
    const QColor before = QColorDialog::customColor(0);
    QColorDialog::setCustomColor(0, QColor(0x12, 0x34, 0x56));
    // The window is destroyed at once, as its end is what writes the colours. The colour must be
    // set before this line and may be put back only after it.
    Start().reset();
    QColorDialog::setCustomColor(0, before);
    const std::string colors = TConfFiles(program_.path() + "/").GetUserColorsPath();
    // Slot 0 is the first line of the file: a number sign, six hex digits and a line end make the
    // 8 characters compared.
    EXPECT_EQ(testsupport::ReadFileBytes(colors).substr(0, 8), "#123456\n");
}

TEST_F(GuiMarquen, AFileThatIsNoDocumentGivesAnEmptyOne) {
    // The document format whatever the name, and the box says why the file is none.
    const struct {
        const char* name;
        const char* bytes;
    } cases[] = { { "junk.rvf", "this is not a document" }, { "notes.txt", "plain notes\nsecond line\n" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string junk = data_.file(c.name);
        ASSERT_TRUE(testsupport::WriteFileBytes(junk, c.bytes));
        std::vector<Asked> seen;
        // The box comes up while the window is being made, before asked_ can record it, so the
        // real one has to be read.
        auto window = StartAnswering({ QString::fromStdString(junk) }, seen);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "Error");
        EXPECT_EQ(seen[0].text,
            QStringLiteral("Error loading file.\n%1 is not a RichView document: A header does not parse.").arg(c.name));
        EXPECT_TRUE(window->Surface->RichViewEdit1->toPlainText().isEmpty());
        EXPECT_EQ(window->windowTitle(), "Vantorelle Editor - Untitled.rvf (*)");
    }
}

TEST_F(GuiMarquen, AFileThatCannotBeOpenedIsNamedWithTheReason) {
    const struct {
        const char* name;
        // Puts the path into the state of the case: a folder where a file should be, or nothing at
        // all. The reason at the end of the box must tell the two apart.
        std::function<void(const std::string&)> make;
        const char* reason;
    } cases[] = {
        { "folder.rvf", [](const std::string& path) { QDir().mkpath(QString::fromStdString(path)); },
            "file to open is a directory" },
        { "gone.rvf", [](const std::string&) {}, "No such file or directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = data_.file(c.name);
        c.make(path);
        std::vector<Asked> seen;
        auto window = StartAnswering({ QString::fromStdString(path) }, seen);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "Error");
        EXPECT_EQ(seen[0].text, QStringLiteral("Error loading file.\n%1: %2").arg(c.name, c.reason));
        EXPECT_EQ(window->windowTitle(), "Vantorelle Editor - Untitled.rvf (*)");
    }
}

// A torn document that the reader reads to its end, skipping or repairing what it could not
// read, opens with one box that says what; a whole one opens without a word.
TEST_F(GuiMarquen, ATornDocumentThatOpensSaysWhatWasRepaired) {
    // Each case but the empty file is a first line followed by this text. The picture cases add an
    // item whose hex data breaks off early: the PNG after 16 bytes, at the name of its first
    // chunk, and the JPEG after 8. The version case changes only the second number of the first
    // line, from 1 to the largest 32-bit integer.
    const std::string text = "0 1 0 0 0 0\r\nbefore\r\n";
    const std::string pictureLine = "-3 3 0 0 0 0 0\r\np\r\n";
    const char* const damaged = "A picture whose data is damaged is shown as a red cross; saving "
                                "stores the cross in its place.";
    const struct {
        const char* name;
        std::string bytes;
        QString told; // empty: nothing
    } cases[] = {
        { "whole.rvf", "-8 1 3\r\n" + text, {} },
        { "png.rvf",
            "-8 1 3\r\n" + text + pictureLine
                + "TPNGObject\r\n89504E470D0A1A0A0000000D49484452\r\n",
            QStringLiteral("png.rvf was not read whole:\n- %1").arg(damaged) },
        { "jpeg.rvf", "-8 1 3\r\n" + text + pictureLine + "TJPEGImage\r\nFFD8FFE000104A46\r\n",
            QStringLiteral("jpeg.rvf was not read whole:\n- %1").arg(damaged) },
        { "version.rvf", "-8 2147483647 3\r\n" + text,
            "version.rvf was not read whole:\n- The document names a format version this program "
            "does not know; it "
            "was read as version 1.3." },
        { "empty.rvf", "", "empty.rvf is empty: it opens as an empty document." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = data_.file(c.name);
        ASSERT_TRUE(testsupport::WriteFileBytes(path, c.bytes));
        std::vector<Asked> seen;
        auto window = StartAnswering({ QString::fromStdString(path) }, seen);
        // A repaired document keeps its name, and so does an empty one, while a file that is no
        // document leaves the window untitled.
        EXPECT_EQ(window->Surface->FileName(), QString::fromStdString(path));
        if (c.told.isEmpty()) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "Warning");
        EXPECT_EQ(seen[0].text, c.told);
    }
}

TEST_F(GuiMarquen, SavingNamesTheDocumentAndKeepsTheOldFileOnFailure) {
    auto window = Start();
    QTest::keyClicks(window->Surface->RichViewEdit1, "saved words");
    const QString path = QString::fromStdString(data_.file("mine.rvf"));
    ASSERT_TRUE(window->SaveAs(path));
    EXPECT_EQ(window->windowTitle(), "Vantorelle Editor - mine.rvf");
    QTest::keyClicks(window->Surface->RichViewEdit1, " more");
    // The star in the title stands for a document without a file, not for unsaved edits, so typing
    // leaves the title as it is.
    EXPECT_EQ(window->windowTitle(), "Vantorelle Editor - mine.rvf");
    // Read back through the document model to see what is on disk. The word typed after the save
    // must not be there.
    TCustomRichView back;
    ASSERT_TRUE(back.ReadRvfFile(path.toStdString()).Success);
    ASSERT_EQ(back.RVData.ItemCount(), 1);
    EXPECT_EQ(back.RVData.Item(0).ItemText, "saved words");

    // A path that cannot be written: reported, and the document keeps its name.
    EXPECT_FALSE(window->SaveAs(path + "/inside.rvf"));
    // mine.rvf is a file and not a folder, so nothing can be created below it, whoever runs the
    // test.
    ASSERT_FALSE(asked_.empty());
    EXPECT_EQ(asked_.back().caption, "Error");
    EXPECT_EQ(window->windowTitle(), "Vantorelle Editor - mine.rvf");

    // A file that cannot be replaced (no file may grow past its size, which binds root
    // too): reported, the old file whole.
    const QString old = QString::fromStdString(data_.file("old.rvf"));
    ASSERT_TRUE(QFile::copy(path, old));
    const std::string before = testsupport::ReadFileBytes(old.toStdString());
    QTest::keyClicks(window->Surface->RichViewEdit1, " and a good many words more than before");
    asked_.clear();
    {
        // The limit is the exact size of the old file, and the document has grown by two runs of
        // typing since that was written, so a full write must go past it. The block ends the limit
        // before anything else is done with files.
        FileSizeLimit limit(before.size());
        EXPECT_FALSE(window->SaveAs(old));
    }
    ASSERT_FALSE(asked_.empty());
    EXPECT_EQ(asked_.back().caption, "Error");
    EXPECT_EQ(testsupport::ReadFileBytes(old.toStdString()), before);
    EXPECT_EQ(window->windowTitle(), "Vantorelle Editor - mine.rvf");
}

// Save writes a document back in the format it was opened in: a text file stays text.
TEST_F(GuiMarquen, SaveKeepsTheFormatTheDocumentWasOpenedIn) {
    // The bytes are the file as it stands before the open. The last row takes them from a document
    // written on the spot, so it needs no fixed sample of the format.
    const struct {
        const char* name;
        std::string bytes;
        const char* starts; // what the saved file starts with
        const char* holds; // and what it holds
    } cases[] = {
        { "notes.txt", std::string(2000, 'w') + "\nsecond line\n", "www", "\nsecond line\nadded" },
        { "page.html", "<p>from <b>html</b></p>", "<!DOCTYPE", "added" },
        { "doc.rvf", testsupport::ReadFileBytes(Document("made.rvf", "a document")), "-8 1 ", "added" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = data_.file(c.name);
        ASSERT_TRUE(testsupport::WriteFileBytes(path, c.bytes));
        auto window = Start();
        QString error;
        ASSERT_TRUE(window->Surface->OpenFile(QString::fromStdString(path), &error)) << error.toStdString();
        // In the text file the end lies after the last line break, so the typed word makes a third
        // line and the saved text holds "second line", a line end and "added".
        window->Surface->RichViewEdit1->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->Surface->RichViewEdit1, "added");
        window->rvActionSave1->trigger();
        EXPECT_TRUE(asked_.empty());
        const std::string saved = testsupport::ReadFileBytes(path);
        EXPECT_EQ(saved.substr(0, std::strlen(c.starts)), c.starts) << saved.substr(0, 40);
        EXPECT_NE(saved.find(c.holds), std::string::npos);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Vantorelle Editor - %1").arg(c.name));
    }
}

// Save As offers the format a document was opened in beside the document format, chosen at
// first; a name whose extension names one of the two is written in that format whatever the
// filter says, and any other name gets the chosen filter's extension.
TEST_F(GuiMarquen, SaveAsOffersTheOpenedFormatAndGivesANameItsExtension) {
    const std::string path = data_.file("notes.txt");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, "plain notes\n"));
    auto window = Start();
    // "notes.v2" ends in neither of the two known extensions, so the filter's is added and gives
    // "notes.v2.txt". "typed.rvf" is written as a document although the text filter is chosen, and
    // "shouted.TXT" shows that case does not matter.
    const struct {
        const char* filter;
        const char* typed;
        const char* file;
        const char* starts;
    } cases[] = {
        { "Text Files (*.txt)", "copy", "copy.txt", "plain notes" },
        { "RichView Files (*.rvf)", "converted", "converted.rvf", "-8 1 " },
        { "Text Files (*.txt)", "typed.rvf", "typed.rvf", "-8 1 " },
        { "RichView Files (*.rvf)", "shouted.TXT", "shouted.TXT", "plain notes" },
        { "Text Files (*.txt)", "notes.v2", "notes.v2.txt", "plain notes" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Opened anew for each case, since the Save As before it gave the document another name
        // and perhaps another format.
        ASSERT_TRUE(window->Surface->OpenFile(QString::fromStdString(path)));
        OnFileDialog(
            [&](QFileDialog& dialog) {
                EXPECT_EQ(dialog.nameFilters(), (QStringList { "RichView Files (*.rvf)", "Text Files (*.txt)" }));
                ChooseFilter(dialog, QString::fromLatin1(c.filter));
                AcceptName(dialog, QString::fromLatin1(c.typed));
            },
            [&] { window->Surface->ActionList1.at(QStringLiteral("rvActionSaveAs1"))->trigger(); });
        const std::string saved = testsupport::ReadFileBytes(data_.file(c.file));
        EXPECT_EQ(saved.substr(0, std::strlen(c.starts)), c.starts);
        // When an extension was added, nothing may stand under the bare name as typed; when typed
        // and final name agree, that file must exist.
        EXPECT_EQ(QFile::exists(QString::fromStdString(data_.file(c.typed))),
            std::strcmp(c.typed, c.file) == 0);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Vantorelle Editor - %1").arg(c.file));
        // The editor opens what it wrote.
        auto reopened = Start();
        QString error;
        EXPECT_TRUE(reopened->Surface->OpenFile(QString::fromStdString(data_.file(c.file)), &error))
            << error.toStdString();
        EXPECT_EQ(reopened->Surface->RichViewEdit1->toPlainText().toStdString(),
            window->Surface->RichViewEdit1->toPlainText().toStdString());
    }
    // Five rounds of Save As to other names must leave the file that was opened as it was.
    EXPECT_EQ(testsupport::ReadFileBytes(path), "plain notes\n");
}

// A text file opened, edited and saved keeps its encoding and line ends byte for byte, the
// edit aside; one that its encoding cannot hold a typed letter of is not written, and the
// person is told which letter.
TEST_F(GuiMarquen, ATextFileIsSavedInTheEncodingAndLineEndsItWasOpenedIn) {
    // The literal is split because a hex escape takes in all hex digits after it: the "e" after
    // \xe9 and the "a" after \xe7 would otherwise become part of the number. These lone high bytes
    // are not valid UTF-8.
    const std::string latin1 = "Caf\xe9 cr\xe8me br\xfbl\xe9"
                               "e, na\xefve fa\xe7"
                               "ade.\r\nSecond line \xa3 5.\r\n";
    // The UTF-16 rows give their length because a zero byte would otherwise end the string. The
    // little-endian one has a mark of 2 bytes and three units of 2, so 8, and the typed letter
    // makes it 10. The expected bytes hold the typed text after the mark, if there is one, and
    // before the old text.
    const struct {
        const char* name;
        std::string bytes;
        QString typed; // at the start
        std::string saved; // empty when nothing may be written
        const char* told;
    } cases[] = {
        { "Windows-1252, CR LF", latin1, QString::fromUtf8("\u00c0 "), "\xc0 " + latin1, nullptr },
        { "UTF-8, LF", "na\xc3\xafve\nline\n", "A", "Ana\xc3\xafve\nline\n", nullptr },
        { "UTF-8 with BOM, CR LF", "\xef\xbb\xbfna\xc3\xafve\r\n", QString::fromUtf8("\u4e2d"),
            "\xef\xbb\xbf\xe4\xb8\xadna\xc3\xafve\r\n", nullptr },
        { "UTF-16 LE, CR LF",
            std::string("\xff\xfe"
                        "a\0\r\0\n\0",
                8),
            "b",
            std::string("\xff\xfe"
                        "b\0a\0\r\0\n\0",
                10),
            nullptr },
        { "UTF-16 BE, LF", std::string("\xfe\xff\0a\0\n", 6), "b",
            std::string("\xfe\xff\0b\0a\0\n", 8), nullptr },
        { "a letter Windows-1252 cannot hold", latin1, QString::fromUtf8("\u4e2d"), "",
            "The character \"\u4e2d\" (U+4E2D) in line 1 cannot be written in WINDOWS-1252; the "
            "file was left as it was." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = data_.file("file.txt");
        ASSERT_TRUE(testsupport::WriteFileBytes(path, c.bytes));
        auto window = Start();
        // Goes through the Open action and its dialog, so the encoding has to be found from the
        // file itself; the test passes none.
        OnFileDialog([&](QFileDialog& dialog) { AcceptName(dialog, QString::fromStdString(path)); },
            [&] { window->Surface->ActionList1.at(QStringLiteral("rvActionOpen1"))->trigger(); });
        ASSERT_EQ(window->Surface->FileName(), QString::fromStdString(path));
        window->Surface->RichViewEdit1->moveCursor(QTextCursor::Start);
        // One event for each UTF-16 unit. That is one for each letter here, as no row types a
        // letter that needs two units.
        for (QChar typed : c.typed) {
            // As a keyboard of the letter's script sends it: the letter is the key's text.
            QTest::sendKeyEvent(QTest::Click, window->Surface->RichViewEdit1, Qt::Key_unknown,
                QString(typed), Qt::NoModifier);
        }
        asked_.clear();
        window->rvActionSave1->trigger();
        if (c.told) {
            ASSERT_EQ(asked_.size(), 1u);
            EXPECT_EQ(asked_.front().caption, "Error");
            EXPECT_TRUE(asked_.front().text.endsWith(QString::fromUtf8(c.told)))
                << asked_.front().text.toStdString();
            // Compared as spaced hex, so a failure shows which byte differs even where it cannot
            // be printed.
            EXPECT_EQ(QByteArray::fromStdString(testsupport::ReadFileBytes(path))
                          .toHex(' ')
                          .toStdString(),
                QByteArray::fromStdString(c.bytes).toHex(' ').toStdString());
            // The refused save must leave the document marked as modified, or the edit would pass
            // for saved.
            EXPECT_TRUE(window->Surface->RichViewEdit1->document()->isModified());
            continue;
        }
        EXPECT_TRUE(asked_.empty());
        EXPECT_EQ(
            QByteArray::fromStdString(testsupport::ReadFileBytes(path)).toHex(' ').toStdString(),
            QByteArray::fromStdString(c.saved).toHex(' ').toStdString());
        EXPECT_FALSE(window->Surface->RichViewEdit1->document()->isModified());
    }
}

// Export opens beside the document under its name, and a name typed without an extension
// gets the chosen filter's.
TEST_F(GuiMarquen, ExportStartsBesideTheDocumentAndGivesANameItsExtension) {
    auto window = Start({ QString::fromStdString(Document("mine.rvf", "exported words")) });
    OnFileDialog(
        [&](QFileDialog& dialog) {
            // Canonical paths are compared because the temporary folder may be reached through a
            // symbolic link.
            EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(QString::fromStdString(data_.path())).canonicalPath());
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            // The name proposed is the document's own with the extension of the export format
            // chosen at first.
            EXPECT_EQ(edit->text(), "mine.html");
            ChooseFilter(dialog, QStringLiteral("Text Files (*.txt)"));
            AcceptName(dialog, QStringLiteral("exported"));
        },
        [&] { window->Surface->ActionList1.at(QStringLiteral("rvActionExport1"))->trigger(); });
    EXPECT_EQ(testsupport::ReadFileBytes(data_.file("exported.txt")), "exported words");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(data_.file("exported"))));
    // Unlike Save As, an export leaves the document under its old name.
    EXPECT_EQ(window->windowTitle(), "Vantorelle Editor - mine.rvf");
}

TEST_F(GuiMarquen, TheCloseQueryOfAModifiedDocument) {
    const struct {
        QMessageBox::StandardButton answer;
        bool closes;
        bool saved;
    } cases[] = {
        { QMessageBox::Yes, true, true },
        { QMessageBox::No, true, false },
        { QMessageBox::Cancel, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Written again for each answer, because the Yes case changes the file.
        const std::string path = Document("close.rvf", "first");
        auto window = Start({ QString::fromStdString(path) });
        QTest::keyClicks(window->Surface->RichViewEdit1, "changed ");
        answer_ = c.answer;
        asked_.clear();
        // Asks the close handler directly: its result says whether the window may close, and the
        // window itself stays open for the checks.
        EXPECT_EQ(window->FormCloseQuery(), c.closes);
        ASSERT_EQ(asked_.size(), 1u);
        EXPECT_EQ(asked_[0].caption, "Confirm");
        EXPECT_EQ(asked_[0].text, "Save changes to close.rvf?");
        TCustomRichView back;
        back.ReadRvfFile(path);
        // The file holds "first" exactly when nothing was saved. Comparing the two truth values
        // covers the answers that save and those that do not with one line.
        EXPECT_EQ(back.RVData.Item(0).ItemText == "first", !c.saved);
    }
}

// A close asked for while a save waits comes when the save is done: the document is saved
// then, so the window closes without a question and no second save runs inside the first.
TEST_F(GuiMarquen, ACloseDuringASaveComesAfterIt) {
    auto window = Start();
    window->show();
    // Twenty thousand lines make the save long enough to let events through, which the timer below
    // depends on.
    window->Surface->RichViewEdit1->setPlainText(
        QStringLiteral("a line of words\n").repeated(20000));
    const QString path = QString::fromStdString(data_.file("big.rvf"));
    // Yes would start a second save if the question came, which is the very thing that must not
    // happen; asked_ has to stay empty.
    answer_ = QMessageBox::Yes;
    int closes = 0;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        // With interval 0 the timer fires whenever events are handled, so it checks that a wait is
        // under way and asks for the close just once.
        if (plat::ActiveWaits() > 0 && closes == 0) {
            ++closes;
            // The close is refused for now but not forgotten: the window is still visible right
            // after the save and goes when events are next handled.
            EXPECT_FALSE(window->close());
        }
    });
    during.start();
    ASSERT_TRUE(window->SaveAs(path));
    during.stop();
    ASSERT_EQ(closes, 1) << "the save let no events through";
    EXPECT_TRUE(window->isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(asked_.empty()) << (asked_.empty() ? std::string()
                                                   : asked_.front().text.toStdString());
    TCustomRichView back;
    EXPECT_TRUE(back.ReadRvfFile(path.toStdString()).Success);
}

// New and Open put the document away as Exit does: the same question, the same answers.
TEST_F(GuiMarquen, NewAndOpenAskAsExitDoesForAModifiedDocument) {
    // The unmodified rows carry Cancel on purpose: if a question did come, that answer would stop
    // the action and the row would fail. Saving is expected only with Yes.
    const struct {
        const char* action;
        bool modified;
        QMessageBox::StandardButton answer;
        bool asked;
        bool goesOn; // New empties the document, Open shows its file dialog
        bool saved;
    } cases[] = {
        { "rvActionNew1", false, QMessageBox::Cancel, false, true, false },
        { "rvActionNew1", true, QMessageBox::Yes, true, true, true },
        { "rvActionNew1", true, QMessageBox::No, true, true, false },
        { "rvActionNew1", true, QMessageBox::Cancel, true, false, false },
        { "rvActionOpen1", false, QMessageBox::Cancel, false, true, false },
        { "rvActionOpen1", true, QMessageBox::No, true, true, false },
        { "rvActionOpen1", true, QMessageBox::Cancel, true, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.modified ? " modified " : " unmodified ")
            + std::to_string(int(c.answer)));
        const std::string path = Document("kept.rvf", "first");
        auto window = Start({ QString::fromStdString(path) });
        if (c.modified) {
            QTest::keyClicks(window->Surface->RichViewEdit1, "changed ");
            EXPECT_EQ(window->windowTitle(), "Vantorelle Editor - kept.rvf");
        }
        answer_ = c.answer;
        asked_.clear();
        bool fileDialog = false;
        // Open blocks in its file dialog, so a timer turns the dialog down and notes that it was
        // shown.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&fileDialog] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    fileDialog = true;
                    dialog->reject();
                }
            }
        });
        closer.start();
        window->Surface->ActionList1.at(QString::fromLatin1(c.action))->trigger();
        closer.stop();
        ASSERT_EQ(asked_.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(asked_[0].caption, "Confirm");
            EXPECT_EQ(asked_[0].text, "Save changes to kept.rvf?");
        }
        const QString text = window->Surface->RichViewEdit1->toPlainText();
        if (QByteArray(c.action) == "rvActionNew1") {
            EXPECT_EQ(text.isEmpty(), c.goesOn);
            EXPECT_EQ(window->windowTitle(),
                c.goesOn ? "Vantorelle Editor - Untitled.rvf (*)" : "Vantorelle Editor - kept.rvf");
        } else {
            EXPECT_EQ(fileDialog, c.goesOn);
            // The dialog is rejected, so the old text stays whether Open went on to it or was
            // stopped by Cancel.
            EXPECT_TRUE(text.contains("first"));
        }
        TCustomRichView back;
        back.ReadRvfFile(path);
        EXPECT_EQ(back.RVData.Item(0).ItemText == "first", !c.saved);
    }
}

TEST_F(GuiMarquen, RunVantorelleStartsTheLauncherWithoutWaiting) {
    auto window = Start();
    const std::string launcher = program_.path() + "/Vantorelle";
    // First of three stages: no launcher there, one that may not be run, and one that runs. asked_
    // is not cleared between them, so its size counts the failures so far.
    window->miRunVantorelleClick();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].text.toStdString(), "Can not Find " + launcher);

    ASSERT_TRUE(testsupport::WriteFileBytes(launcher, "#!/bin/sh\nsleep 5\n"));
    // Without any execute bit not even root can start the file, so this stage fails for every
    // user.
    QFile::setPermissions(QString::fromStdString(launcher), QFile::ReadOwner | QFile::WriteOwner);
    window->miRunVantorelleClick();
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_TRUE(asked_[1].text.endsWith(QString::fromStdString("\r\n" + launcher)))
        << asked_[1].text.toStdString();

    // The launcher ends only when the test lets it: a click that waited for its end would
    // return after it had.
    const std::string marker = program_.path() + "/started";
    // The script makes "started", waits for "release" and only then makes "ended". The test writes
    // "release" after the click has returned, so "ended" cannot exist before that unless the order
    // is broken.
    const std::string release = program_.path() + "/release";
    const std::string ended = program_.path() + "/ended";
    ASSERT_TRUE(testsupport::WriteFileBytes(launcher,
        "#!/bin/sh\ntouch '" + marker + "'\n" + testsupport::ShellWaitFor(release) + "touch '"
            + ended + "'\n"));
    QFile::setPermissions(
        QString::fromStdString(launcher), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    window->miRunVantorelleClick();
    EXPECT_FALSE(testsupport::PathExists(ended)) << "the click waited for the launcher's end";
    EXPECT_EQ(asked_.size(), 2u);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return testsupport::PathExists(marker); }, testsupport::kHangGuardMs));
    ASSERT_TRUE(testsupport::WriteFileBytes(release, ""));
    // Waiting for the end also keeps the script from running on while its folder is being removed.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return testsupport::PathExists(ended); }, testsupport::kHangGuardMs));
}

TEST_F(GuiMarquen, TheAboutBoxNamesTheProductAndBuild) {
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), "About");
    // These labels are compared whole, so a change of the build text has to be made here too.
    EXPECT_EQ(box.lblProductName->text(), "Vantorelle");
    EXPECT_EQ(box.lblBuild->text(), "Build : DA12-1619");
}

TEST_F(GuiMarquen, LinksOtherThanWebAndMailAreAskedAbout) {
    auto window = Start();
    for (const char* target : { "wqn:\\1.5", "file:///etc/hostname", "javascript:x()" }) {
        asked_.clear();
        // With No as the answer the test looks at the question alone: one for each target, ending
        // with the link exactly as it was given.
        answer_ = QMessageBox::No;
        window->RichViewEdit1Jump(target);
        ASSERT_EQ(asked_.size(), 1u) << target;
        EXPECT_TRUE(asked_[0].text.endsWith(QString::fromLatin1(target)));
    }
}

TEST_F(GuiMarquen, TheSampleDocumentOpensWithItsMisspeltWordMarked) {
    // The sample is looked for beside the test program, so it has to be put there before this test
    // runs.
    const QString sample = QCoreApplication::applicationDirPath() + "/sample.rvf";
    auto window = Start({ sample });
    ASSERT_TRUE(asked_.empty());
    TRichViewEdit& edit = *window->Surface->RichViewEdit1;
    EXPECT_TRUE(edit.toPlainText().contains("mispelled"));
    // Checking has to be done before the marks are read, or the list could still be incomplete.
    window->Surface->LiveSpelling().Finish();
    EXPECT_EQ(window->Surface->LiveSpelling().MarkedWords(), QStringList { "mispelled" });
    // The items below are read from the model, so it is first brought up to date with the editor.
    edit.UpdateModel();
    bool table = false, picture = false, link = false;
    for (const auto& item : edit.Model().RVData.Items) {
        table = table || item->StyleNo == snTable;
        picture = picture || item->StyleNo == snPicture;
        // An item may have no tag, so its presence is tested before the text is compared.
        link = link || (item->Tag && *item->Tag == "https://www.qt.io/");
    }
    EXPECT_TRUE(table && picture && link);
}

namespace {

// The program has its handler for the signal: sent before, the signal would end it at once.
bool Catches(qint64 pid, int signal) {
    // If the process has gone the file does not open, no line is read and the result is false; the
    // caller simply asks again until its time is up.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            // The value is a hex mask in which signal n has bit n - 1: SIGTERM is 15 and so has
            // bit 14, hex 4000. The tab after the colon is skipped by stoull.
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1;
        }
    }
    return false;
}

} // namespace

// Ended from outside, as a session's end or a kill does, the editor goes through its end:
// no question, the custom colours written, a clean exit.
TEST(GuiMarquenProgram, EndSignalsEndItNormallyWithTheColoursSaved) {
    for (const int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(strsignal(signal));
        // A new data folder for each signal, so a colours file found below can only come from this
        // run.
        testsupport::TempDir data;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", QString::fromStdString(data.path()));
        // A leak report at exit would change the exit code, which must be 0 here. The option is
        // appended so that those already set stay in force.
        if (env.contains("ASAN_OPTIONS")) {
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MARQUEN_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(testsupport::kHangGuardMs));
        ASSERT_TRUE(plat::WaitPumping(
            [&] { return Catches(program.processId(), signal); }, testsupport::kHangGuardMs));
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(testsupport::kHangGuardMs));
        // Both are needed: a process killed by the signal is no normal exit, and the code shows
        // that a normal one ended without an error.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        // Searched for by name through all subfolders, so the test does not depend on where below
        // the data folder the program keeps the file.
        QDirIterator found(QString::fromStdString(data.path()), { QStringLiteral("Colors.lst") },
            QDir::Files, QDirIterator::Subdirectories);
        EXPECT_TRUE(found.hasNext()) << "the custom colours are saved at the end";
    }
}

TEST(GuiMarquenProgram, TwoStartsAreTwoRunningWindows) {
    QProcess first, second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Both processes share this folder, so a lock or a hand-over kept there would show as one of
    // them ending.
    testsupport::TempDir data;
    env.insert("XDG_DATA_HOME", QString::fromStdString(data.path()));
    for (QProcess* p : { &first, &second }) {
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(MARQUEN_PROGRAM), {});
        ASSERT_TRUE(p->waitForStarted(10000));
    }
    // Both stay: neither hands over to the other and ends.
    EXPECT_FALSE(first.waitForFinished(1500));
    EXPECT_EQ(second.state(), QProcess::Running);
    for (QProcess* p : { &first, &second }) {
        // Neither process ends by itself, so both are asked to, and one that has not gone after
        // five seconds is killed, so that none is left running after the test.
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}
