/*
 * Drives the rich text surface as a person would, with keys, mouse, actions and drops, and
 * compares what comes out in up to three places: the Qt document, the pixels the editor shows, and
 * the document model after UpdateModel or a file read again. The fixture gives each test a
 * temporary folder and a window; a second window or a view that only shows tells what was really
 * stored. Blocking dialogs are answered by timers started before the action. Loading, spelling,
 * pasting and fetching go on between events, so tests wait for a condition before they look.
 */
#include "platform/ui/RichEditSurface.h"

#include "document/RVFReader.h"
#include "document/RVTable.h"
#include "document/RichView.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/ColorDropDown.h"
#include "platform/ui/LanguageDialog.h"
#include "platform/ui/LiveSpelling.h"
#include "platform/ui/PageSetupDialog.h"
#include "platform/ui/PictureFetch.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/RichViewFormats.h"
#include "platform/ui/Ruler.h"
#include "platform/ui/SpellChecker.h"
#include "platform/ui/SpellDialog.h"
#include "platform/ui/TableSizeGrid.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/RichRoundTrip.h"
#include "tests/support/TestSupport.h"

#include "document/RVGraphic.h"
#include "document/RVItem.h"
#include "tests/document/RVFTestDocs.h"
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFontComboBox>
#include <QHostAddress>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

namespace {

using HostWindow = roundtrip::TSurfaceWindow;

// Line ends and tabs are sent as the Return and Tab keys instead of as text, so that whatever the
// editor does at those keys, such as splitting a paragraph, finishing a link or moving between
// table cells, happens as it does for a person.
void Type(TRichEditSurface& s, const QString& text) {
    for (QChar c : text) {
        if (c == u'\n') {
            QTest::keyClick(s.RichViewEdit1, Qt::Key_Return);
        } else if (c == u'\t') {
            QTest::keyClick(s.RichViewEdit1, Qt::Key_Tab);
        } else {
            QTest::keyClicks(s.RichViewEdit1, QString(c));
        }
    }
}

// The first table a view shows.
QTextTable* FirstTable(const QTextEdit& view) {
    // Looks only at the frames directly below the root, in document order; a table nested in a
    // cell of another is not found.
    for (QTextFrame* frame : view.document()->rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            return table;
        }
    }
    return nullptr;
}

// The widths a view lays a table's columns out in: from the text of one cell to the next's,
// the last to the table's right edge.
std::vector<int> ShownColumnWidths(const QTextEdit& view, QTextTable& table) {
    // Collects one left edge per column and the table's right edge, so that n + 1 edges give n
    // widths: 10, 110, 210 and a right edge of 310 give three times 100. Row 0 must have a cell
    // for each column.
    std::vector<int> lefts;
    for (int c = 0; c < table.columns(); ++c) {
        lefts.push_back(view.cursorRect(table.cellAt(0, c).firstCursorPosition()).left());
    }
    const QRectF frame = view.document()->documentLayout()->frameBoundingRect(&table);
    // The frame's rectangle is in document coordinates while cursorRect counts from the viewport,
    // so the horizontal scroll is taken off before the two are subtracted from one another.
    lefts.push_back(qRound(frame.right()) - view.horizontalScrollBar()->value());
    std::vector<int> widths;
    for (size_t i = 1; i < lefts.size(); ++i) {
        widths.push_back(lefts[i] - lefts[i - 1]);
    }
    return widths;
}

// Whether the edge left of a cell shows: pixels other than the page's just before its text.
bool LeftEdgeShows(QTextEdit& view, QTextTable& table, int row, int col) {
    // Grabs the view as it is now and samples the 8 pixels left of the cell's text, at the height
    // of the middle of its first line. The cell therefore has to be in view, and a visible cursor
    // in a neighbouring place could be taken for an edge.
    const QImage image = view.viewport()->grab().toImage();
    const QRgb page = view.viewport()->palette().color(QPalette::Base).rgb();
    const QRect text = view.cursorRect(table.cellAt(row, col).firstCursorPosition());
    int dark = 0;
    for (int x = text.left() - 8; x < text.left(); ++x) {
        dark += image.pixel(x, text.center().y()) != page ? 1 : 0;
    }
    return dark > 0;
}

// A view that only shows, as the Logs tab's preview does, with the document of a file.
class ShownFile {
public:
    // Outcomes are kept in fields because a constructor cannot use the fatal ASSERT macros;
    // callers check read and exposed before they look at the view. The success of reading is taken
    // before the model is moved into the view, and loading is finished before the window shows, so
    // the document is whole from the first look.
    explicit ShownFile(const QString& path) {
        view.resize(800, 500);
        auto model = std::make_unique<TCustomRichView>();
        read = model->ReadRvfFile(path.toStdString()).Success;
        view.ShowModel(std::move(model));
        view.FinishLoading();
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
    }
    TRichView view;
    bool read = false;
    bool exposed = false;
};

} // namespace

// The order of the members matters: the window is built from the folder and the reference points
// into the window. On the way out the window goes first and the folder it may still use last.
class GuiRichEditSurface : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
    HostWindow window_ { dir_ };
    TRichEditSurface& s_ = *window_.surface;
};

TEST_F(GuiRichEditSurface, FontBoxesRefuseWhatTheyCannotApply) {
    Type(s_, "word");
    s_.RichViewEdit1->selectAll();
    // Beeped is the sign of a refusal. An unknown font and the size 12.5 must each add one beep
    // and leave the character format as it was, while 14 is applied without a further beep.
    QSignalSpy beeps(&s_, &TRichEditSurface::Beeped);
    const QTextCharFormat before = s_.RichViewEdit1->textCursor().charFormat();

    s_.cmbFont->setEditText("No Such Font 1234");
    s_.cmbFontClick();
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(s_.RichViewEdit1->textCursor().charFormat().fontFamilies(), before.fontFamilies());

    s_.cmbFontSize->setEditText("12.5");
    s_.cmbFontSizeClick();
    EXPECT_EQ(beeps.count(), 2);
    EXPECT_EQ(s_.RichViewEdit1->textCursor().charFormat().fontPointSize(), before.fontPointSize());

    s_.cmbFontSize->setEditText("14");
    s_.cmbFontSizeClick();
    EXPECT_EQ(beeps.count(), 2);
    EXPECT_EQ(s_.RichViewEdit1->textCursor().charFormat().fontPointSize(), 14);
    // The model does not follow each edit of the Qt document: UpdateModel brings it up to date
    // before it is read. The word must then be one single item whose style number leads to a text
    // style of size 14.
    s_.RichViewEdit1->UpdateModel();
    const TCustomRichView& model = s_.RichViewEdit1->Model();
    ASSERT_EQ(model.RVData.ItemCount(), 1);
    EXPECT_EQ(model.Style.TextStyles[model.RVData.Item(0).StyleNo].Size, 14);
}

TEST_F(GuiRichEditSurface, AUrlBecomesALinkAtEachDelimiter) {
    const struct {
        const char* name;
        QString delimiter;
    } cases[] = { { "space", " " }, { "Enter", "\n" }, { "Tab", "\t" }, { "comma", "," }, { "semicolon", ";" } };
    // Each delimiter gets a new document, so a link left from an earlier round cannot make the
    // next one pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_.NewDocument();
        Type(s_, "see http://example.com/x" + c.delimiter + "after");
        s_.RichViewEdit1->UpdateModel();
        const TCustomRichView& m = s_.RichViewEdit1->Model();
        bool linked = false;
        bool afterPlain = false;
        // The address has to carry itself as its tag and use a style that is a jump; the word
        // after the delimiter may have neither. Both flags start as false, so an item that is
        // missing altogether fails as well.
        for (const auto& item : m.RVData.Items) {
            if (item->ItemText.find("http://example.com/x") != std::string::npos) {
                linked = item->Tag == std::optional<std::string>("http://example.com/x")
                    && m.Style.TextStyles[item->StyleNo].Jump;
            }
            if (item->ItemText.find("after") != std::string::npos) {
                afterPlain = !item->Tag && !m.Style.TextStyles[item->StyleNo].Jump;
            }
        }
        EXPECT_TRUE(linked);
        EXPECT_TRUE(afterPlain);
    }
}

TEST_F(GuiRichEditSurface, TheLanguageSwitchRenamesTheMenusAndFontActions) {
    // Gathers twelve menu titles and the text of the exit action, 13 in all, always in the same
    // order, so that the lists of two languages can be compared entry by entry.
    const auto titles = [this] {
        QStringList t;
        for (QMenu* m : { s_.mnuFile, s_.mnuEdit, s_.mnuFont, s_.mnuParagraph, s_.mnuFormat,
                 s_.mnuInsert, s_.mnuTable, s_.mnuSize, s_.mnuStyle, s_.mnuSelect,
                 s_.mnuCellBorders, s_.mnuAlignCell }) {
            t.append(m->title());
        }
        t.append(s_.miExit->text());
        return t;
    };
    const QStringList english = titles();
    EXPECT_EQ(english.front(), "&File");
    EXPECT_EQ(s_.ActionList1.at("rvActionFont1")->text(), "&Font... (Standard)");
    EXPECT_EQ(s_.ActionList1.at("rvActionFontEx1")->text(), "&Font... (Advanced)");
    s_.ApplyLanguage("Deutsch");
    const QStringList german = titles();
    ASSERT_EQ(german.size(), 13);
    // Comparing each entry with its English one finds a single title the switch has left behind,
    // which a comparison of the whole lists would not.
    for (int i = 0; i < 13; ++i) {
        EXPECT_NE(german[i], english[i]) << english[i].toStdString();
    }
    EXPECT_EQ(s_.ActionList1.at("rvActionFont1")->text(), "&Schriftart... (Standard)");
    EXPECT_EQ(s_.ActionList1.at("rvActionFontEx1")->text(), "&Schriftart... (Advanced)");
    // Switching back must restore the very same texts, so a translation may not be built upon the
    // text shown at the moment.
    s_.ApplyLanguage("English (US)");
    EXPECT_EQ(titles(), english);
}

TEST_F(GuiRichEditSurface, TheLanguageSwitchRenamesTheActionsRulerAndThesaurus) {
    const struct {
        const char* Action;
        const char* English;
        const char* German;
    } cases[] = {
        { "rvActionNew1", "&New", "&Neu" },
        { "rvActionPasteSpecial1", "Paste &Special...", "Inhalte ein&fügen..." },
        { "rvActionLineSpacing1501", "1.5 Lines", "1,5 Zeilen" },
        { "rvActionTableSelectTable1", "&Table", "&Tabelle" },
        { "rvActionTableMergeCells1", "&Merge Cells", "Zellen &verbinden" },
        { "rvActionShowSpecialCharacters1", "Nonprinting Characters", "Steuerzeichen" },
    };
    // Remembers the caption of every action before the switch. The table above checks a few exact
    // translations; this map lets all the others be checked for having changed, and for coming
    // back unchanged at the end.
    std::map<QString, QString> english;
    for (const auto& [name, a] : s_.ActionList1) {
        english[name] = a->text();
    }
    window_.show();
    Type(s_, "happy");
    s_.RichViewEdit1->selectAll();
    // The thesaurus box is left open over both switches, because a window that is already showing
    // has to change its title too, not only one opened later.
    s_.ActionList1.at("rvActionThesaurus1")->trigger();
    QInputDialog* box = s_.ThesaurusBox();
    ASSERT_TRUE(box) << "mythes-en-us";
    plat::TRuler& ruler = *s_.RVRuler1;
    // The left indent's marker is found near the lower edge of the ruler and the first line's at
    // the upper edge. The two can share the same x, so the height of the point decides which hint
    // is given.
    const QPointF left(ruler.LeftX(), ruler.height() - 2);
    const QPointF first(ruler.FirstX(), 1);
    const auto shown = [&] {
        return QStringList { box->windowTitle(), ruler.HintAt(first), ruler.HintAt(left) };
    };
    EXPECT_EQ(shown(), QStringList({ "Thesaurus", "First Line Indent", "Left Indent" }));

    s_.ApplyLanguage("Deutsch");
    for (const auto& c : cases) {
        EXPECT_EQ(s_.ActionList1.at(c.Action)->text(), c.German) << c.Action;
    }
    // An action whose caption the translation lacks would stay English.
    for (const auto& [name, a] : s_.ActionList1) {
        EXPECT_NE(a->text(), english[name]) << name.toStdString();
    }
    EXPECT_EQ(shown(), QStringList({ "Synonymwörterbuch", "Einzug erste Zeile", "Linker Einzug" }));

    s_.ApplyLanguage("English (US)");
    for (const auto& c : cases) {
        EXPECT_EQ(s_.ActionList1.at(c.Action)->text(), c.English) << c.Action;
    }
    for (const auto& [name, a] : s_.ActionList1) {
        EXPECT_EQ(a->text(), english[name]) << name.toStdString();
    }
    EXPECT_EQ(shown(), QStringList({ "Thesaurus", "First Line Indent", "Left Indent" }));
    box->reject();
}

TEST_F(GuiRichEditSurface, SpellingMarksIgnoresAndLearnsWords) {
    ASSERT_TRUE(s_.Speller().IsOpen()) << "hunspell-en-us";
    Type(s_, "This sentense has a mistake, sentense again.");
    QTextDocument* doc = s_.RichViewEdit1->document();
    const int undoSteps = doc->availableUndoSteps();
    doc->setModified(false);
    // Finish runs the marking to its end at once instead of waiting for the event loop. The undo
    // steps and the modified flag were noted after typing, so any change in them comes from the
    // marks.
    s_.LiveSpelling().Finish();
    // The marks are no edit of the document.
    EXPECT_EQ(doc->availableUndoSteps(), undoSteps);
    EXPECT_FALSE(doc->isModified());
    // Each occurrence is listed, so the word that was typed twice appears twice.
    EXPECT_EQ(s_.LiveSpelling().MarkedWords(), (QStringList { "sentense", "sentense" }));
    EXPECT_TRUE(s_.Speller().Suggestions("sentense").contains("sentence"));
    // With false the word is only ignored and nothing is asked of the user's dictionary; with
    // true, further down, it is learned and written to the user's word file. In both cases the
    // marks already in the document have to go without another run of the checker.
    s_.RVAddictSpell31ParserIgnoreWord("sentense", false);
    EXPECT_TRUE(s_.LiveSpelling().MarkedWords().isEmpty());

    Type(s_, " Quovish");
    s_.LiveSpelling().Finish();
    EXPECT_EQ(s_.LiveSpelling().MarkedWords(), QStringList { "Quovish" });
    s_.RVAddictSpell31ParserIgnoreWord("Quovish", true);
    EXPECT_TRUE(s_.LiveSpelling().MarkedWords().isEmpty());
    EXPECT_EQ(testsupport::ReadFileBytes(dir_.file("user-dict/alice_sp.adl")), "Quovish\n");

    // A window on the same folder knows the learned word from the file, while the word that was
    // merely ignored is marked again.
    HostWindow second(dir_);
    Type(*second.surface, "Quovish sentense");
    second.surface->LiveSpelling().Finish();
    EXPECT_EQ(second.surface->LiveSpelling().MarkedWords(), QStringList { "sentense" });
}

// The wave of a misspelled word stands under the word however its paragraph is aligned and
// indented.
TEST_F(GuiRichEditSurface, TheSpellingMarkStandsUnderItsWord) {
    ASSERT_TRUE(s_.Speller().IsOpen()) << "hunspell-en-us";
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // The first case has no action and shows the paragraph as it starts out. The others combine
    // alignment with one or two indents, since each of these shifts the line away from the left
    // edge in its own way.
    const std::vector<std::vector<const char*>> cases = {
        {},
        { "rvActionAlignCenter1" },
        { "rvActionAlignCenter1", "rvActionIndentInc1", "rvActionIndentInc1" },
        { "rvActionAlignRight1", "rvActionIndentInc1" },
        { "rvActionIndentInc1" },
    };
    for (const auto& actions : cases) {
        SCOPED_TRACE(QStringList(actions.begin(), actions.end()).join(u' ').toStdString());
        s_.NewDocument();
        Type(s_, "A sentense here");
        for (const char* action : actions) {
            s_.ActionList1.at(QString::fromLatin1(action))->trigger();
        }
        s_.LiveSpelling().Finish();
        ASSERT_EQ(s_.LiveSpelling().MarkedWords(), QStringList { "sentense" });
        const QImage shown = s_.RichViewEdit1->viewport()->grab().toImage();
        // Starts beyond both ends: the first red pixel sets both values, later ones widen the
        // range. Without any red pixel they stay at the width and at -1, far from the word, and
        // the comparison fails.
        int left = shown.width();
        int right = -1;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QTextCursor word(s_.RichViewEdit1->document());
        // In "A sentense here" the word takes the positions from 2 to 10. The cursor's x at these
        // two is where the line is really laid out, whatever the alignment, and the wave may
        // differ by 2 pixels at each end.
        word.setPosition(2);
        const int from = s_.RichViewEdit1->cursorRect(word).left();
        word.setPosition(10);
        const int to = s_.RichViewEdit1->cursorRect(word).left();
        EXPECT_NEAR(left, from, 2);
        EXPECT_NEAR(right, to, 2);
    }
}

TEST_F(GuiRichEditSurface, ALinksTextIsNotSpelled) {
    ASSERT_TRUE(s_.Speller().IsOpen()) << "hunspell-en-us";
    Type(s_, "see ");
    QTextCursor c = s_.RichViewEdit1->textCursor();
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref("file:///tmp/quovrepo");
    // The misspelled word is put both into the link's text and after it. One mark is expected, so
    // it must be the plain one; the empty format of the second insertion ends the link.
    c.insertText("/tmp/quovrepo sentense", link);
    c.insertText(" and sentense", QTextCharFormat());
    s_.LiveSpelling().Finish();
    EXPECT_EQ(s_.LiveSpelling().MarkedWords(), QStringList { "sentense" });
    // The spelling dialog passes over the link as well.
    const QTextCursor found = plat::NextMisspelling(s_.RichViewEdit1->document(), s_.Speller(), 0);
    EXPECT_EQ(found.selectedText(), "sentense");
    // The text before the word that is found has 31 characters, the whole link among them, which
    // proves that the dialog's search went past the first "sentense" and not just past the path.
    EXPECT_EQ(found.selectionStart(), QString("see /tmp/quovrepo sentense and ").size());
}

TEST_F(GuiRichEditSurface, TheThesaurusKnowsHappy) {
    ASSERT_TRUE(s_.Thesaurus().IsOpen()) << "mythes-en-us";
    // The synonyms of all meanings are put together, as the word looked for may stand under any of
    // them.
    QStringList synonyms;
    for (const auto& m : s_.Thesaurus().Lookup("happy")) {
        synonyms.append(m.Synonyms);
    }
    EXPECT_TRUE(synonyms.contains("glad")) << synonyms.join(",").toStdString();
}

TEST_F(GuiRichEditSurface, TheThesaurusBoxReplacesTheWordWithTheChosenSynonym) {
    window_.show();
    Type(s_, "happy");
    s_.RichViewEdit1->selectAll();
    s_.ActionList1.at("rvActionThesaurus1")->trigger();
    QInputDialog* box = s_.ThesaurusBox();
    ASSERT_TRUE(box) << "mythes-en-us";
    const QStringList items = box->comboBoxItems();
    // An item of the box is the synonym followed by a space and a label in brackets, so the search
    // is for "glad " with the space. The label must not reach the document: after accepting, the
    // text is just "glad".
    const auto glad = std::find_if(
        items.begin(), items.end(), [](const QString& i) { return i.startsWith("glad "); });
    ASSERT_NE(glad, items.end()) << items.join(",").toStdString();
    box->setTextValue(*glad);
    box->accept();
    EXPECT_EQ(s_.RichViewEdit1->toPlainText(), "glad");

    // Meanings read as words with labels, never the dictionary's raw markers.
    s_.NewDocument();
    Type(s_, "paragraph");
    s_.RichViewEdit1->selectAll();
    s_.ActionList1.at("rvActionThesaurus1")->trigger();
    box = s_.ThesaurusBox();
    ASSERT_TRUE(box);
    const QString shown = box->comboBoxItems().join(u'|');
    EXPECT_TRUE(shown.contains("written material (noun, broader term)")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("split up (verb, broader term)")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("generic term")) << shown.toStdString();
    // A term of two words shows that only the label is cut off, not everything after the first
    // space.
    box->setTextValue("written material (noun, broader term)");
    box->accept();
    EXPECT_EQ(s_.RichViewEdit1->toPlainText(), "written material");
}

TEST_F(GuiRichEditSurface, TableActionsGiveTheModelTheyShow) {
    // Puts the cursor into a cell of the current table. After an edit or an undo the cursor may
    // stand outside it, and then the first frame of the document is taken as the table.
    const auto cellAt = [this](int row, int col) {
        QTextTable* t = s_.RichViewEdit1->textCursor().currentTable();
        if (!t) {
            t = s_.RichViewEdit1->document()->rootFrame()->childFrames().isEmpty()
                ? nullptr
                : qobject_cast<QTextTable*>(s_.RichViewEdit1->document()->rootFrame()->childFrames().front());
        }
        s_.RichViewEdit1->setTextCursor(t->cellAt(row, col).firstCursorPosition());
    };
    // Brings the model up to date at each call and returns its first table. The reference belongs
    // to the model of that moment, so it is used within one expression and not kept over the next
    // edit.
    const auto table = [this]() -> const TRVTableItemInfo& {
        s_.RichViewEdit1->UpdateModel();
        for (const auto& item : s_.RichViewEdit1->Model().RVData.Items) {
            if (auto* t = dynamic_cast<const TRVTableItemInfo*>(item.get())) {
                return *t;
            }
        }
        // A reference has to be returned in any case: when there is no table, the failure is noted
        // and an empty static one stands in for the missing table.
        static TRVTableItemInfo none;
        ADD_FAILURE() << "no table";
        return none;
    };
    // The counts go from 3 by 2 to 4 by 2, 4 by 3, 3 by 3 and back to 3 by 2, so each call changes
    // one dimension by one and leaves the other alone.
    s_.InsertTable(3, 2);
    EXPECT_EQ(table().RowCount(), 3);
    EXPECT_EQ(table().ColCount(), 2);
    cellAt(0, 0);
    s_.InsertRows(false);
    EXPECT_EQ(table().RowCount(), 4);
    cellAt(0, 0);
    s_.InsertColumns(true);
    EXPECT_EQ(table().ColCount(), 3);
    cellAt(1, 1);
    s_.DeleteRows();
    EXPECT_EQ(table().RowCount(), 3);
    cellAt(0, 2);
    s_.DeleteColumns();
    EXPECT_EQ(table().ColCount(), 2);

    // Merge the first row, then split it again.
    QTextTable* t = s_.RichViewEdit1->textCursor().currentTable();
    QTextCursor row = t->cellAt(0, 0).firstCursorPosition();
    // A selection reaching from one cell into another selects whole cells, which is what the merge
    // works on.
    row.setPosition(t->cellAt(0, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    s_.RichViewEdit1->setTextCursor(row);
    s_.MergeCells();
    EXPECT_EQ(table().Cell(0, 0)->ColSpan, 2);
    // After a merge the first cell holds the span of 2 and the place it covers has no cell, hence
    // the null pointer. Splitting gives that place a cell again.
    EXPECT_EQ(table().Cell(0, 1), nullptr);
    cellAt(0, 0);
    s_.SplitCells();
    EXPECT_EQ(table().Cell(0, 0)->ColSpan, 1);
    ASSERT_NE(table().Cell(0, 1), nullptr);

    // An unmerged cell splits into two: a new column, the other rows' cells spanning it.
    cellAt(1, 0);
    s_.SplitCells();
    EXPECT_EQ(table().ColCount(), 3);
    EXPECT_EQ(table().Cell(1, 0)->ColSpan, 1);
    EXPECT_EQ(table().Cell(0, 0)->ColSpan, 2);

    cellAt(2, 2);
    const auto collapses = [this] { return s_.RichViewEdit1->textCursor().currentTable()->format().borderCollapse(); };
    ASSERT_FALSE(collapses());
    s_.SetCellBorders(TRichEditSurface::Border::None);
    EXPECT_FALSE(table().Cell(2, 2)->VisibleBorders.Left);
    EXPECT_FALSE(table().Cell(2, 2)->VisibleBorders.Bottom);
    // A border change is one undo step, the table's own format with it.
    EXPECT_TRUE(collapses());
    s_.RichViewEdit1->undo();
    EXPECT_TRUE(table().Cell(2, 2)->VisibleBorders.Left);
    EXPECT_TRUE(table().Cell(2, 2)->VisibleBorders.Bottom);
    // Undo may leave the cursor outside the table, and the check that follows asks the cursor for
    // its current table without testing for null. So the cursor is put back into the cell before
    // each such check.
    cellAt(2, 2);
    EXPECT_FALSE(collapses());
    s_.RichViewEdit1->redo();
    EXPECT_FALSE(table().Cell(2, 2)->VisibleBorders.Left);
    cellAt(2, 2);
    EXPECT_TRUE(collapses());
    cellAt(2, 2);
    // The cell has no borders at this point, so adding the top one must show the top and leave the
    // left side without.
    s_.SetCellBorders(TRichEditSurface::Border::Top);
    EXPECT_TRUE(table().Cell(2, 2)->VisibleBorders.Top);
    EXPECT_FALSE(table().Cell(2, 2)->VisibleBorders.Left);
    cellAt(2, 2);
    s_.AlignCells(TRichEditSurface::CellAlign::Bottom);
    EXPECT_EQ(table().Cell(2, 2)->VAlign, rvcBottom);
}

// A new table fills the page in equal columns, and Tab goes from cell to cell as in a word
// processor, a new row after the last.
TEST_F(GuiRichEditSurface, NewTablesFillThePageAndTabMovesBetweenCells) {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    s_.InsertTable(3, 3);
    QTextTable* t = s_.RichViewEdit1->textCursor().currentTable();
    ASSERT_NE(t, nullptr);
    const auto left = [&](int col) {
        return s_.RichViewEdit1->cursorRect(t->cellAt(0, col).firstCursorPosition()).left();
    };
    // Two columns lie between the left edges of columns 0 and 2, so half of that is the width of
    // one. It has to be more than a quarter of the page's width, and three equal columns that fill
    // the page have about a third each.
    const int third = (left(2) - left(0)) / 2;
    EXPECT_GT(third, (s_.RVRuler1->RightX() - s_.RVRuler1->LeftX()) / 4);
    EXPECT_NEAR(left(1) - left(0), third, 3);
    // Joins the second and third cell of the middle row, so that moving with Tab has to treat them
    // as one step in both directions.
    t->mergeCells(1, 1, 1, 2);

    const struct {
        int row, col;
        Qt::Key key;
        int toRow, toCol, rows;
    } cases[] = {
        { 0, 0, Qt::Key_Tab, 0, 1, 3 },
        { 0, 2, Qt::Key_Tab, 1, 0, 3 },
        { 1, 1, Qt::Key_Tab, 2, 0, 3 }, // the merged cell is one
        { 2, 0, Qt::Key_Backtab, 1, 1, 3 },
        { 1, 0, Qt::Key_Backtab, 0, 2, 3 },
        { 0, 0, Qt::Key_Backtab, 0, 0, 3 },
        { 2, 2, Qt::Key_Tab, 3, 0, 4 }, // past the last cell: a new row
    };
    // The order of the cases counts: the last one adds a row, and all those before it expect 3.
    // Backtab in the very first cell stays where it is, and Tab in the last cell goes to row 3,
    // column 0, of a table that then has 4 rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col) + " key " + std::to_string(c.key));
        s_.RichViewEdit1->setTextCursor(t->cellAt(c.row, c.col).firstCursorPosition());
        // Shift goes along with Backtab, as a keyboard sends it.
        QTest::keyClick(s_.RichViewEdit1, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        const QTextTableCell now = t->cellAt(s_.RichViewEdit1->textCursor());
        EXPECT_EQ(now.row(), c.toRow);
        EXPECT_EQ(now.column(), c.toCol);
        EXPECT_EQ(t->rows(), c.rows);
        // A Tab that moves the cursor may not also put a tab character into a cell.
        EXPECT_FALSE(s_.RichViewEdit1->toPlainText().contains(u'\t'));
    }
}

// A new table's equal columns come back from its file as they were, empty ones too: in the
// editor that opens it again and in a view that only shows it.
TEST_F(GuiRichEditSurface, ATablesColumnWidthsComeBackFromItsFile) {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    s_.InsertTable(3, 3);
    QTextTable* t = s_.RichViewEdit1->textCursor().currentTable();
    ASSERT_NE(t, nullptr);
    // Fills two cells with texts of different length and leaves the others empty, the whole third
    // column among them. Columns sized by their content would come out unequal, so equal ones must
    // come from the stored widths.
    for (const auto& [row, col, text] : { std::tuple { 0, 0, "first" }, std::tuple { 1, 1, "second cell" } }) {
        s_.RichViewEdit1->setTextCursor(t->cellAt(row, col).firstCursorPosition());
        Type(s_, QString::fromLatin1(text));
    }
    const std::vector<int> before = ShownColumnWidths(*s_.RichViewEdit1, *t);
    const QString path = QString::fromStdString(dir_.file("table.rvf"));
    QString error;
    ASSERT_TRUE(s_.SaveFile(path, &error)) << error.toStdString();
    // Cleared before opening, so that the table seen afterwards can only come from the file.
    s_.NewDocument();
    ASSERT_TRUE(s_.OpenFile(path, &error)) << error.toStdString();
    ShownFile preview(path);
    ASSERT_TRUE(preview.read && preview.exposed);
    const int page = s_.RVRuler1->RightX() - s_.RVRuler1->LeftX();
    // The editor and the preview are different classes, so both are cast to their common base to
    // go through the same checks.
    for (QTextEdit* view : { static_cast<QTextEdit*>(s_.RichViewEdit1), static_cast<QTextEdit*>(&preview.view) }) {
        SCOPED_TRACE(view == s_.RichViewEdit1 ? "editor" : "preview");
        QTextTable* shown = FirstTable(*view);
        ASSERT_NE(shown, nullptr);
        const std::vector<int> widths = ShownColumnWidths(*view, *shown);
        ASSERT_EQ(widths.size(), 3u);
        for (size_t c = 0; c < widths.size(); ++c) {
            EXPECT_GT(widths[c], page / 4) << "column " << c;
            EXPECT_NEAR(widths[c], widths[0], 8) << "column " << c; // the last one holds the table's edge
            // Only the editor is held to the widths measured earlier, since these were taken in
            // the same editor; the preview is a window of another size.
            if (view == s_.RichViewEdit1) {
                EXPECT_NEAR(widths[c], before[c], 3) << "column " << c;
            }
        }
    }
}

// Cell borders set in the editor show the same once the file is read again: the sides taken
// away stay away, in the editor and in a view that only shows.
TEST_F(GuiRichEditSurface, CellBordersComeBackFromTheFileAsTheyWereSet) {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // A cursor of no width paints nothing. Otherwise a cursor standing in the cell could add
    // pixels beside its text and pass for an edge.
    s_.RichViewEdit1->setCursorWidth(0);
    // The left border action is a switch: used once it takes the side away, used twice it brings
    // it back. The last case goes from no borders to all borders on a range, so the edge must show
    // again.
    const struct {
        std::vector<const char*> actions; // on cell 1,1, or on cells 1,1 to 2,2
        bool range;
        bool leftEdge; // of cell 1,1 once read again
    } cases[] = {
        { { "rvActionTableCellNoBorders1" }, false, false },
        { { "rvActionTableCellLeftBorder1" }, false, false },
        { { "rvActionTableCellLeftBorder1", "rvActionTableCellLeftBorder1" }, false, true },
        { { "rvActionTableCellNoBorders1" }, true, false },
        { { "rvActionTableCellNoBorders1", "rvActionTableCellAllBorders1" }, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.actions.back()) + " x" + std::to_string(c.actions.size())
            + (c.range ? " on a range" : " in a cell"));
        s_.NewDocument();
        s_.InsertTable(3, 3);
        QTextTable* t = s_.RichViewEdit1->textCursor().currentTable();
        ASSERT_NE(t, nullptr);
        // The cell or the range is selected anew before each action, so that the second action of
        // a case works on the same cells as the first.
        for (const char* action : c.actions) {
            QTextCursor cursor = t->cellAt(1, 1).firstCursorPosition();
            if (c.range) {
                cursor.setPosition(t->cellAt(2, 2).firstCursorPosition().position(), QTextCursor::KeepAnchor);
            }
            s_.RichViewEdit1->setTextCursor(cursor);
            s_.ActionList1.at(QString::fromLatin1(action))->trigger();
        }
        // Checked in the editor before anything is saved. If this fails, the action is wrong; if
        // only a later check does, the fault lies in writing or reading.
        ASSERT_EQ(LeftEdgeShows(*s_.RichViewEdit1, *t, 1, 1), c.leftEdge);
        const QString path = QString::fromStdString(dir_.file("borders.rvf"));
        QString error;
        ASSERT_TRUE(s_.SaveFile(path, &error)) << error.toStdString();
        s_.NewDocument();
        ASSERT_TRUE(s_.OpenFile(path, &error)) << error.toStdString();
        // Moves the cursor to the start of the document, so that no cell is selected and drawn in
        // other colours while the edges are being looked at.
        s_.RichViewEdit1->setTextCursor(QTextCursor(s_.RichViewEdit1->document()));
        ShownFile preview(path);
        ASSERT_TRUE(preview.read && preview.exposed);
        for (QTextEdit* view : { static_cast<QTextEdit*>(s_.RichViewEdit1), static_cast<QTextEdit*>(&preview.view) }) {
            SCOPED_TRACE(view == s_.RichViewEdit1 ? "editor" : "preview");
            QTextTable* shown = FirstTable(*view);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(LeftEdgeShows(*view, *shown, 1, 1), c.leftEdge);
            // The cell above was not part of the change. Its edge tells a table that lost one
            // cell's borders from one that lost all of them.
            EXPECT_TRUE(LeftEdgeShows(*view, *shown, 0, 1)) << "a cell left as it was";
        }
        // And as an HTML page.
        const QString page = QString::fromStdString(dir_.file("borders.html"));
        // The same document is carried on into HTML and opened from there. The editor is the only
        // view looked at for the page.
        ASSERT_TRUE(s_.SaveFile(page, &error, "html")) << error.toStdString();
        s_.NewDocument();
        ASSERT_TRUE(s_.OpenFile(page, &error)) << error.toStdString();
        s_.RichViewEdit1->setTextCursor(QTextCursor(s_.RichViewEdit1->document()));
        QTextTable* paged = FirstTable(*s_.RichViewEdit1);
        ASSERT_NE(paged, nullptr);
        EXPECT_EQ(LeftEdgeShows(*s_.RichViewEdit1, *paged, 1, 1), c.leftEdge) << "page";
        EXPECT_TRUE(LeftEdgeShows(*s_.RichViewEdit1, *paged, 0, 1)) << "page";
    }
}

// Each cell border button shows at once, with the cursor in a cell or cells selected.
TEST_F(GuiRichEditSurface, CellBorderButtonsChangeWhatTheTableShows) {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    s_.InsertTable(3, 3);
    QTextTable* t = s_.RichViewEdit1->textCursor().currentTable();
    ASSERT_NE(t, nullptr);
    // With the cursor blinking, two grabs could differ although the button had done nothing.
    s_.RichViewEdit1->setCursorWidth(0); // a blinking cursor is no change of the table
    const auto shown = [&] { return s_.RichViewEdit1->viewport()->grab().toImage(); };
    const auto leftEdgeShows = [&] { return LeftEdgeShows(*s_.RichViewEdit1, *t, 1, 1); };
    ASSERT_TRUE(leftEdgeShows());
    // The cases run on one table without a reset, each starting from what the one before has left.
    // The left border is therefore switched back on by the second case, and the top border in the
    // fifth leaves the left edge hidden.
    const struct {
        const char* action;
        bool range;
        bool leftEdge;
    } cases[] = {
        { "rvActionTableCellNoBorders1", false, false },
        { "rvActionTableCellLeftBorder1", false, true },
        { "rvActionTableCellAllBorders1", false, true },
        { "rvActionTableCellNoBorders1", true, false },
        { "rvActionTableCellTopBorder1", true, false },
        { "rvActionTableCellAllBorders1", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.range ? " on a range" : " in a cell"));
        QTextCursor cursor = t->cellAt(1, 1).firstCursorPosition();
        if (c.range) {
            cursor.setPosition(t->cellAt(2, 2).firstCursorPosition().position(), QTextCursor::KeepAnchor);
        }
        s_.RichViewEdit1->setTextCursor(cursor);
        // Taken after the selection has been set, so that the difference to the second grab comes
        // from the action alone and not from the highlighted cells.
        const QImage before = shown();
        s_.ActionList1.at(QString::fromLatin1(c.action))->trigger();
        EXPECT_NE(shown(), before);
        EXPECT_EQ(leftEdgeShows(), c.leftEdge);
    }
}

TEST_F(GuiRichEditSurface, PrintingToAPdfKeepsTwentyMillimetreMargins) {
    Type(s_, "printed text");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QString::fromStdString(dir_.file("out.pdf"));
    printer.setOutputFileName(pdf);
    s_.PrintTo(printer);
    // The margins are read from the printer after printing, because PrintTo sets the page on the
    // printer it is given. The small tolerance allows for the conversion between units.
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
    EXPECT_NEAR(margins.left(), 20, 0.01);
    EXPECT_NEAR(margins.top(), 20, 0.01);
    EXPECT_NEAR(margins.right(), 20, 0.01);
    EXPECT_NEAR(margins.bottom(), 20, 0.01);
    // Every PDF file begins with these characters, so the check shows that something was written
    // without looking into the pages.
    EXPECT_TRUE(testsupport::ReadFileBytes(pdf.toStdString()).starts_with("%PDF"));
    EXPECT_EQ(printer.docName(), "Untitled.rvf");
}

namespace {

// Red pixels of what the print preview shows: the spelling marks are the only red there is.
QImage PreviewOf(TRichEditSurface& s) {
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintPreviewWidget preview(&printer);
    // Connected before the preview is shown, so that the first request for pages already draws the
    // document through PrintTo, the same way a real printer gets it.
    QObject::connect(
        &preview, &QPrintPreviewWidget::paintRequested, [&s](QPrinter* p) { s.PrintTo(*p); });
    preview.resize(900, 1200);
    preview.show();
    // Scaled to the width of the window, the page is drawn as large as it fits, which leaves more
    // pixels to find thin lines and text in.
    preview.fitToWidth();
    preview.updatePreview();
    return preview.grab().toImage();
}

// Counts pixels by the same limits for red as the check of the wave in the editor, so that a wave
// which counts as red there would count here as well.
int RedPixelsOfPreview(TRichEditSurface& s) {
    const QImage shown = PreviewOf(s);
    int red = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    }
    return red;
}

// Where the printed text begins, as a share of the paper's width: the paper is the white
// the preview draws on its grey, the text its first dark pixels.
double TextStartOfPreview(TRichEditSurface& s) {
    const QImage shown = PreviewOf(s);
    QRect paper;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // Joining one-pixel rectangles gives the smallest rectangle around all white pixels,
            // which is the sheet of paper with its printed area.
            if (shown.pixelColor(x, y) == Qt::white) {
                paper |= QRect(x, y, 1, 1);
            }
        }
    }
    // The frame and shadow the preview draws round the paper are not text.
    const QRect inside = paper.adjusted(3, 3, -3, -3);
    // Starts at the right edge and moves left with each dark pixel found. The loop over x ends at
    // the current value, so a later row can only bring it further to the left.
    int textLeft = inside.right();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x < textLeft; ++x) {
            if (shown.pixelColor(x, y).lightness() < 100) {
                textLeft = x;
            }
        }
    }
    // For paper of 840 pixels with text 120 pixels in, the result is about 0.143, which equals 30
    // of 210 mm. A share does not depend on the scale of the preview. Without any paper the result
    // is -1, which no margin can match.
    return paper.width() > 0 ? double(textLeft - paper.left()) / paper.width() : -1;
}

} // namespace

TEST_F(GuiRichEditSurface, PrintingNeverShowsTheSpellingMarks) {
    ASSERT_TRUE(s_.Speller().IsOpen()) << "hunspell-en-us";
    Type(s_, "A sentense with a mistake");
    s_.RichViewEdit1->selectAll();
    QTextCharFormat large;
    // Large letters make the wave large too, so that it could not be lost when the page is scaled
    // down for the preview.
    large.setFontPointSize(40);
    s_.RichViewEdit1->mergeCurrentCharFormat(large);
    s_.LiveSpelling().Finish();
    ASSERT_EQ(s_.LiveSpelling().MarkedWords(), QStringList { "sentense" });
    EXPECT_EQ(RedPixelsOfPreview(s_), 0);
    // The editor keeps them.
    EXPECT_EQ(s_.LiveSpelling().MarkedWords(), QStringList { "sentense" });
    // A red word prints red: the preview shows colour.
    QTextCharFormat red;
    red.setForeground(Qt::red);
    s_.RichViewEdit1->mergeCurrentCharFormat(red);
    // Gives the zero above its meaning: the same count on the same page does find red when the
    // text itself has that colour.
    EXPECT_GT(RedPixelsOfPreview(s_), 0);
}

// The page set up is the one printing, the preview and the ruler go by.
namespace {

// The paragraphs of the editor, top to bottom: their text (a line shows as "<line>") and
// whether the editor draws a page break above each: a dashed line in the gap above it,
// across the half right of where short texts end.
struct ShownParagraph {
    // The text holds the paragraph without its end mark. Both fields take part in the comparison,
    // so a page break at the wrong paragraph is as much an error as a wrong text.
    QString Text;
    bool PageBreak = false;
    bool operator==(const ShownParagraph&) const = default;
};

// GoogleTest finds this function by its name and argument type and uses it in failure messages,
// which then show a paragraph's text and break instead of raw bytes.
void PrintTo(const ShownParagraph& p, std::ostream* os) {
    *os << '"' << p.Text.toStdString() << '"' << (p.PageBreak ? " on a new page" : "");
}

std::vector<ShownParagraph> ShownParagraphs(TRichViewEdit& e) {
    const QImage shown = e.viewport()->grab().toImage();
    const QColor page = e.viewport()->palette().color(QPalette::Base);
    std::vector<ShownParagraph> paragraphs;
    for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next()) {
        // The layout gives the block in document coordinates; moved up by the scroll position it
        // fits the grabbed picture of the viewport.
        const QRect r = e.document()->documentLayout()->blockBoundingRect(b).toRect().translated(
            0, -e.verticalScrollBar()->value());
        int dashes = 0;
        // Looks at the 3 rows of pixels above the block. For a first block at the very top there
        // are none, so the limits make it row 0 and the dashed line can still be found.
        for (int y = std::max(0, r.top() - 3); y < std::max(1, r.top()); ++y) {
            for (int x = r.left() + r.width() / 2; x < r.right(); ++x) {
                dashes += shown.pixelColor(x, y) != page ? 1 : 0;
            }
        }
        QString text = b.text();
        const QTextCharFormat f = QTextCursor(b).charFormat();
        if (text == QString(QChar::ObjectReplacementCharacter)) {
            QTextCursor object(b);
            // A cursor's character format is that of the character before it, so the cursor has to
            // step over the object to read what kind of object it is.
            object.movePosition(QTextCursor::NextCharacter);
            if (object.charFormat().intProperty(plat::rvpObjectKind) == snBreak) {
                text = QStringLiteral("<line>");
            }
        }
        // A dashed line across, not a mark at the end of the line above.
        paragraphs.push_back({ text, dashes > r.width() / 8 });
    }
    return paragraphs;
}

// The document of a file as its items say: a paragraph's text or "<line>", and whether a page
// break stands before it.
std::vector<ShownParagraph> FileParagraphs(const QString& path) {
    TCustomRichView model;
    EXPECT_TRUE(model.ReadRvfFile(path.toStdString()).Success);
    std::vector<ShownParagraph> paragraphs;
    for (const auto& item : model.RVData.Items) {
        // A line is an item of its own kind and has no text, so it is given the same "<line>" as
        // the reading from the screen uses. The two lists can then be compared with one expected
        // list.
        const QString text = item->StyleNo == snBreak
            ? QStringLiteral("<line>")
            : QString::fromLatin1(item->ItemText.data(), qsizetype(item->ItemText.size()));
        // An item marked as continuing belongs to the paragraph before it, as when a style changes
        // within a line. Only an item that starts a paragraph decides about the page break.
        if (item->Has(ContinuesPara) && !paragraphs.empty()) {
            paragraphs.back().Text += text;
        } else {
            paragraphs.push_back({ text, item->Has(PageBreak) });
        }
    }
    return paragraphs;
}

// The preview is updated without being shown; that is enough for it to ask for the pages and to
// count them.
int PreviewPages(TRichEditSurface& s) {
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintPreviewWidget preview(&printer);
    QObject::connect(
        &preview, &QPrintPreviewWidget::paintRequested, [&s](QPrinter* p) { s.PrintTo(*p); });
    preview.updatePreview();
    return preview.pageCount();
}

// Runs an action by its name in the list, the way a menu entry or a button would.
void Trigger(TRichEditSurface& s, const char* action) {
    s.ActionList1.at(QString::fromLatin1(action))->trigger();
}

} // namespace

// A page break and a line stand where they were inserted: what follows goes on after them,
// the editor draws them there, with or without the nonprinting characters, and the file
// holds them there, which another editor shows the same way.
TEST_F(GuiRichEditSurface, PageBreaksAndLinesStandWhereTheyWereInserted) {
    using P = ShownParagraph;
    // Each case writes with keys and actions, then states the paragraphs expected and the number
    // of printed pages. One list serves the screen, the file and the second window, so they cannot
    // drift apart.
    const struct {
        const char* name;
        std::function<void(TRichEditSurface&)> write;
        std::vector<P> shown;
        int pages;
    } cases[] = {
        { "a break, End, Enter and three more paragraphs",
            [](TRichEditSurface& s) {
                // The break stands above the only paragraph. End, Enter and more typing must leave
                // it there and not hand it on to the new paragraphs. Nothing comes before it, so a
                // single page is printed.
                Type(s, "pb one");
                Trigger(s, "rvActionInsertPageBreak1");
                QTest::keyClick(s.RichViewEdit1, Qt::Key_End);
                Type(s, "\npb two\npb three\npb four");
            },
            { { "pb one", true }, { "pb two" }, { "pb three" }, { "pb four" } }, 1 },
        { "a break in the second paragraph, Enter in its middle",
            [](TRichEditSurface& s) {
                // Five steps to the left lead from the end to the space before "half". Enter
                // splits the paragraph there, the first part keeps the break, and "third" goes in
                // front of " half".
                Type(s, "first\nsecond half");
                Trigger(s, "rvActionInsertPageBreak1");
                QTest::keyClick(s.RichViewEdit1, Qt::Key_Left);
                QTest::keyClick(s.RichViewEdit1, Qt::Key_Left);
                QTest::keyClick(s.RichViewEdit1, Qt::Key_Left);
                QTest::keyClick(s.RichViewEdit1, Qt::Key_Left);
                QTest::keyClick(s.RichViewEdit1, Qt::Key_Left);
                Type(s, "\nthird");
            },
            { { "first" }, { "second", true }, { "third half" } }, 2 },
        { "a line after Enter, then more text",
            [](TRichEditSurface& s) {
                // Enter leaves an empty paragraph, which the line takes over; typing then goes on
                // below the line and not beside it.
                Type(s, "above the line\n");
                Trigger(s, "rvActionInsertHLine1");
                Type(s, "below the line");
            },
            { { "above the line" }, { "<line>" }, { "below the line" } }, 1 },
        { "a line in the middle of a paragraph",
            [](TRichEditSurface& s) {
                // Five steps back put the cursor between "left" and "right". The line splits the
                // paragraph, and the cursor stands after it, so "on " lands in front of "right".
                Type(s, "leftright");
                for (int i = 0; i < 5; ++i) {
                    QTest::keyClick(s.RichViewEdit1, Qt::Key_Left);
                }
                Trigger(s, "rvActionInsertHLine1");
                Type(s, "on ");
            },
            { { "left" }, { "<line>" }, { "on right" } }, 1 },
        { "a line at the start of a page's first paragraph",
            [](TRichEditSurface& s) {
                // The line is put before the text that begins the page. It becomes the first thing
                // on that page, so the break has to move from "two" to the line.
                Type(s, "one\ntwo");
                Trigger(s, "rvActionInsertPageBreak1");
                QTest::keyClick(s.RichViewEdit1, Qt::Key_Home);
                Trigger(s, "rvActionInsertHLine1");
            },
            { { "one" }, { "<line>", true }, { "two" } }, 2 },
    };
    window_.resize(900, 700);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    const QString path = QString::fromStdString(dir_.file("breaks.rvf"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_.NewDocument();
        c.write(s_);
        // The action is a switch and is used once in each round, so after both rounds the
        // nonprinting characters are hidden again and the following case starts like this one.
        for (const bool special : { false, true }) {
            SCOPED_TRACE(
                special ? "nonprinting characters shown" : "nonprinting characters hidden");
            EXPECT_EQ(ShownParagraphs(*s_.RichViewEdit1), c.shown);
            Trigger(s_, "rvActionShowSpecialCharacters1");
        }
        EXPECT_EQ(PreviewPages(s_), c.pages);
        QString error;
        ASSERT_TRUE(s_.SaveFile(path, &error)) << error.toStdString();
        EXPECT_EQ(FileParagraphs(path), c.shown);
        // A second window of the same size, so that lines wrap alike and the same picture can be
        // expected from what the file alone holds.
        HostWindow reopened(dir_);
        reopened.resize(900, 700);
        reopened.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&reopened));
        ASSERT_TRUE(reopened.surface->OpenFile(path, &error)) << error.toStdString();
        EXPECT_EQ(ShownParagraphs(*reopened.surface->RichViewEdit1), c.shown);
        EXPECT_EQ(PreviewPages(*reopened.surface), c.pages);
    }
}

// Insert > File puts a document, its XML form and a page at the caret, read as Open reads
// them, their styles merged into the sheet (an equal style is reused), and a text file as its
// text; the file saved then holds what was shown.
TEST_F(GuiRichEditSurface, InsertFileInsertsTheDocumentAtTheCaret) {
    const QString document
        = QStringLiteral("before an inserted bold word\nand a second paragraph after");
    // The expected text is what stands in the editor after the insertion, with one paragraph per
    // line. The text file shows its tags as they are, since nothing in it is read as markup.
    const struct {
        const char* extension;
        QString shown;
        bool bold; // the word "bold" shows bold
        int textStyles; // in the saved sheet, when the inserted ones are known
    } cases[] = {
        { "rvf", document, true, 2 },
        { "xml", document, true, 2 },
        { "html", QStringLiteral("before a page with a bold word\nand a red paragraph after"), true,
            -1 },
        { "txt", QStringLiteral("before -8 1 3\n<p>text <b>bold</b> as it is</p>\n after"), false,
            1 },
    };
    const QString folder = QString::fromStdString(dir_.path());
    const QString path = QString::fromStdString(dir_.file("with-insert.rvf"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        // A new window for each case: inserted styles are merged into the sheet, and styles from
        // an earlier case would falsify the count at the end.
        HostWindow window(dir_); // a sheet of its own
        TRichEditSurface& s = *window.surface;
        // Two spaces lie between the words. Six steps back, five letters and one space, put the
        // cursor between them, so one space stays on each side of what is inserted.
        Type(s, "before  after");
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(s.RichViewEdit1, Qt::Key_Left);
        }
        roundtrip::InsertFile(s, roundtrip::InsertedFile(folder, QString::fromLatin1(c.extension)));
        // The helper answers the dialogs that come up while inserting. This tells that each was
        // dealt with, so a text that fits cannot hide a question nobody answered.
        EXPECT_TRUE(roundtrip::DialogsAnswered());
        EXPECT_EQ(s.RichViewEdit1->toPlainText().toStdString(), c.shown.toStdString());
        const QTextCursor bold = s.RichViewEdit1->document()->find(QStringLiteral("bold"));
        ASSERT_FALSE(bold.isNull());
        EXPECT_EQ(bold.charFormat().fontWeight() >= QFont::Bold, c.bold);
        QString error;
        ASSERT_TRUE(s.SaveFile(path, &error)) << error.toStdString();
        QStringList saved;
        for (const ShownParagraph& p : FileParagraphs(path)) {
            saved << p.Text;
        }
        // The paragraphs read from the saved file are joined by line ends, the form toPlainText
        // gives, so screen and file are compared with the same text.
        EXPECT_EQ(saved.join(u'\n').toStdString(), c.shown.toStdString());
        TCustomRichView model;
        ASSERT_TRUE(model.ReadRvfFile(path.toStdString()).Success);
        for (const auto& item : model.RVData.Items) {
            if (item->ItemText == "bold") {
                EXPECT_EQ(
                    bool(model.Style.TextStyles[item->StyleNo].Style & SetOf({ fsBold })), c.bold);
            }
        }
        // The document forms need two styles, the plain one the sheet already has and the bold
        // one. The text file brings none, so one remains. For HTML the value is -1 and the count
        // is left open.
        if (c.textStyles > 0) {
            EXPECT_EQ(model.Style.TextStyles.Count(), c.textStyles);
        }
    }
}

TEST_F(GuiRichEditSurface, PageSetupGivesPrintingPreviewAndRulerTheirPage) {
    // The dialog does not block: trigger returns with it open, so the test can go on and fill in
    // its fields itself.
    s_.ActionList1.at("rvActionPageSetup1")->trigger();
    auto* dialog = qobject_cast<plat::TPageSetupDialog*>(s_.PageSetupDialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->seLeft->value(), 20);
    // The paper is chosen by the page size stored with the entry and not by its text, which may
    // depend on the language.
    dialog->cmbPaper->setCurrentIndex(dialog->cmbPaper->findData(static_cast<int>(QPageSize::A5)));
    dialog->rdoLandscape->setChecked(true);
    dialog->seLeft->setValue(30);
    dialog->seTop->setValue(15);
    dialog->seRight->setValue(10);
    dialog->seBottom->setValue(25);
    // The layout of the surface changes with accepting, not while the fields are being filled in.
    // What was set is then looked for at the printer, in the preview, on the ruler and in the
    // document's width.
    dialog->accept();
    const QMarginsF wanted(30, 15, 10, 25);
    EXPECT_EQ(s_.PageLayout().margins(QPageLayout::Millimeter), wanted);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir_.file("page.pdf")));
    s_.PrintTo(printer);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    const QMarginsF printed = printer.pageLayout().margins(QPageLayout::Millimeter);
    EXPECT_NEAR(printed.left(), 30, 0.01);
    EXPECT_NEAR(printed.top(), 15, 0.01);
    EXPECT_NEAR(printed.right(), 10, 0.01);
    EXPECT_NEAR(printed.bottom(), 25, 0.01);

    // The preview dialog blocks inside trigger. The timer, started before that, looks for it every
    // 10 ms among the top-level windows, notes the margins of its printer and closes it, which
    // lets trigger return.
    QMarginsF previewed;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&previewed] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
                preview && preview->isVisible()) {
                previewed = preview->printer()->pageLayout().margins(QPageLayout::Millimeter);
                preview->reject();
            }
        }
    });
    closer.start();
    s_.ActionList1.at("rvActionPrintPreview1")->trigger();
    EXPECT_NEAR(previewed.left(), 30, 0.01);
    EXPECT_NEAR(previewed.right(), 10, 0.01);
    // The text starts at the margin set, and at no margin of Qt's own besides: 30 of the
    // 210 mm across.
    Type(s_, "Margin");
    // A5 lying on its side is 210 mm across. The text may begin at most 2 mm away from the 30 mm
    // set; a second margin added by the printing itself would push it further than that.
    EXPECT_NEAR(TextStartOfPreview(s_), 30.0 / 210, 2.0 / 210);

    // A5 across is 210 mm: 170 mm of text between the margins, as the ruler shows it.
    const qreal textPixels = 170 / 25.4 * s_.RichViewEdit1->logicalDpiX();
    // Makes the ruler take up the page that was set just now before its ends are read.
    s_.RVRuler1->Follow();
    EXPECT_NEAR(s_.RVRuler1->RightX() - s_.RVRuler1->LeftX(), textPixels, 2);
    s_.RichViewEdit1->document()->adjustSize();
    // The width of the document's text includes its own margin on both sides, so that is taken off
    // before it is compared with the space between the page margins.
    EXPECT_NEAR(s_.RichViewEdit1->document()->textWidth()
            - 2 * s_.RichViewEdit1->document()->documentMargin(),
        textPixels, 2);

    // Cancel leaves the page as it was.
    s_.ActionList1.at("rvActionPageSetup1")->trigger();
    dialog = qobject_cast<plat::TPageSetupDialog*>(s_.PageSetupDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->seLeft->setValue(5);
    dialog->reject();
    EXPECT_EQ(s_.PageLayout().margins(QPageLayout::Millimeter), wanted);
}

namespace {

// Makes a picture whose pixels follow no simple pattern, so that it compresses badly. With a side
// of 120 the file is larger than the limit the test sets, while with a side of 4 it stays small.
QByteArray Png(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + y * 53) % 256));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A web server on loopback with a few pictures: one small, one too large, one that never
// answers, one that sends the client to a local file. It notes what it was asked for.
class PictureServer : public QObject {
public:
    explicit PictureServer(QString localFile)
        : local_(std::move(localFile)) {
        // Port 0 lets the system choose a free one, so that tests can run side by side. Url asks
        // the server for the port that was chosen.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are fetched.
            // The socket is also the context of its own connection, which ends together with it.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
            }
        });
    }
    QString Url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(server_.serverPort())
            .arg(QLatin1String(path));
    }
    QStringList asked;
    const QByteArray small = Png(4);
    const QByteArray large = Png(120);

private:
    // Takes the path as the second word of the request line: "GET /pic.png HTTP/1.1" gives
    // "/pic.png". It is noted before any answer is chosen, so requests that get none are in the
    // list as well.
    void Answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QByteArray path = request.split(' ').value(1);
        asked.append(QString::fromLatin1(path));
        QByteArray reply;
        // Compared by its beginning, so that "/pic.png?pasted" gets the same picture and is still
        // noted as a request of its own.
        if (path.startsWith("/pic.png")) {
            reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                + QByteArray::number(small.size()) + "\r\nConnection: close\r\n\r\n" + small;
        } else if (path == "/big.png") {
            // Gives no length in the header. The client cannot refuse by the announced size and
            // has to count the bytes as they arrive.
            reply
                = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n" + large;
        } else if (path == "/to-file.png") {
            // Sends the client from the web to a file on the disk. The file exists and is a
            // readable picture, so following the address would succeed if nothing forbade it.
            reply = "HTTP/1.1 302 Found\r\nLocation: " + QUrl::fromLocalFile(local_).toEncoded()
                + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            return; // never answers
        }
        socket->write(reply);
        // Bytes still waiting are written before the connection closes, and the closing tells the
        // client where an answer without a length ends.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QString local_;
};

} // namespace

// Pictures of imported or pasted HTML: web ones are fetched within their limits with the
// hint shown meanwhile; nothing else a page names is ever read.
TEST_F(GuiRichEditSurface, WebPicturesOfHtmlAreFetchedAndNothingElse) {
    const QString local = QString::fromStdString(dir_.file("private.png"));
    // A real picture, so that its absence from the page later on means that it was not read, not
    // that it could not be decoded.
    ASSERT_TRUE(testsupport::WriteFileBytes(local.toStdString(), Png(4).toStdString()));
    PictureServer server(local);
    ASSERT_GT(server.large.size(), 2000);
    // The first limit, 2000, is one the large picture exceeds, as the line before makes certain,
    // while the picture of 4 by 4 pixels fits.
    s_.Pictures().SetLimits(2000, 1500);
    QSignalSpy hints(&s_, &TRichEditSurface::HintChanged);
    const QString html
        = QStringLiteral("<p>web <img src=\"%1\"> file <img src=\"%2\"> path <img src=\"%3\"> "
                         "ftp <img src=\"ftp://127.0.0.1/x.png\"> big <img src=\"%4\"> slow "
                         "<img src=\"%5\"> redirected <img src=\"%6\"></p>")
              .arg(server.Url("/pic.png"), QUrl::fromLocalFile(local).toString(), local,
                  server.Url("/big.png"), server.Url("/slow.png"), server.Url("/to-file.png"));
    const QString page = QString::fromStdString(dir_.file("page.html"));
    ASSERT_TRUE(testsupport::WriteFileBytes(page.toStdString(), html.toStdString()));
    ASSERT_TRUE(s_.OpenFile(page));
    // Pasted HTML the same way.
    QMimeData pasted;
    // The query makes this a different address from the page's picture, so the request of the
    // paste can be told from that of the opened file and cannot be answered by the picture already
    // there.
    pasted.setHtml(QStringLiteral("<img src=\"%1\">").arg(server.Url("/pic.png?pasted")));
    s_.RichViewEdit1->moveCursor(QTextCursor::End);
    s_.RichViewEdit1->insertFromMimeDataPublic(&pasted);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !s_.Pictures().Busy(); }, 20000));

    QStringList asked = server.asked;
    // Fetches may run in any order, so the list is sorted before it is compared. It must be
    // complete: five web addresses, each asked for once.
    asked.sort();
    EXPECT_EQ(asked,
        (QStringList { "/big.png", "/pic.png", "/pic.png?pasted", "/slow.png", "/to-file.png" }));
    // Asks the document for the picture under the name the page gave it, which is where a fetched
    // one ends up.
    const auto picture = [this](const QString& name) {
        return s_.RichViewEdit1->document()
            ->resource(QTextDocument::ImageResource, QUrl(name))
            .value<QImage>();
    };
    EXPECT_EQ(picture(server.Url("/pic.png")).size(), QSize(4, 4));
    EXPECT_EQ(picture(server.Url("/pic.png?pasted")).size(), QSize(4, 4));
    for (const QString& refused :
        { QUrl::fromLocalFile(local).toString(), local, QStringLiteral("ftp://127.0.0.1/x.png"),
            server.Url("/big.png"), server.Url("/slow.png"), server.Url("/to-file.png") }) {
        SCOPED_TRACE(refused.toStdString());
        const QImage shown = picture(refused);
        // A picture that was refused may be missing or be the mark for one that was not read.
        // Either is accepted; a real picture is not.
        EXPECT_TRUE(shown.isNull() || plat::IsUnreadPicture(shown));
    }
    ASSERT_FALSE(hints.isEmpty());
    // The first hint names the first address being fetched, and the last one is empty, so the
    // status line is clear when all is done.
    EXPECT_EQ(hints.front().front().toString(), "Downloading " + server.Url("/pic.png") + "...");
    EXPECT_TRUE(hints.back().front().toString().isEmpty());
    EXPECT_TRUE(s_.Hint().isEmpty());
    // The two fetched pictures are the document's.
    s_.RichViewEdit1->UpdateModel();
    // Seven pictures are named, six in the page and one pasted. Two of them become picture items
    // of the model; the refused ones add none.
    int pictures = 0;
    for (const auto& item : s_.RichViewEdit1->Model().RVData.Items) {
        pictures += item->StyleNo == snPicture ? 1 : 0;
    }
    EXPECT_EQ(pictures, 2);
}
// An opened file shows its spelling marks before anything is typed, a text file as a
// document does.
TEST_F(GuiRichEditSurface, AnOpenedFileShowsItsSpellingMarksAtOnce) {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    ASSERT_TRUE(s_.Speller().IsOpen()) << "hunspell-en-us";
    s_.RichViewEdit1->setCursorWidth(0);
    // Looks for any clearly red pixel in what the editor shows now. It is used both to wait for
    // the marks to come and, before each file, to wait for the old ones to go.
    const auto marksShown = [this] {
        const QImage image = s_.RichViewEdit1->viewport()->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 160 && c.green() < 100 && c.blue() < 100) {
                    return true;
                }
            }
        }
        return false;
    };
    Type(s_, "a mispeled word");
    const QString document = QString::fromStdString(dir_.file("words.rvf"));
    ASSERT_TRUE(s_.SaveFile(document));
    const QString text = QString::fromStdString(dir_.file("words.txt"));
    std::string lines = "a mispeled word\n";
    // Fills the text up to 100000 characters, with the misspelled word in the first line only. Its
    // mark is in view at once, while the rest of the text still has to be gone through.
    while (lines.size() < 100000) {
        lines += "ordinary words in a line of the text\n";
    }
    ASSERT_TRUE(testsupport::WriteFileBytes(text.toStdString(), lines));
    const QString line = QString::fromStdString(dir_.file("line.txt")); // one block
    ASSERT_TRUE(testsupport::WriteFileBytes(line.toStdString(), "a mispeled word"));
    for (const QString& path : { document, text, line }) {
        SCOPED_TRACE(path.toStdString());
        s_.NewDocument();
        // The marks of the text before have to be off the screen first, or they would be taken for
        // those of the file about to be opened.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !marksShown(); }, 20000));
        ASSERT_TRUE(s_.OpenFile(path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s_.LiveSpelling().Busy(); }, 20000));
        EXPECT_EQ(s_.LiveSpelling().MarkedWords(), QStringList { "mispeled" });
        // The word being marked and the mark being painted are two things: the list is right as
        // soon as the checker is done, the pixels only after the next paint.
        EXPECT_TRUE(QTest::qWaitFor(marksShown, 20000));
    }
}

TEST_F(GuiRichEditSurface, FilesOpenSaveAndRefuseWhatTheyCannotRead) {
    Type(s_, "kept");
    const QString saved = QString::fromStdString(dir_.file("a.rvf"));
    QString error;
    ASSERT_TRUE(s_.SaveFile(saved, &error)) << error.toStdString();
    // A file that cannot be written is reported, and the document stays what it was.
    Type(s_, "!");
    // The folder does not exist, so the write has to fail. The name and the modified flag must
    // stay, since the "!" typed after the first save is in no file yet.
    const QString nowhere = QString::fromStdString(dir_.file("missing/b.rvf"));
    EXPECT_FALSE(s_.SaveFile(nowhere, &error));
    EXPECT_EQ(error, "Cannot save the file " + nowhere + ".");
    EXPECT_EQ(s_.FileName(), saved);
    EXPECT_TRUE(s_.RichViewEdit1->document()->isModified());
    s_.NewDocument();
    // The document format whatever the extension.
    const QString renamed = QString::fromStdString(dir_.file("a.rtf"));
    // A document with a foreign extension: it is recognised by what it holds. The text is "kept"
    // without the "!", because the copy was made of the file saved first.
    QFile::copy(saved, renamed);
    ASSERT_TRUE(s_.OpenFile(renamed, &error)) << error.toStdString();
    EXPECT_EQ(s_.RichViewEdit1->toPlainText(), "kept");
    const QString junk = QString::fromStdString(dir_.file("junk.rvf"));
    ASSERT_TRUE(testsupport::WriteFileBytes(junk.toStdString(), "no document here"));
    // Opening a file that cannot be read leaves the open document in place, as the text checked
    // below shows, and the message names the file without its folder.
    EXPECT_FALSE(s_.OpenFile(junk, &error));
    EXPECT_EQ(error, "Error loading file.\njunk.rvf is not a RichView document: A header does not parse.");
    EXPECT_EQ(s_.RichViewEdit1->toPlainText(), "kept");
    const QString xml = QString::fromStdString(dir_.file("x.xml"));
    ASSERT_TRUE(s_.ExportFile(xml, "rvxml", &error)) << error.toStdString();
    s_.NewDocument();
    ASSERT_TRUE(s_.OpenFile(xml, &error)) << error.toStdString();
    EXPECT_EQ(s_.RichViewEdit1->toPlainText(), "kept");
    // Well-formed XML with another root element is refused too, so being XML is not enough to be
    // taken for a document.
    ASSERT_TRUE(testsupport::WriteFileBytes(xml.toStdString(), "<html/>"));
    EXPECT_FALSE(s_.OpenFile(xml, &error));
    const QString html = QString::fromStdString(dir_.file("page.html"));
    ASSERT_TRUE(testsupport::WriteFileBytes(html.toStdString(), "<p>from <b>html</b></p>"));
    ASSERT_TRUE(s_.OpenFile(html, &error));
    EXPECT_EQ(s_.RichViewEdit1->toPlainText(), "from html");
    const QString exported = QString::fromStdString(dir_.file("out.html"));
    ASSERT_TRUE(s_.ExportFile(exported, "html", &error));
    EXPECT_NE(testsupport::ReadFileBytes(exported.toStdString()).find("html"), std::string::npos);
}

// A save processes events while it reads the document and while its worker writes it: a key
// typed then reaches the document after the save, a drop is refused, so the file holds the
// document as the save began, and what the document shows unmodified is what the file holds.
TEST_F(GuiRichEditSurface, WhatArrivesWhileASaveWaitsChangesNothingSaved) {
    // Large enough for the save to take a while and to let events through, which the test needs
    // for its input to arrive in the middle.
    const QString lines
        = QStringLiteral("a line of words\n").repeated(20000) + QStringLiteral("the end");
    const QString path = QString::fromStdString(dir_.file("big.rvf"));
    const struct {
        const char* name;
        // What is sent to the editor during the save. The text beside it is how the document
        // begins afterwards: a drop changes nothing, while each key press puts one "z" at the
        // start.
        std::function<void(TRichEditSurface&)> arrive;
        QString shownAfter; // what the document starts with after the save
    } cases[] = {
        { "keys", [](TRichEditSurface& s) { QTest::keyClick(s.RichViewEdit1, Qt::Key_Z); },
            QStringLiteral("zzz") },
        { "drops",
            [](TRichEditSurface& s) {
                QMimeData data;
                data.setText(QStringLiteral("dropped"));
                QDragEnterEvent enter(
                    QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(s.RichViewEdit1->viewport(), &enter);
                QDropEvent drop(
                    QPointF(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(s.RichViewEdit1->viewport(), &drop);
            },
            QStringLiteral("a line") },
    };
    window_.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_.NewDocument();
        s_.RichViewEdit1->setPlainText(lines);
        s_.RichViewEdit1->moveCursor(QTextCursor::Start);
        const QString before = s_.RichViewEdit1->toPlainText();
        // At each turn of the events the save lets through, the input arrives again.
        int arrived = 0;
        QTimer during;
        // An interval of 0 fires at each turn of the event loop. Input is sent only while a wait
        // is active, so it falls within the save, and at most three times.
        during.setInterval(0);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (plat::ActiveWaits() > 0 && arrived < 3) {
                ++arrived;
                c.arrive(s_);
            }
        });
        during.start();
        QString error;
        ASSERT_TRUE(s_.SaveFile(path, &error)) << error.toStdString();
        during.stop();
        // Without this, a save that lets no events through would pass without having been put to
        // the test.
        ASSERT_GT(arrived, 0) << "the save let no events through";
        // The held keys are handed on a few at a time, the window painted between.
        QTest::qWaitFor(
            [&] { return s_.RichViewEdit1->toPlainText().startsWith(c.shownAfter.left(arrived)); },
            testsupport::kHangGuardMs);
        ShownFile saved(path);
        ASSERT_TRUE(saved.read);
        // Compared inside EXPECT_TRUE, so that a failure prints the first 20 characters and not
        // two texts of several hundred thousand.
        EXPECT_TRUE(saved.view.toPlainText() == before)
            << saved.view.toPlainText().left(20).toStdString();
        const QString shown = s_.RichViewEdit1->toPlainText();
        EXPECT_TRUE(shown.startsWith(c.shownAfter.left(arrived))) << shown.left(20).toStdString();
        // The document counts as modified exactly when it differs from the file: after the keys it
        // does, after the refused drop it does not.
        EXPECT_EQ(s_.RichViewEdit1->document()->isModified(), shown != saved.view.toPlainText());
    }
}

// What a person types while a large document or text file opens reaches it once it shows,
// in order, at the caret; a drop meanwhile is refused; a window that takes no keys tells of
// the open; and the window goes on all the while.
TEST_F(GuiRichEditSurface, KeysTypedWhileALargeFileOpensReachItAfterwards) {
    // 5 MB as the person tried, 2 MB under the sanitizers, as the other large-document tests.
    constexpr size_t kBytes = testsupport::kSanitizedBuild ? (2u << 20) : (5u << 20);
    TCustomRichView big;
    big.Style.TextStyles.Add();
    big.Style.ParaStyles.Add();
    // Each item is a paragraph of 79 letters, counted as 80 with its end. At 5 MB that makes 65536
    // paragraphs.
    for (size_t size = 0; size < kBytes; size += 80) {
        auto item = std::make_unique<TRVTextItemInfo>(0);
        item->ItemText = std::string(79, 'w');
        big.RVData.Items.push_back(std::move(item));
    }
    const std::string document = dir_.file("big.rvf");
    ASSERT_TRUE(big.WriteRvfFile(document));
    // Lines ended by CR LF, a character of two UTF-16 units in each.
    std::string text;
    // The number makes every line different, so a line that is lost or doubled changes the bytes
    // compared at the end.
    for (int i = 0; text.size() < kBytes; ++i) {
        text += "line " + std::to_string(i) + " of ordinary words \xf0\x9f\x98\x80\r\n";
    }
    const std::string textFile = dir_.file("big.txt");
    ASSERT_TRUE(testsupport::WriteFileBytes(textFile, text));

    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    const QString typed = QStringLiteral("LOADTYPEDWHILEITOPENED");
    for (const std::string& path : { document, textFile }) {
        SCOPED_TRACE(path);
        s_.NewDocument();
        qsizetype sent = 0;
        int whileRead = 0;
        // Stays at -1 when the progress window is never found, which the check further down
        // reports as a missing window.
        int progressDelay = -1;
        bool progressTakesFocus = true;
        QTimer during;
        during.setInterval(0);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (auto* p = s_.findChild<QProgressDialog*>(QStringLiteral("OpenProgress"))) {
                progressDelay = p->minimumDuration();
                // The window must both show without becoming active and refuse the focus. If one
                // of the two is missing, it counts as taking the keys away from the editor.
                progressTakesFocus = !p->testAttribute(Qt::WA_ShowWithoutActivating)
                    || !(p->windowFlags() & Qt::WindowDoesNotAcceptFocus);
            }
            // Half the word while the file is read, the rest while it shows.
            const bool reading = plat::ActiveWaits() > 0;
            // Sends one key at each turn, as long as the file is being read or shown. The word has
            // 22 letters: at most 11 go in during the reading, so that some are left for the time
            // when the text is being put into the view.
            if (sent >= typed.size() || !(reading || s_.RichViewEdit1->Loading())
                || (reading && sent >= typed.size() / 2)) {
                return;
            }
            whileRead += reading ? 1 : 0;
            QTest::keyClick(s_.RichViewEdit1, typed[sent++].toLatin1());
            // The drop comes once, between two keys, so it meets an editor that already holds
            // typed letters back. Nothing of it may be in the document later.
            if (sent == 2) {
                QMimeData data;
                data.setText(QStringLiteral("dropped"));
                QDragEnterEvent enter(
                    QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(s_.RichViewEdit1->viewport(), &enter);
                QDropEvent drop(
                    QPointF(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(s_.RichViewEdit1->viewport(), &drop);
            }
        });
        during.start();
        // Until the keys typed meanwhile are in: held, they went in all at once, and the
        // window showed nothing for as long as they took.
        testsupport::GuiThreadWatch watch;
        QString error;
        // OpenFile returns before the whole document is in the view. Loading tells when that is
        // over, and the timer goes on typing until then.
        ASSERT_TRUE(s_.OpenFile(QString::fromStdString(path), &error)) << error.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s_.RichViewEdit1->Loading(); }, 60000));
        during.stop();
        ASSERT_GT(sent, 0) << "the open let no events through";

        // Puts into the test report how many keys fell into the reading, a number that depends on
        // the speed of the machine and is therefore not checked.
        RecordProperty(
            path.ends_with("rvf") ? "rvf_keys_while_read" : "txt_keys_while_read", whileRead);
        // The keys come in order once it shows, at the caret at its start.
        const QString expected = typed.left(sent);
        // The letters held back may be handed on over several turns of the event loop, so the test
        // waits for them all. They must be in their order and stand before the old first line.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return s_.RichViewEdit1->document()->firstBlock().text().startsWith(expected); },
            testsupport::kHangGuardMs))
            << s_.RichViewEdit1->document()->firstBlock().text().left(20).toStdString();
        watch.Stop();
        // The longest time the window did not react, measured from before the opening until all
        // keys were in, has to stay below the common limit for a freeze.
        EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
        EXPECT_FALSE(s_.RichViewEdit1->document()->find(QStringLiteral("dropped")).hasSelection());
        EXPECT_TRUE(s_.RichViewEdit1->document()->isModified());
        // The progress window has to have been there, and its delay may be at most half a second,
        // so that a person learns soon what is going on.
        EXPECT_GE(progressDelay, 0) << "no progress window";
        EXPECT_LE(progressDelay, 500);
        EXPECT_FALSE(progressTakesFocus);
        EXPECT_EQ(s_.findChild<QProgressDialog*>(QStringLiteral("OpenProgress")), nullptr);
        // The file saved holds what was typed before what it held.
        const std::string saved = dir_.file(path.ends_with("rvf") ? "saved.rvf" : "saved.txt");
        ASSERT_TRUE(s_.SaveFile(QString::fromStdString(saved), &error)) << error.toStdString();
        const std::string before = testsupport::ReadFileBytes(path);
        // A text file has to come back byte for byte behind the typed letters, its CR LF line ends
        // and its characters beyond 16 bits included. For a document it is enough that its first
        // paragraph begins with what was typed.
        if (path == textFile) {
            EXPECT_TRUE(testsupport::ReadFileBytes(saved) == expected.toStdString() + before);
        } else {
            ShownFile reopened(QString::fromStdString(saved));
            ASSERT_TRUE(reopened.read);
            EXPECT_TRUE(reopened.view.document()->firstBlock().text().startsWith(expected));
        }
    }
}

// An exported page shows its pictures and an exported text holds no stand-ins for them.
TEST_F(GuiRichEditSurface, ExportKeepsPicturesBesideThePageAndLeavesThemOutOfText) {
    auto model = std::make_unique<TCustomRichView>();
    model->Style.TextStyles.Add();
    model->Style.ParaStyles.Add();
    // Adds a text item in style 0; the flag says whether it goes on in the paragraph before it or
    // starts a new one.
    const auto text = [&](const char* t, bool cont) {
        auto item = std::make_unique<TRVTextItemInfo>(0);
        item->ItemText = t;
        item->Set(ContinuesPara, cont);
        model->RVData.Items.push_back(std::move(item));
    };
    text("Hello ", false);
    const auto png = rvftest::EncodedPicture("TPNGObject", "png");
    const QImage shown = QImage::fromData(QByteArray::fromStdString(png->Data()));
    ASSERT_FALSE(shown.isNull());
    // Both items share one and the same picture. The export still writes a file for each of them,
    // numbered in the order of the page.
    for (int i = 0; i < 2; ++i) {
        auto picture = std::make_unique<TRVGraphicItemInfo>();
        picture->Image = png;
        picture->Set(ContinuesPara, true);
        model->RVData.Items.push_back(std::move(picture));
    }
    text(" world", true);
    s_.RichViewEdit1->ShowModel(std::move(model));
    s_.RichViewEdit1->FinishLoading();

    // A file of the user's with the name a picture would have.
    ASSERT_TRUE(testsupport::WriteFileBytes(dir_.file("mine_1.png"), "the user's own picture"));
    const struct {
        const char* format;
        const char* file;
        const char* written; // a part of what the file holds
        QStringList pictures; // the picture files beside it
    } cases[] = {
        { "html", "page.html", "<img src=\"page_1.png\"", { "page_1.png", "page_2.png" } },
        { "html", "mine.html", "<img src=\"mine_2.png\"", { "mine_2.png", "mine_3.png" } },
        { "plaintext", "page.txt", "Hello  world", {} },
    };
    // In the second case "mine_1.png" is taken, so numbering goes on with 2 and 3. In the text the
    // pictures leave nothing behind: "Hello " and " world" meet with two spaces between them.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.file);
        const QString path = QString::fromStdString(dir_.file(c.file));
        QString error;
        ASSERT_TRUE(s_.ExportFile(path, c.format, &error)) << error.toStdString();
        const QString written = QString::fromUtf8(QByteArray::fromStdString(testsupport::ReadFileBytes(path.toStdString())));
        EXPECT_TRUE(written.contains(QString::fromLatin1(c.written))) << written.toStdString();
        // Neither the character that holds a picture's place in the Qt document nor an address
        // beginning with "rvimg:" may get into an exported file.
        EXPECT_FALSE(written.contains(QChar::ObjectReplacementCharacter));
        EXPECT_FALSE(written.contains(QStringLiteral("rvimg:")));
        for (const QString& name : c.pictures) {
            const QImage beside(QString::fromStdString(dir_.file(name.toStdString())));
            ASSERT_FALSE(beside.isNull()) << name.toStdString();
            EXPECT_EQ(beside.size(), shown.size());
            EXPECT_TRUE(written.contains(QStringLiteral("src=\"%1\"").arg(name)));
        }
    }
    // The file that was there before has to keep its content; finding a free name must not go
    // through overwriting it.
    EXPECT_EQ(testsupport::ReadFileBytes(dir_.file("mine_1.png")), "the user's own picture");
}

// A page opened and saved again names the pictures it did not read as it named them, writes
// beside it only the picture it did not have there, once however often it is saved, and
// takes that copy away with the picture.
TEST_F(GuiRichEditSurface, ASavedPageWritesOnlyThePictureItLacks) {
    const QString folder = QString::fromStdString(dir_.file("site"));
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    const auto picture = [](QColor colour) {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    ASSERT_TRUE(picture(Qt::green).save(folder + "/sub/inner.png"));
    const std::string mine = dir_.file("mine.png");
    // Lies outside the page's folder. The page names it by a relative and by an absolute path, and
    // its bytes are kept to prove that saving does not write over it.
    ASSERT_TRUE(picture(Qt::red).save(QString::fromStdString(mine)));
    const std::string mineBytes = testsupport::ReadFileBytes(mine);
    const QString page = folder + "/page.html";
    const QStringList names { "../mine.png", QString::fromStdString(mine), "sub/inner.png" };
    ASSERT_TRUE(testsupport::WriteFileBytes(page.toStdString(),
        QStringLiteral("<p>up <img src=\"%1\"> absolute <img src=\"%2\"> beside <img src=\"%3\"></p>")
            .arg(names[0], names[1], names[2])
            .toStdString()));
    QString error;
    ASSERT_TRUE(s_.OpenFile(page, &error)) << error.toStdString();
    auto* pasted = new QMimeData;
    // The only picture that has no file of its own, so the only one the save has to write beside
    // the page.
    pasted->setImageData(picture(Qt::blue));
    s_.RichViewEdit1->moveCursor(QTextCursor::End);
    s_.RichViewEdit1->insertFromMimeDataPublic(pasted);
    delete pasted;
    // Lists the files directly in the folder, sorted by name. The picture in the folder "sub" is
    // not among them.
    const auto beside = [&folder] {
        return QDir(folder).entryList(QDir::Files, QDir::Name).join(u' ').toStdString();
    };
    // The second save must use "page_1.png" again instead of making a "page_2.png", and both times
    // the three names of the page stay written as they were.
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(s_.SaveFile(page, &error)) << error.toStdString();
        EXPECT_EQ(beside(), "page.html page_1.png");
        const QString written
            = QString::fromStdString(testsupport::ReadFileBytes(page.toStdString()));
        for (const QString& name : names + QStringList { "page_1.png" }) {
            EXPECT_TRUE(written.contains(QStringLiteral("src=\"%1\"").arg(name))) << name.toStdString();
        }
        EXPECT_EQ(testsupport::ReadFileBytes(mine), mineBytes);
    }
    HostWindow reopened(dir_);
    ASSERT_TRUE(reopened.surface->OpenFile(page, &error)) << error.toStdString();
    const QTextDocument* doc = reopened.surface->RichViewEdit1->document();
    // In a new window the picture can only come from the file, so this shows that the copy holds
    // the blue picture and that the page refers to it.
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl("page_1.png")).value<QImage>(),
        picture(Qt::blue));
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl("sub/inner.png")).value<QImage>(),
        picture(Qt::green));

    // The pasted picture deleted, its copy goes; the page's own picture stays.
    QTest::keyClick(s_.RichViewEdit1, Qt::Key_Backspace);
    ASSERT_TRUE(s_.SaveFile(page, &error)) << error.toStdString();
    EXPECT_EQ(beside(), "page.html");
    EXPECT_TRUE(QFile::exists(folder + "/sub/inner.png"));
}

// A page exported with its pictures opens with them again, read from beside it; a page
// never makes the editor read a file outside its folder.
TEST_F(GuiRichEditSurface, AnExportedPageOpensWithThePicturesBesideIt) {
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    auto* data = new QMimeData;
    data->setImageData(picture);
    s_.RichViewEdit1->insertFromMimeDataPublic(data);
    delete data;
    const QString folder = QString::fromStdString(dir_.file("site"));
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    QString error;
    ASSERT_TRUE(s_.ExportFile(folder + "/page.html", "html", &error)) << error.toStdString();
    ASSERT_TRUE(picture.save(folder + "/sub/inner.png"));
    ASSERT_TRUE(picture.save(QString::fromStdString(dir_.file("outside.png"))));
    // The link lies in the page's folder while its target does not. A check of the name alone
    // would let it through; the real place of the file has to count.
    ASSERT_TRUE(
        QFile::link(QString::fromStdString(dir_.file("outside.png")), folder + "/link.png"));
    // Goes through the pieces of each paragraph and returns the picture behind the first one with
    // an image format, or an empty picture when there is none.
    const auto shownPicture = [this]() -> QImage {
        for (QTextBlock b = s_.RichViewEdit1->document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isImageFormat()) {
                    return s_.RichViewEdit1->document()
                        ->resource(QTextDocument::ImageResource,
                            QUrl(it.fragment().charFormat().toImageFormat().name()))
                        .value<QImage>();
                }
            }
        }
        return {};
    };
    const struct {
        // The refused cases reach the same existing picture in different ways: a step up, a detour
        // through a folder inside, a link, and a file address. Each has to end as an unread
        // picture though the file is readable.
        const char* page; // empty: the exported page
        bool shown;
    } cases[] = {
        { "", true },
        { "<img src=\"sub/inner.png\">", true },
        { "<img src=\"../outside.png\">", false },
        { "<img src=\"sub/../../outside.png\">", false },
        { "<img src=\"link.png\">", false }, // a link out of the folder
        { "<img src=\"file:../outside.png\">", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        QString path = folder + "/page.html";
        if (c.page[0] != 0) {
            path = folder + "/other.html";
            ASSERT_TRUE(testsupport::WriteFileBytes(path.toStdString(), c.page));
        }
        s_.NewDocument();
        ASSERT_TRUE(s_.OpenFile(path, &error)) << error.toStdString();
        const QImage shown = shownPicture();
        EXPECT_EQ(!shown.isNull() && !plat::IsUnreadPicture(shown), c.shown);
        if (c.shown) {
            // Brought into the format the picture was made in, because images with equal pixels
            // but different formats do not compare as equal.
            EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), picture);
        }
    }
    // Saved in the document format, the picture is the document's own.
    s_.NewDocument();
    ASSERT_TRUE(s_.OpenFile(folder + "/page.html", &error));
    const QString rvf = QString::fromStdString(dir_.file("page.rvf"));
    ASSERT_TRUE(s_.SaveFile(rvf, &error, "rvf")) << error.toStdString();
    ShownFile preview(rvf);
    ASSERT_TRUE(preview.read);
    bool found = false;
    for (const auto& item : preview.view.Model().RVData.Items) {
        // An item that carries a picture shows that the document has taken it in, so the file no
        // longer depends on the one beside the page.
        found = found || dynamic_cast<const TRVGraphicItemInfo*>(item.get()) != nullptr;
    }
    EXPECT_TRUE(found);
}

TEST_F(GuiRichEditSurface, PrintPreviewOpensOffscreen) {
    Type(s_, "previewed");
    bool seen = false;
    QTimer closer;
    closer.setInterval(10);
    // Trigger blocks while the preview is open, so the timer has to find and close it. The flag
    // proves that a preview came up and that the test did not simply run past it.
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(w); preview && preview->isVisible()) {
                seen = true;
                preview->reject();
            }
        }
    });
    closer.start();
    s_.ActionList1.at("rvActionPrintPreview1")->trigger();
    EXPECT_TRUE(seen);
}

TEST_F(GuiRichEditSurface, ALargeDocumentOpensAndIsSpelledWithoutFreezing) {
    // About 4 MB of words, one in fifty misspelt: thousands of screens. Larger, the editor's
    // text store grows by copying what it holds in one step, whose fresh memory alone can
    // cost a loaded machine 200 ms; 2 MB under the sanitizers, as the other large-document
    // tests there.
    constexpr size_t kDocumentBytes = testsupport::kSanitizedBuild ? (2u << 20) : (4u << 20);
    TCustomRichView big;
    big.Style.TextStyles.Add();
    big.Style.ParaStyles.Add();
    std::string paragraph;
    // Word 7 comes after seven times "ordinary words ", 15 characters each, so it begins at 105 in
    // each paragraph and is 8 letters long. Those are the two numbers expected of a late paragraph
    // below.
    for (int w = 0; w < 20; ++w) {
        paragraph += w == 7 ? "mispeled " : "ordinary words ";
    }
    for (size_t size = 0; size < kDocumentBytes; size += paragraph.size()) {
        auto item = std::make_unique<TRVTextItemInfo>(0);
        item->ItemText = paragraph;
        big.RVData.Items.push_back(std::move(item));
    }
    const std::string path = dir_.file("big.rvf");
    ASSERT_TRUE(big.WriteRvfFile(path));

    // Set up before the file is opened, so that the signal cannot be missed however quickly the
    // loading is done.
    QSignalSpy loaded(s_.RichViewEdit1, &TRichView::Loaded);
    testsupport::GuiThreadWatch watch;
    QString error;
    ASSERT_TRUE(s_.OpenFile(QString::fromStdString(path), &error)) << error.toStdString();
    EXPECT_TRUE(s_.RichViewEdit1->isReadOnly()); // editing starts when it is whole
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_FALSE(s_.RichViewEdit1->isReadOnly());
    // Live spelling runs on in slices, with the text wrapped at the page's width: marking
    // lays nothing out again, so the whole document is marked while the window goes on.
    ASSERT_EQ(s_.RichViewEdit1->lineWrapMode(), QTextEdit::FixedPixelWidth);
    QElapsedTimer marking;
    marking.start();
    // Lets events run until the checker has gone through the document; the watch goes on meanwhile
    // and catches a slice that takes too long.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s_.LiveSpelling().Busy(); }, 60000));
    const qint64 markedMs = marking.elapsed();
    watch.Stop();
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
    const QStringList marked = s_.LiveSpelling().MarkedWords();
    // Each paragraph holds the misspelled word once, so there are as many marks as items, and each
    // of them is that same word.
    EXPECT_EQ(marked.size(), static_cast<qsizetype>(big.RVData.Items.size()));
    EXPECT_EQ(marked.count(QStringLiteral("mispeled")), marked.size());
    // Block 5000 exists under the sanitizers too: 2 MB in paragraphs of 294 characters make over
    // 7000. It lies far below the first screen, so marks found there show that not only the
    // visible part was done.
    const QTextBlock later = s_.RichViewEdit1->document()->findBlockByNumber(5000);
    EXPECT_EQ(plat::TLiveSpelling::Marks(later), (QList<plat::TLiveSpelling::TMark> { { 105, 8 } }));
    RecordProperty("marked_after_loaded_ms", static_cast<int>(markedMs));
}

// A right click on a marked word offers the checker's suggestions and "Add" above the
// editing menu; either does what it says.
TEST_F(GuiRichEditSurface, TheContextMenuOfAMarkedWordOffersSuggestionsAndAdd) {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // Choosing a suggestion changes the text; adding leaves it as it is and makes the word known.
    // Either way no mark may be left.
    const struct {
        const char* item;
        const char* text;
        bool markedAfter;
    } cases[] = {
        { "sentence", "a sentence here", false },
        { "&Add", "a sentense here", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        s_.NewDocument();
        s_.Speller().Open(plat::DictionaryFolders({}, {})); // forget what an earlier case added
        Type(s_, "a sentense here");
        s_.LiveSpelling().Finish();
        ASSERT_EQ(s_.LiveSpelling().MarkedWords(), QStringList { "sentense" });
        QTextCursor word(s_.RichViewEdit1->document());
        // Position 4 lies within the word, which begins at 2.
        word.setPosition(4);
        const QPoint at = s_.RichViewEdit1->cursorRect(word).center();
        QContextMenuEvent right(QContextMenuEvent::Mouse, at, s_.RichViewEdit1->viewport()->mapToGlobal(at));
        QApplication::sendEvent(s_.RichViewEdit1->viewport(), &right);
        // The menu opens without blocking, so it can be fetched as the active popup once the event
        // has been sent.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            texts.append(a->text());
            if (a->text() == QLatin1String(c.item)) {
                chosen = a;
            }
        }
        // The copy action's text being among the entries shows that the editing menu follows the
        // suggestions and is not replaced by them.
        EXPECT_TRUE(texts.contains(s_.ActionList1.at("rvActionCopy1")->text())) << texts.join(",").toStdString();
        ASSERT_NE(chosen, nullptr) << texts.join(",").toStdString();
        // Hidden before the choice is run, so that no popup stays active and the next case finds
        // its own menu.
        menu->hide();
        chosen->trigger();
        EXPECT_EQ(s_.RichViewEdit1->toPlainText(), c.text);
        s_.LiveSpelling().Finish();
        EXPECT_EQ(s_.LiveSpelling().MarkedWords().isEmpty(), !c.markedAfter);
    }
    // An unmarked word gets the editing menu as it is.
    QTextCursor plain(s_.RichViewEdit1->document());
    plain.setPosition(1);
    const QPoint at = s_.RichViewEdit1->cursorRect(plain).center();
    QContextMenuEvent right(QContextMenuEvent::Mouse, at, s_.RichViewEdit1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(s_.RichViewEdit1->viewport(), &right);
    // Without a mark the menu is the surface's own object, not a copy with entries added.
    EXPECT_EQ(QApplication::activePopupWidget(), s_.RVAPopupMenu1);
    s_.RVAPopupMenu1->hide();
}

// A link made with Insert > Hypertext Link ends where it was made: what is typed after it,
// on the same line or lines later, is plain text.
TEST_F(GuiRichEditSurface, TextTypedAfterAnInsertedLinkIsNoPartOfIt) {
    const struct {
        bool selected; // the link is made of selected text, else of its target
        const char* after;
    } cases[] = { { false, " and" }, { false, "\n\nlater" }, { true, " and" }, { true, "\n\nlater" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.selected ? "selected" : "target") + c.after);
        s_.NewDocument();
        Type(s_, "see ");
        if (c.selected) {
            Type(s_, "here");
            // Selects the word typed last by going one word back with the anchor kept, so the link
            // is put on text that is already there.
            QTextCursor word = s_.RichViewEdit1->textCursor();
            word.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
            s_.RichViewEdit1->setTextCursor(word);
        }
        QTimer filler;
        filler.setInterval(10);
        // The question for the target blocks inside trigger. The timer finds the visible input
        // box, fills in the address and accepts it, after which the link is made.
        QObject::connect(&filler, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QInputDialog*>(w); box && box->isVisible()) {
                    box->setTextValue(QStringLiteral("http://a.example/"));
                    box->accept();
                }
            }
        });
        filler.start();
        s_.ActionList1.at("rvActionInsertHyperlink1")->trigger();
        filler.stop();
        Type(s_, QString::fromLatin1(c.after));
        const QTextDocument* doc = s_.RichViewEdit1->document();
        const QString all = doc->toPlainText();
        // A link made without a selection shows its target as its text, so it is looked for by
        // "http"; otherwise the selected word is.
        const int link = static_cast<int>(all.indexOf(c.selected ? u"here" : u"http"));
        ASSERT_GE(link, 0);
        QTextCursor at(const_cast<QTextDocument*>(doc));
        // A cursor tells the format of the character before it, so one step into the link reads
        // its first character.
        at.setPosition(link + 1);
        EXPECT_EQ(at.charFormat().anchorHref(), "http://a.example/");
        // The end of the document lies in what was typed after the link. It may not be an anchor,
        // have no target and no underline, as any one of these left over would still look or act
        // like a link.
        at.movePosition(QTextCursor::End);
        EXPECT_FALSE(at.charFormat().isAnchor());
        EXPECT_TRUE(at.charFormat().anchorHref().isEmpty());
        EXPECT_FALSE(at.charFormat().fontUnderline());
    }
}

// A large plain-text paste goes in slices between events, whole, where the cursor was,
// as one undo step; the window stays read-only until it is in.
TEST_F(GuiRichEditSurface, ALargePasteGoesInWholeInSlicesAsOneUndoStep) {
    Type(s_, "before after");
    QTextCursor at = s_.RichViewEdit1->textCursor();
    at.setPosition(7);
    s_.RichViewEdit1->setTextCursor(at);
    QString text;
    // More than six slices long, so the paste cannot be done in one step; the numbered lines would
    // show a slice that is lost or put in the wrong order.
    for (int i = 0; text.size() < 6 * TRichView::kPasteSliceChars; ++i) {
        text += QStringLiteral("line %1 of ordinary words\n").arg(i);
    }
    QMimeData data;
    data.setText(text);
    testsupport::GuiThreadWatch watch;
    s_.RichViewEdit1->insertFromMimeDataPublic(&data);
    // The call returns while the paste is still going on, and until it is done nobody may edit the
    // text in between.
    EXPECT_TRUE(s_.RichViewEdit1->Pasting());
    EXPECT_TRUE(s_.RichViewEdit1->isReadOnly());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s_.RichViewEdit1->Pasting(); }, 60000));
    watch.Stop();
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
    EXPECT_FALSE(s_.RichViewEdit1->isReadOnly());
    QString lines = text;
    // The raw text has a paragraph separator where the pasted text has a line end, so the expected
    // text is changed accordingly. Both are one character, which keeps the position 7 plus the
    // length right.
    lines.replace(u'\n', QChar::ParagraphSeparator);
    EXPECT_TRUE(s_.RichViewEdit1->document()->toRawText().startsWith(QStringLiteral("before ") + lines + "after"));
    EXPECT_EQ(s_.RichViewEdit1->textCursor().position(), 7 + text.size());
    // One undo takes out all slices together and leaves the text that was typed before.
    s_.RichViewEdit1->undo();
    EXPECT_EQ(s_.RichViewEdit1->toPlainText(), "before after");
}

TEST_F(GuiRichEditSurface, AutoCorrectionFromSpellCfgAtADelimiter) {
    const std::string cfg = dir_.file("user-dict/Spell.cfg");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir_.file("user-dict"))));
    // Each line of the file is a word, a tab and what replaces it. It is written before the window
    // is made, which reads it, and this is why the test uses a window of its own.
    ASSERT_TRUE(testsupport::WriteFileBytes(cfg, "teh\tthe\n"));
    HostWindow window(dir_);
    // Two delimiters are tried: the space after the first "teh" and the full stop after the
    // second.
    Type(*window.surface, "teh cat, teh.");
    EXPECT_EQ(window.surface->RichViewEdit1->toPlainText(), "the cat, the.");
    // A correction learned in the dialog goes to the same file.
    window.surface->Speller().AddAutoCorrection("recieve", "receive");
    EXPECT_NE(testsupport::ReadFileBytes(cfg).find("recieve\treceive\n"), std::string::npos);
}

TEST_F(GuiRichEditSurface, ColourDropDownsKeepTheirButtonPressedWhileOpen) {
    window_.show();
    // The entry with index 9 is the colour of the button named "swatch9", which is clicked below.
    const QColor red = plat::TColorDropDown::Palette().at(9);
    // Says for each action whether a toolbar button belongs to it and where the chosen colour has
    // to arrive: at the characters, behind them, behind the paragraph or behind the whole
    // document.
    const struct {
        const char* action;
        bool anchored;
        std::function<QColor()> applied;
    } cases[] = {
        { "rvActionFontColor1", true, [this] { return s_.RichViewEdit1->textCursor().charFormat().foreground().color(); } },
        { "rvActionFontBackColor1", true, [this] { return s_.RichViewEdit1->textCursor().charFormat().background().color(); } },
        { "rvActionParaColor1", true, [this] { return s_.RichViewEdit1->textCursor().blockFormat().background().color(); } },
        { "rvActionColor1", false,
            [this] { return s_.RichViewEdit1->document()->rootFrame()->frameFormat().background().color(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        s_.NewDocument();
        Type(s_, "word");
        s_.RichViewEdit1->selectAll();
        QAction* action = s_.ActionList1.at(c.action);
        // Gives null when the action has no button on the formatting toolbar, so the checks of the
        // button are left out for that case.
        auto* button = qobject_cast<QAbstractButton*>(s_.tbFormatting->widgetForAction(action));
        EXPECT_EQ(button != nullptr, c.anchored);
        plat::TColorDropDown* drop = s_.ColorDropDown(c.action);
        ASSERT_NE(drop, nullptr);

        action->trigger();
        ASSERT_TRUE(drop->isVisible());
        if (button) {
            EXPECT_TRUE(button->isDown());
            // Under its button (the window frame may shift it by a few pixels).
            EXPECT_LE((drop->pos() - button->mapToGlobal(QPoint(0, button->height()))).manhattanLength(), 8);
        }
        QTest::mouseClick(drop->findChild<QAbstractButton*>("swatch9"), Qt::LeftButton);
        EXPECT_FALSE(drop->isVisible());
        if (button) {
            EXPECT_FALSE(button->isDown());
        }
        EXPECT_EQ(c.applied(), red);
    }
    // Closed without a choice: the button comes up and nothing changes.
    QAction* action = s_.ActionList1.at("rvActionFontColor1");
    auto* button = qobject_cast<QAbstractButton*>(s_.tbFormatting->widgetForAction(action));
    const QTextCharFormat before = s_.RichViewEdit1->textCursor().charFormat();
    action->trigger();
    // Closing by hide is a cancel: the button has to come up here as well, although no colour was
    // chosen that could have released it.
    s_.ColorDropDown("rvActionFontColor1")->hide();
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(s_.RichViewEdit1->textCursor().charFormat().foreground(), before.foreground());
}

TEST(TableSizeGrid, CellsUnderAPoint) {
    using plat::TTableSizeGrid;
    // A cell's number is the coordinate divided by the cell size, plus one: 3 * k + 2 lies in the
    // fourth column and 2 * k + 2 in the third row, while k - 1 is still in the first.
    constexpr int k = TTableSizeGrid::kCell;
    const struct {
        QPoint at;
        QSize cells; // columns x rows
    } cases[] = {
        { { 0, 0 }, { 1, 1 } },
        { { k - 1, k - 1 }, { 1, 1 } },
        { { k, 0 }, { 2, 1 } },
        { { 3 * k + 2, 2 * k + 2 }, { 4, 3 } },
        { { 5 * k - 1, 5 * k - 1 }, { 5, 5 } },
        { { 5 * k, 0 }, {} }, // right of the cells
        { { 0, 5 * k + 3 }, {} }, // the caption
        { { -1, 4 }, {} },
    };
    // The second argument is the number of cells shown, 5 by 5. A point beyond them or left of
    // them gives an empty size, which means that no table is chosen.
    for (const auto& c : cases) {
        EXPECT_EQ(TTableSizeGrid::CellsAt(c.at, { 5, 5 }), c.cells) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(GuiRichEditSurface, TheInsertTableGridPicksRowsAndColumns) {
    window_.show();
    auto* button = qobject_cast<QToolButton*>(s_.tbMain->widgetForAction(s_.ActionList1.at("rvActionInsertTable1")));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(button->menu(), s_.pmFakeDropDown);
    auto* grid = s_.pmFakeDropDown->findChild<plat::TTableSizeGrid*>();
    ASSERT_NE(grid, nullptr);
    constexpr int k = plat::TTableSizeGrid::kCell;

    // Off the cells: nothing inserted, the grid closes.
    s_.pmFakeDropDownPopup();
    ASSERT_TRUE(s_.pmFakeDropDown->isVisible());
    // The click goes to the caption line under the cells, so it closes the grid without choosing
    // anything.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(2, grid->height() - 3));
    EXPECT_FALSE(s_.pmFakeDropDown->isVisible());
    EXPECT_EQ(s_.RichViewEdit1->textCursor().currentTable(), nullptr);

    s_.ActionList1.at("rvActionInsertTable1")->trigger();
    ASSERT_TRUE(s_.pmFakeDropDown->isVisible());
    EXPECT_EQ(grid->Shown(), QSize(5, 5));
    // Reaching the last column shows one more.
    QTest::mouseMove(grid, QPoint(4 * k + 2, k + 2));
    // 4 * k + 2 lies in the fifth and last column shown and k + 2 in the second row. The grid then
    // grows to 6 columns, so that a wider table can be reached.
    EXPECT_EQ(grid->Chosen(), QSize(5, 2));
    EXPECT_EQ(grid->Shown(), QSize(6, 5));
    QTest::mouseMove(grid, QPoint(3 * k + 2, 2 * k + 2));
    EXPECT_EQ(grid->Chosen(), QSize(4, 3));
    // Four columns across and three rows down. Sizes are given as columns by rows while the table
    // is asked for its rows first, so a mix-up of the two would be noticed.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(3 * k + 2, 2 * k + 2));
    EXPECT_FALSE(s_.pmFakeDropDown->isVisible());
    QTextTable* table = s_.RichViewEdit1->textCursor().currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 4);

    // Opened again, it starts small and empty.
    s_.pmFakeDropDownPopup();
    // Neither the size it has grown to nor the last choice may remain from the time before.
    EXPECT_EQ(grid->Shown(), QSize(5, 5));
    EXPECT_TRUE(grid->Chosen().isEmpty());
    s_.pmFakeDropDown->close();
}

TEST_F(GuiRichEditSurface, TheInsertTableGridTakesTheKeys) {
    window_.show();
    auto* grid = s_.pmFakeDropDown->findChild<plat::TTableSizeGrid*>();
    ASSERT_NE(grid, nullptr);
    // From the empty grid the first arrow chooses the first cell, so three times Right gives 3
    // columns and Down the second row. Left and Up stop at the first cell and never go back to
    // nothing.
    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
        QSize table; // columns x rows; empty: nothing inserted
    } cases[] = {
        { "arrows then Enter", { Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return }, { 3, 2 } },
        { "back past the first cell, then Space", { Qt::Key_Down, Qt::Key_Left, Qt::Key_Up, Qt::Key_Up, Qt::Key_Space }, { 1, 1 } },
        { "Escape", { Qt::Key_Right, Qt::Key_Escape }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the table of the case before, so that the table found at the cursor
        // afterwards is the new one, or none after Escape.
        s_.RichViewEdit1->clear();
        s_.ActionList1.at("rvActionInsertTable1")->trigger();
        ASSERT_TRUE(s_.pmFakeDropDown->isVisible());
        // The keys go where the open drop-down sends them.
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        for (const Qt::Key key : c.keys) {
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        EXPECT_FALSE(s_.pmFakeDropDown->isVisible());
        QTextTable* table = s_.RichViewEdit1->textCursor().currentTable();
        if (c.table.isEmpty()) {
            EXPECT_EQ(table, nullptr);
            continue;
        }
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->columns(), c.table.width());
        EXPECT_EQ(table->rows(), c.table.height());
    }
}

TEST_F(GuiRichEditSurface, DraggingOnTheRulerChangesTheSelectedParagraphs) {
    window_.resize(800, 600);
    window_.show();
    Type(s_, "one\ntwo\nthree");
    // The first two paragraphs.
    QTextCursor c(s_.RichViewEdit1->document());
    // The selection runs from the start of the first paragraph to the start of the second and so
    // touches two paragraphs; the third is left out and has to stay as it is.
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    s_.RichViewEdit1->setTextCursor(c);
    plat::TRuler& ruler = *s_.RVRuler1;
    const int bottom = ruler.height() - 5;
    // Moves by way of the middle point, as a real drag passes through places in between, and
    // releases where the last move ended.
    const auto drag = [&](QPointF from, QPointF to) {
        QTest::mousePress(&ruler, Qt::LeftButton, {}, from.toPoint());
        QTest::mouseMove(&ruler, ((from + to) / 2).toPoint());
        QTest::mouseMove(&ruler, to.toPoint());
        QTest::mouseRelease(&ruler, Qt::LeftButton, {}, to.toPoint());
    };
    const auto blockAt = [this](int n) { return s_.RichViewEdit1->document()->findBlockByNumber(n).blockFormat(); };

    // The left indent moves the whole paragraph.
    ASSERT_EQ(ruler.MarkerAt(QPointF(ruler.LeftX(), bottom)), plat::TRuler::Marker::Left);
    drag({ ruler.LeftX(), qreal(bottom) }, { ruler.LeftX() + 40, qreal(bottom) });
    for (int n : { 0, 1 }) {
        EXPECT_EQ(blockAt(n).leftMargin(), 40) << n;
        EXPECT_EQ(blockAt(n).textIndent(), 0) << n;
    }
    EXPECT_EQ(blockAt(2).leftMargin(), 0);
    // The first-line indent on the top edge, relative to the left indent.
    drag({ ruler.FirstX(), 3 }, { ruler.FirstX() + 60, 3 });
    EXPECT_EQ(blockAt(0).textIndent(), 60);
    EXPECT_EQ(blockAt(0).leftMargin(), 40);
    // The first line began at 40 + 60 = 100, and 150 further left would be -50. It is held at the
    // page's edge, 0, and so at -40 relative to the left indent.
    drag({ ruler.FirstX(), 3 }, { ruler.FirstX() - 150, 3 });
    EXPECT_EQ(blockAt(1).textIndent(), -40); // a hanging indent, down to the page's edge
    EXPECT_EQ(blockAt(1).leftMargin(), 40);
    // The right indent, from the right end.
    drag({ ruler.RightX(), qreal(bottom) }, { ruler.RightX() - 50, qreal(bottom) });
    EXPECT_EQ(blockAt(1).rightMargin(), 50);

    // A click on the bottom edge sets a tab stop; dragging it moves it; off the ruler it goes.
    const qreal page = ruler.LeftX() - ruler.LeftIndent();
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(int(page + 100), bottom));
    ASSERT_EQ(blockAt(1).tabPositions().size(), 1);
    EXPECT_EQ(blockAt(1).tabPositions().front().position, 100);
    drag({ page + 100, qreal(bottom) }, { page + 150, qreal(bottom) });
    ASSERT_EQ(blockAt(0).tabPositions().size(), 1);
    EXPECT_EQ(blockAt(0).tabPositions().front().position, 150);
    EXPECT_EQ(ruler.TabStops(), QList<qreal>{ 150 });
    // Released 40 pixels below the ruler, the tab stop is removed from both selected paragraphs.
    drag({ page + 150, qreal(bottom) }, { page + 150, qreal(ruler.height() + 40) });
    EXPECT_TRUE(blockAt(0).tabPositions().isEmpty());
    EXPECT_TRUE(blockAt(2).tabPositions().isEmpty());

    // A drag is one undo step: undoing the tab's removal brings it back where it was.
    s_.RichViewEdit1->undo();
    ASSERT_EQ(blockAt(0).tabPositions().size(), 1);
    EXPECT_EQ(blockAt(0).tabPositions().front().position, 150);
    // The ruler shows the paragraph of the cursor as undo left it.
    // As vectors: comparing two empty lists hands memcmp null pointers.
    std::vector<qreal> shown;
    for (const QTextOption::Tab& tab : s_.RichViewEdit1->textCursor().blockFormat().tabPositions()) {
        shown.push_back(tab.position);
    }
    const QList<qreal> stops = ruler.TabStops();
    // After undo the ruler must agree with the paragraph at the cursor, wherever undo has put it;
    // therefore the expected stops are read from there and not written down as 150.
    EXPECT_EQ(std::vector<qreal>(stops.begin(), stops.end()), shown);
    EXPECT_EQ(ruler.LeftIndent(), s_.RichViewEdit1->textCursor().blockFormat().leftMargin());

    // Indents reach the document model.
    s_.RichViewEdit1->UpdateModel();
    const TCustomRichView& m = s_.RichViewEdit1->Model();
    // Only the sign is checked, as the model keeps the indent in its own unit.
    EXPECT_GT(m.Style.ParaStyles[m.RVData.Item(0).ParaNo].LeftIndent, 0);
}

TEST_F(GuiRichEditSurface, ALinkTurnsRedWhileTheMouseIsOverIt) {
    window_.resize(800, 600);
    window_.show();
    Type(s_, "go http://example.com/x now");
    TRichViewEdit& e = *s_.RichViewEdit1;
    const QString text = e.document()->toPlainText();
    const int start = static_cast<int>(text.indexOf("http"));
    const int end = start + static_cast<int>(QString("http://example.com/x").size());
    // Turns a text position into a point 3 pixels to its right, which lies on the character that
    // follows and not on the border between two.
    const auto pointAt = [&e](int position) {
        QTextCursor c(e.document());
        c.setPosition(position);
        return e.cursorRect(c).center() + QPoint(3, 0);
    };
    QSignalSpy hovers(&e, &TRichView::LinkHover);

    // The link was made by the space typed after the address. Five characters into it, the hover
    // must cover the whole address, not just the letters under the mouse.
    QTest::mouseMove(e.viewport(), pointAt(start + 5));
    ASSERT_EQ(e.extraSelections().size(), 1);
    // The red colour is an extra selection, something Qt paints over the text without storing it
    // in the document.
    const QTextEdit::ExtraSelection hover = e.extraSelections().front();
    EXPECT_EQ(hover.cursor.selectionStart(), start);
    EXPECT_EQ(hover.cursor.selectionEnd(), end);
    EXPECT_EQ(hover.format.foreground().color(), QColor(Qt::red));
    ASSERT_FALSE(hovers.isEmpty());
    EXPECT_EQ(hovers.back().front().toString(), "http://example.com/x");
    // Only the look: the document keeps its colours and is not modified by hovering.
    QTextCursor inLink(e.document());
    inLink.setPosition(start + 5);
    EXPECT_NE(inLink.charFormat().foreground().color(), QColor(Qt::red));

    // The last letter is part of "now", outside the link, so the red colour goes and the signal
    // comes once more with an empty target.
    QTest::mouseMove(e.viewport(), pointAt(static_cast<int>(text.size()) - 1));
    EXPECT_TRUE(e.extraSelections().isEmpty());
    EXPECT_TRUE(hovers.back().front().toString().isEmpty());
}

TEST_F(GuiRichEditSurface, TheSpellDialogGoesThroughTheMisspelledWords) {
    ASSERT_TRUE(s_.Speller().IsOpen()) << "hunspell-en-us";
    window_.show();
    // Holds one case for each button in the order the dialog meets them: a word to change, one to
    // ignore once and then everywhere, one to learn and one to correct automatically.
    Type(s_, "Thiss sentense is sentense, Quovish teh end.");
    s_.ActionList1.at("rvActionSpell1")->trigger();
    plat::TSpellDialog* dialog = s_.SpellDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    const auto click = [dialog](const char* name) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(name), Qt::LeftButton);
    };
    const auto selected = [this] { return s_.RichViewEdit1->textCursor().selectedText(); };

    // A suggestion picked from the list is what Change puts in.
    EXPECT_EQ(dialog->Word(), "Thiss");
    EXPECT_EQ(selected(), "Thiss");
    const auto picks = dialog->Suggestions()->findItems("This", Qt::MatchExactly);
    ASSERT_FALSE(picks.isEmpty());
    // Choosing an entry copies it into the field, and the button takes the field's text. So a word
    // typed there by hand goes the same way.
    dialog->Suggestions()->setCurrentItem(picks.front());
    EXPECT_EQ(dialog->ChangeTo()->text(), "This");
    click("btnChange");

    // Ignore passes this one only; Ignore All the rest, and their marks go.
    EXPECT_EQ(dialog->Word(), "sentense");
    // Both places hold the same word, so only the position of the selection shows that the dialog
    // has moved on to the second one.
    const int first = s_.RichViewEdit1->textCursor().selectionStart();
    click("btnIgnore");
    EXPECT_EQ(dialog->Word(), "sentense");
    EXPECT_GT(s_.RichViewEdit1->textCursor().selectionStart(), first);
    click("btnIgnoreAll");
    // The marks are brought up to date before looking. The one that was ignored a single time has
    // to go as well, since the word is now ignored throughout.
    s_.LiveSpelling().Finish();
    EXPECT_FALSE(s_.LiveSpelling().MarkedWords().contains("sentense"));

    // Add learns the word for good.
    EXPECT_EQ(dialog->Word(), "Quovish");
    click("btnAdd");
    EXPECT_EQ(testsupport::ReadFileBytes(dir_.file("user-dict/alice_sp.adl")), "Quovish\n");

    // The interface language follows the surface's.
    const QString english = dialog->findChild<QPushButton*>("btnIgnoreAll")->text();
    s_.ApplyLanguage("Deutsch");
    EXPECT_NE(dialog->findChild<QPushButton*>("btnIgnoreAll")->text(), english);
    s_.ApplyLanguage("English (US)");
    EXPECT_EQ(dialog->findChild<QPushButton*>("btnIgnoreAll")->text(), english);

    // Auto-correct changes the word and remembers the correction for typing.
    EXPECT_EQ(dialog->Word(), "teh");
    // This word is corrected through the field, and the pair is kept for typing later on. It was
    // the last misspelled word, so the dialog then shows none and its change button is off.
    dialog->ChangeTo()->setText("the");
    click("btnAutoCorrect");
    EXPECT_EQ(s_.Speller().AutoCorrection("teh"), "the");
    EXPECT_TRUE(dialog->Word().isEmpty());
    EXPECT_FALSE(dialog->findChild<QPushButton*>("btnChange")->isEnabled());
    // Both ignored words and the learned one stand as they were typed; only the two corrected ones
    // are different.
    EXPECT_EQ(s_.RichViewEdit1->document()->toPlainText(), "This sentense is sentense, Quovish the end.");
    click("btnClose");
    EXPECT_FALSE(dialog->isVisible());
}

TEST(SpellDialog, NextMisspellingStartsWhereAsked) {
    plat::TSpellChecker checker;
    ASSERT_TRUE(checker.Open(plat::DictionaryFolders({}, {}))) << "hunspell-en-us";
    QTextDocument doc;
    doc.setPlainText("good wrod\nfine\nagian done");
    const struct {
        int from;
        QString word; // empty: none left
    } cases[] = { { 0, "wrod" }, { 5, "wrod" }, { 6, "agian" }, { 15, "agian" }, { 16, "" } };
    // "wrod" begins at 5 and "agian" at 15. A word is found only if it begins at or after the
    // start given: from 5 it is "wrod", from 6 already "agian", and from 16 there is none left.
    for (const auto& c : cases) {
        const QTextCursor found = plat::NextMisspelling(&doc, checker, c.from);
        EXPECT_EQ(found.isNull() ? QString() : found.selectedText(), c.word) << c.from;
    }
}

TEST_F(GuiRichEditSurface, TheLanguageButtonAppliesTheChosenLanguage) {
    window_.show();
    // Opens the dialog with the button, checks that it starts with the language in use, picks
    // another and either accepts or cancels. The language has to be in the list, since the first
    // match is used without a check.
    const auto choose = [this](const QString& language, bool ok) {
        QTest::mouseClick(s_.btnLanguage, Qt::LeftButton);
        auto* dialog = s_.findChild<plat::TLanguageDialog*>("LanguageDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Chosen(), s_.Language());
        dialog->List()->setCurrentItem(dialog->List()->findItems(language, Qt::MatchExactly).front());
        if (ok) {
            dialog->accept();
        } else {
            dialog->reject();
        }
        // Runs deletions that were put off, so that the dialog just closed is gone and the next
        // search by name finds the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const QString file = s_.mnuFile->title();
    // Cancelling with another language picked must change neither the language nor a menu title.
    choose("Deutsch", false);
    EXPECT_EQ(s_.Language(), "English (US)");
    EXPECT_EQ(s_.mnuFile->title(), file);
    choose("Deutsch", true);
    EXPECT_EQ(s_.Language(), "Deutsch");
    EXPECT_NE(s_.mnuFile->title(), file);
    choose("English (US)", true);
    EXPECT_EQ(s_.mnuFile->title(), file);
}

TEST_F(GuiRichEditSurface, CopyAndPasteBetweenTwoSurfacesKeepStylesTagsAndPictures) {
    // The source: a named heading style, a link with its target and a picture.
    auto model = std::make_unique<TCustomRichView>();
    // Starts from the window's own sheet, so that style 0 exists and the ordinary text can use it.
    model->Style = s_.RichViewEdit1->Model().Style;
    TFontInfo& heading = model->Style.TextStyles.Add();
    heading.StyleName = "Heading";
    heading.FontName = "Tahoma";
    heading.Size = 16;
    heading.Color = 0x0000C0;
    heading.Style = SetOf({ fsBold });
    // The number is taken before another style is added. Adding may move the styles in memory, so
    // the reference is not used after that and the items go by number.
    const int headingNo = model->Style.TextStyles.Count() - 1;
    TFontInfo& jump = model->Style.TextStyles.Add();
    jump.StyleName = "Link";
    jump.Jump = true;
    jump.Style = SetOf({ fsUnderline });
    const int jumpNo = model->Style.TextStyles.Count() - 1;
    const auto text = [&](int style, const char* s, bool cont) {
        auto item = std::make_unique<TRVTextItemInfo>(style);
        item->ItemText = s;
        item->Set(ContinuesPara, cont);
        model->RVData.Items.push_back(std::move(item));
    };
    // "Title" is a paragraph of its own. The next one holds text, a picture and a link, so the
    // copy has to carry items of different kinds within one paragraph.
    text(headingNo, "Title", false);
    text(0, "Hello ", false);
    auto picture = std::make_unique<TRVGraphicItemInfo>();
    picture->Image = rvftest::EncodedPicture("TPNGObject", "png");
    picture->Set(ContinuesPara, true);
    // Kept aside before the model is handed over, to be compared with the picture that arrives at
    // the end.
    const std::string pictureData = picture->Image->Data();
    model->RVData.Items.push_back(std::move(picture));
    text(jumpNo, "site", true);
    model->RVData.Items.back()->Tag = "http://a.example/";
    s_.RichViewEdit1->ShowModel(std::move(model));
    s_.RichViewEdit1->FinishLoading();

    // The target has text of its own and a sheet that differs from the source's.
    HostWindow second(dir_);
    TRichEditSurface& t = *second.surface;
    Type(t, "Before ");
    // Gives the target's text a size of its own, so its sheet has a style the source lacks. Style
    // numbers then mean different things in the two windows, and pasted items need theirs
    // translated.
    t.cmbFontSize->setEditText("20");
    t.RichViewEdit1->selectAll();
    t.cmbFontSizeClick();
    // The text is still selected from setting its size, and pasting would replace it. The cursor
    // goes to the end with nothing selected.
    QTextCursor end = t.RichViewEdit1->textCursor();
    end.movePosition(QTextCursor::End);
    t.RichViewEdit1->setTextCursor(end);

    s_.RichViewEdit1->selectAll();
    s_.ActionList1.at("rvActionCopy1")->trigger();
    t.ActionList1.at("rvActionPaste1")->trigger();

    t.RichViewEdit1->UpdateModel();
    const TCustomRichView& m = t.RichViewEdit1->Model();
    // Looks an item up by its exact text and gives null when there is none; each result is
    // therefore checked before it is used.
    const auto find = [&m](const char* s) -> const TCustomRVItemInfo* {
        for (const auto& item : m.RVData.Items) {
            if (item->ItemText == s) {
                return item.get();
            }
        }
        return nullptr;
    };
    const TCustomRVItemInfo* before = find("Before ");
    const TCustomRVItemInfo* title = find("Title");
    const TCustomRVItemInfo* site = find("site");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(site, nullptr);
    // The text that was there before has to keep its own size. If the pasted styles were put in by
    // the source's numbers, this item could end up with another style.
    EXPECT_EQ(m.Style.TextStyles[before->StyleNo].Size, 20);
    // Found by way of the pasted item's number in the target's sheet, so both the style and the
    // number pointing to it have to be right.
    const TFontInfo& pastedHeading = m.Style.TextStyles[title->StyleNo];
    EXPECT_EQ(pastedHeading.StyleName, "Heading");
    EXPECT_EQ(pastedHeading.Size, 16);
    EXPECT_EQ(pastedHeading.Color, 0x0000C0);
    EXPECT_EQ(pastedHeading.Style, SetOf({ fsBold }));
    // The link needs both parts: the target is kept with the item, while the look and behaviour of
    // a link come from its style.
    EXPECT_EQ(site->Tag, std::optional<std::string>("http://a.example/"));
    EXPECT_TRUE(m.Style.TextStyles[site->StyleNo].Jump);
    const TRVGraphicItemInfo* pasted = nullptr;
    for (const auto& item : m.RVData.Items) {
        if (auto* g = dynamic_cast<const TRVGraphicItemInfo*>(item.get())) {
            pasted = g;
        }
    }
    ASSERT_NE(pasted, nullptr);
    ASSERT_NE(pasted->Image, nullptr);
    EXPECT_EQ(pasted->Image->ClassName(), "TPNGObject");
    // The same class and the same bytes: the picture travels as it is stored and is not drawn and
    // encoded again on the way.
    EXPECT_EQ(pasted->Image->Data(), pictureData);
}
