/*
 * Builds the list of editing features that the round-trip tests go through, and the files some of
 * them insert. A row types into a surface, triggers actions by name and may carry a check on the
 * text that shows the resulting document. Small helpers for keys, tables, colours and files are
 * shared by row factories for families of actions, while the odd cases are written out as lambdas.
 * Where an action opens a dialog, its answer has to be queued before the trigger, as a timer gives
 * the answer while the dialog is open.
 */
#include "tests/support/RichRoundTrip.h"
#include "tests/support/RichRoundTripAnswers.h"

#include "document/RVTable.h"
#include "document/RichView.h"
#include "platform/ui/ColorDropDown.h"
#include "platform/ui/ParaBorderDialog.h"
#include "platform/ui/ParagraphDialog.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/RichViewXml.h"
#include "platform/ui/TableSizeGrid.h"

#include <QAbstractButton>
#include <QColor>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QIODevice>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace roundtrip {

namespace {

void Type(TRichEditSurface& s, const QString& text) {
    // The text goes in as key events and not through the document, so it passes the editor's own
    // key handling and takes the format set at the caret. A line end is sent as the Return key,
    // which splits the paragraph as it does for a person.
    for (QChar c : text) {
        if (c == u'\n') {
            QTest::keyClick(s.RichViewEdit1, Qt::Key_Return);
        } else {
            QTest::keyClicks(s.RichViewEdit1, QString(c));
        }
    }
}

void Key(TRichEditSurface& s, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(s.RichViewEdit1, key, modifiers);
}

void Trigger(TRichEditSurface& s, const char* action) {
    s.ActionList1.at(QString::fromLatin1(action))->trigger();
}

// The last word typed, selected as with Ctrl+Shift+Left.
void SelectLastWord(TRichEditSurface& s) {
    // The caret has to stand at the end of the word. After "plain styled" it goes from position 12
    // back to 6, so "styled" is selected and "plain " stays outside the selection, as unchanged
    // text beside the changed.
    Key(s, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
}

// The colour a person picks from an action's drop-down: swatch 9 is red.
void DropColor(TRichEditSurface& s, const char* action, int swatch = 9) {
    Trigger(s, action);
    // The drop-down is fetched after the trigger and clicked directly. It needs no queued answer,
    // unlike the colour dialog that DialogColorRow deals with.
    plat::TColorDropDown* drop = s.ColorDropDown(QString::fromLatin1(action));
    // An ASSERT returns from the function it stands in, which must return void. A failure here
    // ends this helper, and the row that called it goes on with its next step.
    ASSERT_NE(drop, nullptr);
    QTest::mouseClick(
        drop->findChild<QAbstractButton*>(QStringLiteral("swatch%1").arg(swatch)), Qt::LeftButton);
}

QTextTable* Table(TRichEditSurface& s) {
    // Looks at the direct children of the root frame, so a table inside a cell of another is not
    // found. The first table wins, and null means the document has none at that level; Cells
    // relies on this to address the row's table.
    for (QTextFrame* frame : s.RichViewEdit1->document()->rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            return table;
        }
    }
    return nullptr;
}

// The cursor in a cell, or the cells from one to another selected.
void Cells(TRichEditSurface& s, int row, int col, int toRow = -1, int toCol = -1) {
    QTextTable* t = Table(s);
    ASSERT_NE(t, nullptr);
    QTextCursor c = t->cellAt(row, col).firstCursorPosition();
    // With the default of -1 the caret is just placed in the cell. A toRow of 0 or more needs a
    // toCol as well, since both go to cellAt.
    if (toRow >= 0) {
        // The anchor stays in the first cell while the position moves to the last, and Qt treats a
        // selection across cells as a block of whole cells: from 1, 1 to 2, 2 it covers four
        // cells.
        c.setPosition(
            t->cellAt(toRow, toCol).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    }
    // The cursor built above is separate from the editor's own, so the caret moves when it is set
    // here.
    s.RichViewEdit1->setTextCursor(c);
}

// A table of rows by cols picked in the Insert Table grid, a word in each cell.
void InsertTable(TRichEditSurface& s, int rows, int cols) {
    Trigger(s, "rvActionInsertTable1");
    auto* grid = s.pmFakeDropDown->findChild<plat::TTableSizeGrid*>();
    ASSERT_NE(grid, nullptr);
    constexpr int k = plat::TTableSizeGrid::kCell;
    // The middle of the grid square to click, counted from 1 in rows and cols: 2 rows by 3 columns
    // give x = 2k + k/2 and y = k + k/2. The half square keeps the point off the lines between
    // squares.
    const QPoint at((cols - 1) * k + k / 2, (rows - 1) * k + k / 2);
    QTest::mouseMove(grid, at);
    QTest::mouseClick(grid, Qt::LeftButton, {}, at);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            Cells(s, r, c);
            // The word names the cell's place when the table was made: row 2, column 0 holds
            // "c20". Checks on deleted rows and columns look for these words, so they must keep
            // this form. The caret is left in the last cell, at the end of its word, and rows that
            // trigger a table action straight after InsertTable build on that.
            Type(s, QStringLiteral("c%1%2").arg(r).arg(c));
        }
    }
}

// The table's border colour: what a document written elsewhere gives it (the menus have
// no action for it), opened as a person opens a file.
void OpenColouredTable(TRichEditSurface& s, const QString& folder) {
    TCustomRichView model;
    model.Style.TextStyles.Add();
    model.Style.ParaStyles.Add();
    auto table = std::make_unique<TRVTableItemInfo>();
    table->SetSize(3, 3);
    table->BorderWidth = 1;
    table->CellBorderWidth = 1;
    // Red is in the low byte here, so 0x0000C0 is red 192 with no green or blue. In the order HTML
    // uses, the same red is #c00000.
    table->BorderColor = 0x0000C0; // dark red
    table->CellBorderColor = 0x0000C0;
    table->BorderStyle = rvtbColor;
    table->CellBorderStyle = rvtbColor;
    table->BestWidth = -100;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The cells get the address of the model's style and not a copy, so the table must not
            // be used after the model is gone. Moving it into the model's items below gives both
            // the same lifetime.
            table->Cell(r, c)->Style = &model.Style;
            table->Cell(r, c)->BestWidth = -33;
        }
    }
    model.RVData.Items.push_back(std::move(table));
    const QString path = folder + QStringLiteral("/coloured.rvf");
    // The table reaches the surface by way of a file, so it arrives through the surface's own
    // reader. The file has to be written in full before OpenFile is asked for it.
    ASSERT_TRUE(model.WriteRvfFile(path.toStdString()));
    QString error;
    ASSERT_TRUE(s.OpenFile(path, &error)) << error.toStdString();
}

QString PicturePath(const QString& folder) {
    const QString path = folder + QStringLiteral("/picture.png");
    // The picture is drawn once for a folder, and later rows that use the same folder share the
    // file.
    if (!QFile::exists(path)) {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        for (int x = 0; x < 24; ++x) {
            // A blue diagonal on yellow. The picture is 24 wide but 16 high, so the row wraps to
            // stay inside the image: column 15 is set in row 15, column 16 in row 0 and column 20
            // in row 4.
            image.setPixel(x, x % 16, qRgb(0, 0, 200));
        }
        image.save(path, "PNG");
    }
    return path;
}

void InsertPicture(TRichEditSurface& s, const QString& folder) {
    // The answer is queued first. It is a timer that waits for the file dialog, and the trigger on
    // the next line is what opens that dialog.
    ChooseFile(PicturePath(folder));
    Trigger(s, "rvActionInsertPicture1");
}

// Text before and after the caret, the file of the extension inserted between.
TFeature InsertFileRow(std::string name, const QString& folder, const char* extension) {
    return { std::move(name), [=](TRichEditSurface& s) {
                Type(s, QStringLiteral("before  after"));
                // The text is 6 + 2 + 5 = 13 characters long, so six steps back from its end put
                // the caret at 7, between the two spaces. The inserted file then has a space and a
                // word on either side, which shows whether the text around it was kept.
                for (int i = 0; i < 6; ++i) {
                    Key(s, Qt::Key_Left);
                }
                // InsertedFile is called when the row runs, not when the list is built, so the
                // file is made at that moment unless an earlier row has made it.
                InsertFile(s, InsertedFile(folder, QString::fromLatin1(extension)));
            } };
}

TFeature CharRow(std::string name, const char* action) {
    // The lambda keeps the pointer and not the characters, so action has to outlive the row. The
    // callers pass string literals, which do; the same holds for the other factories that take
    // names as const char*.
    return { name, [action](TRichEditSurface& s) {
                Type(s, QStringLiteral("plain styled"));
                SelectLastWord(s);
                Trigger(s, action);
            } };
}

TFeature ParaRow(std::string name, std::vector<const char*> actions) {
    return { name, [actions](TRichEditSurface& s) {
                Type(s,
                    QStringLiteral(
                        "first paragraph\nsecond paragraph with more words than fit on one line of "
                        "the page, so that it wraps and shows its spacing and its indents"));
                // Typing leaves the caret in the second paragraph with nothing selected. The
                // actions run in the order given, each on what the one before left, so a row can
                // set a format and take it back: "align left again" goes right first and then
                // left.
                for (const char* action : actions) {
                    Trigger(s, action);
                }
            } };
}

// The one line end makes two paragraphs, and the rows that use this text pass 2 to EveryParagraph.
// Change the text and those counts together.
const QString kTwoParagraphs = QStringLiteral(
    "first paragraph\nsecond paragraph with more words than fit on one line of the page, so "
    "that it wraps and shows its spacing and its indents");

// Each paragraph of the document shows expected, and there are so many.
std::function<void(const QString&)> EveryParagraph(const QString& expected, int count) {
    return [=](const QString& shown) {
        int paragraphs = 0;
        for (const QString& line : shown.split(u'\n')) {
            // Just the lines that begin with "paragraph " are tested; those for runs, tables and
            // the page are passed over.
            if (line.startsWith(QStringLiteral("paragraph "))) {
                ++paragraphs;
                EXPECT_TRUE(line.contains(expected))
                    << line.toStdString() << "\nshows no\n" << expected.toStdString();
            }
        }
        // Without the count, a document that lost its paragraphs would pass, as the loop would
        // have tested nothing.
        EXPECT_EQ(paragraphs, count) << shown.toStdString();
    };
}

// The paragraph dialog's fields, as a person sets them: the alignment's place in its list
// (left, centre, right, justify), indents and spacing in pixels, the line spacing's kind
// (percent, space between, at least, exactly) and its value.
std::function<void(plat::TParagraphDialog&)> Spacing(
    int align, int left, int right, int first, int before, int after, int kind, int value) {
    return [=](plat::TParagraphDialog& d) {
        // The list's places differ from the numbers a shown document gives, which are Qt's
        // alignment flags: place 0 shows as align 1 (left), 1 as 4 (centre), 2 as 2 (right) and 3
        // as 8 (justify). So the row with Spacing(1, 20, 40, 15, ...) expects "align 4 left 20
        // right 40 first 15".
        d.cmbAlignment->setCurrentIndex(align);
        d.seLeftIndent->setValue(left);
        d.seRightIndent->setValue(right);
        d.seFirstIndent->setValue(first);
        d.seSpaceBefore->setValue(before);
        d.seSpaceAfter->setValue(after);
        d.cmbLineSpacing->setCurrentIndex(kind);
        d.seLineSpacing->setValue(value);
    };
}

// The borders dialog's fields: the style's place in its list, width, colour, the sides
// (left, top, right, bottom), padding in the same order and the background (none when
// invalid).
std::function<void(plat::TParaBorderDialog&)> Borders(int style, int width, QColor colour,
    std::array<bool, 4> sides, std::array<int, 4> padding, QColor back) {
    return [=](plat::TParaBorderDialog& d) {
        d.cmbBorderStyle->setCurrentIndex(style);
        d.seBorderWidth->setValue(width);
        d.SetBorderColor(colour);
        // Sides and padding share one order, which is also the order in the expected text: { true,
        // false, false, true } is left and bottom and shows as "sides 1001", and padding { 2, 0,
        // 6, 0 } is 2 on the left and 6 on the right.
        d.cbLeftBorder->setChecked(sides[0]);
        d.cbTopBorder->setChecked(sides[1]);
        d.cbRightBorder->setChecked(sides[2]);
        d.cbBottomBorder->setChecked(sides[3]);
        d.sePaddingLeft->setValue(padding[0]);
        d.sePaddingTop->setValue(padding[1]);
        d.sePaddingRight->setValue(padding[2]);
        d.sePaddingBottom->setValue(padding[3]);
        // A default QColor is invalid, so a row that passes {} clicks the button for no
        // background. Its expected text then begins with "background none".
        if (back.isValid()) {
            d.SetBackColor(back);
        } else {
            QTest::mouseClick(d.btnNoBackColor, Qt::LeftButton);
        }
    };
}

// Two paragraphs selected, then the dialog of the action answered: both show expected.
template <class Dialog>
TFeature DialogRow(std::string name, const char* action, std::function<void(Dialog&)> set,
    void (*answer)(std::function<void(Dialog&)>), const QString& expected) {
    return { std::move(name),
        [=](TRichEditSurface& s) {
            Type(s, kTwoParagraphs);
            // Both paragraphs have to be selected for the dialog's change to reach both, which the
            // check built below asks for with its count of 2.
            s.RichViewEdit1->selectAll();
            // A copy of set goes into the queued answer, and the row keeps its own, so Run can be
            // called again. The Dialog parameter ties set and answer to one class: a function for
            // the paragraph dialog cannot be paired with the borders dialog's answer.
            answer(set);
            Trigger(s, action);
        },
        EveryParagraph(expected, 2) };
}

TFeature ParagraphDialogRow(
    std::string name, std::function<void(plat::TParagraphDialog&)> set, const QString& expected) {
    return DialogRow<plat::TParagraphDialog>(
        std::move(name), "rvActionParagraph1", std::move(set), &AnswerParagraph, expected);
}

TFeature BorderDialogRow(
    std::string name, std::function<void(plat::TParaBorderDialog&)> set, const QString& expected) {
    return DialogRow<plat::TParaBorderDialog>(
        std::move(name), "rvActionParaBorder1", std::move(set), &AnswerParaBorder, expected);
}

// "Link text" made a link through Insert > Hypertext Link on its selection, then the caret
// moved by key and text typed: the link is "Link text" alone, what was typed plain text.
TFeature LinkRow(std::string name, Qt::Key key, const QString& typed, std::vector<const char*> plain) {
    return { std::move(name),
        [=](TRichEditSurface& s) {
            Type(s, QStringLiteral("Link text"));
            s.RichViewEdit1->selectAll();
            AnswerText(QStringLiteral("https://example.com/selected"));
            Trigger(s, "rvActionInsertHyperlink1");
            // The key also drops the selection that is still there from selectAll. Typing with
            // "Link text" selected would replace it. End puts the caret behind the link and Home
            // before it, the two edges where typed text could join the link.
            Key(s, key);
            Type(s, typed);
        },
        [=](const QString& shown) {
            // The closing quote straight after the text makes this a test of the whole run: had
            // the typed words joined the link, the run would read "Link text after link" and the
            // pattern would not be found.
            EXPECT_TRUE(LineWith(shown, QStringLiteral("\"Link text\" in "))
                            .endsWith(QStringLiteral("link https://example.com/selected")))
                << shown.toStdString();
            for (const char* text : plain) {
                // The end of the line spells out a run with no effects, opaque black, no
                // background and no link. LineWith gives an empty string when the text is nowhere,
                // which does not end this way either, so lost text fails as well. The words are
                // searched without quotes, and so "after link" finds the run that starts with a
                // space.
                EXPECT_TRUE(LineWith(shown, QString::fromLatin1(text))
                                .endsWith(QStringLiteral("underline 0 strike 0 overline 0 caps 0 "
                                                         "colour #ff000000 background none "
                                                         "valign 0 link none")))
                    << text << " is no plain text:\n"
                    << shown.toStdString();
            }
        } };
}

// A paragraph of text, then the action's colour dialog answered with colour.
TFeature DialogColorRow(std::string name, const char* text, QColor colour, const char* action) {
    return { std::move(name), [=](TRichEditSurface& s) {
                Type(s, QString::fromUtf8(text));
                // This has to come before the trigger, for the timer to be waiting when the colour
                // dialog opens.
                AnswerColor(colour);
                Trigger(s, action);
            } };
}

// A paragraph of text, then a swatch dropped from the action's colour menu.
TFeature DropColorRow(std::string name, const char* text, const char* action) {
    return { std::move(name), [=](TRichEditSurface& s) {
                Type(s, QString::fromUtf8(text));
                DropColor(s, action);
            } };
}

// A table of rows by cols with a second line in its first cell, the actions run in a cell or
// on the cells from at[0], at[1] to at[2], at[3].
TFeature TableRow(
    std::string name, int rows, int cols, std::vector<int> at, std::vector<const char*> actions) {
    return { std::move(name), [=](TRichEditSurface& s) {
                InsertTable(s, rows, cols);
                Cells(s, 0, 0);
                // The caret stands at the start of the cell, before "c00", so the cell ends up
                // with an empty line and then "tallc00". That makes the first row two lines high,
                // while its other cells hold one line, and gives the vertical alignment rows on
                // cell 0, 1 some height to move the text in.
                Type(s, QStringLiteral("\ntall"));
                // at holds a cell as two numbers or a block as four: { 1, 0 } puts the caret in
                // the second row's first cell, and { 0, 0, 0, 1 } selects the first two cells of
                // the top row. The other branch reads two numbers, so fewer than two are not
                // allowed.
                if (at.size() == 4) {
                    Cells(s, at[0], at[1], at[2], at[3]);
                } else {
                    Cells(s, at[0], at[1]);
                }
                for (const char* action : actions) {
                    Trigger(s, action);
                }
            } };
}

TFeature BorderRow(
    std::string name, const char* action, bool range, bool coloured, const QString& folder) {
    return { name, [=](TRichEditSurface& s) {
                // Both ways give a table of 3 by 3, which the cells chosen below depend on. The
                // coloured one comes from a file and has no words in its cells.
                if (coloured) {
                    OpenColouredTable(s, folder);
                } else {
                    InsertTable(s, 3, 3);
                }
                // Cell 1, 1 is the middle of the table, with a neighbour on each side to share a
                // border with. The block from 1, 1 to 2, 2 reaches the table's right and bottom
                // edges as well, so it has both inner and outer borders.
                if (range) {
                    Cells(s, 1, 1, 2, 2);
                } else {
                    Cells(s, 1, 1);
                }
                Trigger(s, action);
            } };
}

} // namespace

std::vector<TFeature> Features(const QString& folder) {
    // Building the list types nothing and makes no files: the steps wait in lambdas until Run is
    // called with a surface. Lambdas that need folder hold a copy of it, since the rows outlive
    // this call.
    std::vector<TFeature> rows = {
        CharRow("bold", "rvActionFontBold1"),
        CharRow("italic", "rvActionFontItalic1"),
        CharRow("underline", "rvActionFontUnderline1"),
        CharRow("strike out", "rvActionFontStrikeout1"),
        CharRow("all capitals", "rvActionFontAllCaps1"),
        CharRow("overline", "rvActionFontOverline1"),
        CharRow("shrink font", "rvActionFontShrink1"),
        CharRow("grow font", "rvActionFontGrow1"),
        CharRow("shrink font by 1 point", "rvActionFontShrinkOnePoint1"),
        CharRow("grow font by 1 point", "rvActionFontGrowOnePoint1"),
        CharRow("character case", "rvActionCharCase1"),
        { "text colour",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("plain coloured"));
                SelectLastWord(s);
                DropColor(s, "rvActionFontColor1");
            } },
        { "text background colour",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("plain highlighted"));
                SelectLastWord(s);
                DropColor(s, "rvActionFontBackColor1");
            } },
        { "font name box",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("plain named"));
                SelectLastWord(s);
                const QString current = s.cmbFont->currentText();
                QString other;
                for (const QString& family : QFontDatabase::families()) {
                    // Takes the first family that differs from the one shown, since choosing the
                    // current font again would change nothing. Private families are the system's
                    // own and not meant for a font list. If no family qualifies, other stays
                    // empty.
                    if (family != current && !QFontDatabase::isPrivateFamily(family)) {
                        other = family;
                        break;
                    }
                }
                // The old name is selected so that the typed one replaces it and is not added to
                // it. Return then enters the name, as in the font size box below.
                s.cmbFont->lineEdit()->selectAll();
                QTest::keyClicks(s.cmbFont->lineEdit(), other);
                QTest::keyClick(s.cmbFont->lineEdit(), Qt::Key_Return);
            } },
        { "font size box",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("plain sized"));
                SelectLastWord(s);
                s.cmbFontSize->lineEdit()->selectAll();
                QTest::keyClicks(s.cmbFontSize->lineEdit(), QStringLiteral("16"));
                QTest::keyClick(s.cmbFontSize->lineEdit(), Qt::Key_Return);
            } },
        ParaRow("align centre", { "rvActionAlignCenter1" }),
        ParaRow("align right", { "rvActionAlignRight1" }),
        ParaRow("justify", { "rvActionJustify1" }),
        ParaRow("align left again", { "rvActionAlignRight1", "rvActionAlignLeft1" }),
        ParaRow("increase indent", { "rvActionIndentInc1" }),
        ParaRow("increase and decrease indent",
            { "rvActionIndentInc1", "rvActionIndentInc1", "rvActionIndentDec1" }),
        ParaRow("1.5 line spacing", { "rvActionLineSpacing1501" }),
        ParaRow("double line spacing", { "rvActionLineSpacing2001" }),
        ParaRow(
            "single line spacing again", { "rvActionLineSpacing2001", "rvActionLineSpacing1001" }),
        ParaRow("word wrap off", { "rvActionWordWrap1" }),
        { "paragraph dialog's indent",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("an indented paragraph"));
                // Only the left indent is set, and the dialog's other fields stay as it opened
                // with them, so the check wants right 0 and first 0 beside left 30.
                AnswerParagraph([](plat::TParagraphDialog& d) { d.seLeftIndent->setValue(30); });
                Trigger(s, "rvActionParagraph1");
            },
            EveryParagraph(QStringLiteral("paragraph align 1 left 30 right 0 first 0 "), 1) },
        ParagraphDialogRow("paragraph dialog", Spacing(1, 20, 40, 15, 6, 10, 0, 150),
            QStringLiteral("align 4 left 20 right 40 first 15 above 6 below 10 line 150/1 ")),
        ParagraphDialogRow("paragraph dialog's exact line spacing", Spacing(2, 0, 0, -12, 0, 0, 3, 24),
            QStringLiteral("align 2 left 0 right 0 first -12 above 0 below 0 line 24/2 ")),
        ParagraphDialogRow("paragraph dialog's least line spacing", Spacing(3, 8, 0, 0, 0, 4, 2, 18),
            QStringLiteral("align 8 left 8 right 0 first 0 above 0 below 4 line 18/3 ")),
        ParagraphDialogRow("paragraph dialog's space between lines",
            Spacing(0, 0, 0, 0, 12, 0, 1, 5),
            QStringLiteral("align 1 left 0 right 0 first 0 above 12 below 0 line 5/4 ")),
        DropColorRow("paragraph background colour", "a coloured paragraph", "rvActionParaColor1"),
        BorderDialogRow("borders and background",
            Borders(1, 2, QColor(128, 0, 0), { true, true, true, true }, { 4, 4, 4, 4 },
                QColor(0, 128, 0)),
            QStringLiteral("background #ff008000 nowrap 0 break 0 border 1 width 2/2 colour "
                           "#ff800000 sides 1111 padding 4 4 4 4 reach 4 4 4 4")),
        BorderDialogRow("borders and background's double sides",
            Borders(2, 1, QColor(0, 0, 255), { true, false, false, true }, { 2, 0, 6, 0 }, {}),
            QStringLiteral("background none nowrap 0 break 0 border 2 width 1/1 colour "
                           "#ff0000ff sides 1001 padding 2 0 6 0 reach 2 0 6 0")),
        BorderDialogRow("borders and background's thick top",
            Borders(5, 3, QColor(0, 96, 0), { false, true, false, false }, { 0, 8, 0, 0 },
                QColor(255, 255, 192)),
            QStringLiteral("background #ffffffc0 nowrap 0 break 0 border 5 width 3/3 colour "
                           "#ff006000 sides 0100 padding 0 8 0 0 reach 0 8 0 0")),
        DialogColorRow(
            "fill colour", "a filled paragraph", QColor(0, 0, 128), "rvActionFillColor1"),
        DropColorRow("page background colour", "on a coloured page", "rvActionColor1"),
        DialogColorRow(
            "page background", "on a coloured page", QColor(255, 255, 192), "rvActionBackground1"),
        { "bullets",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("one\ntwo"));
                s.RichViewEdit1->selectAll();
                Trigger(s, "rvActionParaBullets1");
            } },
        { "numbering",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("one\ntwo"));
                s.RichViewEdit1->selectAll();
                Trigger(s, "rvActionParaNumbering1");
            } },
        { "bullets and numbering",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("one"));
                Trigger(s, "rvActionParaList1");
            } },
        { "paragraph after a list, by Backspace",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("one"));
                Trigger(s, "rvActionParaBullets1");
                // The first line end starts a second item and the last one leaves an empty third.
                // Backspace in that empty item is what should end the list, so that "after the
                // list" is typed into a plain paragraph.
                Type(s, QStringLiteral("\ntwo\n"));
                Key(s, Qt::Key_Backspace);
                Type(s, QStringLiteral("after the list"));
            } },
        { "paragraph after a list, by the button",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("one"));
                Trigger(s, "rvActionParaNumbering1");
                Type(s, QStringLiteral("\ntwo\n"));
                // The same action a second time, now with the caret in the empty third item,
                // switches the numbering off for that paragraph.
                Trigger(s, "rvActionParaNumbering1");
                Type(s, QStringLiteral("after the list"));
            } },
        { "page break",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("first page\nsecond page"));
                // The caret is at the end of "second page", and the break belongs before the
                // paragraph that holds the caret. The check therefore names that paragraph and no
                // other.
                Trigger(s, "rvActionInsertPageBreak1");
            },
            NewPagesAt({ "second page" }) },
        { "horizontal line",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("above\n"));
                Trigger(s, "rvActionInsertHLine1");
                Type(s, QStringLiteral("below"));
            } },
        { "page break, then Enter and more paragraphs",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("pb one"));
                Trigger(s, "rvActionInsertPageBreak1");
                // The caret goes to the end of "pb one" before Enter is typed. Qt gives a new
                // paragraph the format of the one it was split from, so the break could be carried
                // on to "pb two" and "pb three"; the check allows it on "pb one" alone.
                Key(s, Qt::Key_End);
                Type(s, QStringLiteral("\npb two\npb three"));
            },
            NewPagesAt({ "pb one" }) },
        { "horizontal line in the middle of a paragraph",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("leftright"));
                // Five steps back over "right" leave the caret between "left" and "right", so the
                // line has to split the paragraph.
                for (int i = 0; i < 5; ++i) {
                    Key(s, Qt::Key_Left);
                }
                Trigger(s, "rvActionInsertHLine1");
            } },
        { "hypertext link",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("see "));
                AnswerText(QStringLiteral("https://example.com/page"));
                Trigger(s, "rvActionInsertHyperlink1");
                Type(s, QStringLiteral(" after"));
            } },
        LinkRow("hypertext link on a selection, then words after it", Qt::Key_End,
            QStringLiteral(" after link\nRed text\nFilled paragraph"),
            { "after link", "Red text", "Filled paragraph" }),
        LinkRow("hypertext link on a selection, then a paragraph after it", Qt::Key_End,
            QStringLiteral("\nnext paragraph"), { "next paragraph" }),
        LinkRow("hypertext link on a selection, then words before it", Qt::Key_Home,
            QStringLiteral("Before "), { "Before " }),
        { "symbol",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("a smile "));
                // The answer is the character's code in hexadecimal: 263A is Unicode's smiling
                // face.
                AnswerText(QStringLiteral("263A"));
                Trigger(s, "rvActionInsertSymbol1");
            } },
        { "picture",
            [folder](TRichEditSurface& s) {
                Type(s, QStringLiteral("a picture "));
                InsertPicture(s, folder);
            } },
        { "picture's width",
            [folder](TRichEditSurface& s) {
                Type(s, QStringLiteral("a wide picture "));
                InsertPicture(s, folder);
                // Queued after InsertPicture, which has its own answer for the file dialog. The
                // picture is 24 pixels wide, so 48 is twice its width.
                AnswerInt(48);
                Trigger(s, "rvActionItemProperties1");
            } },
        InsertFileRow("insert file of a document", folder, "rvf"),
        InsertFileRow("insert file of a document's XML form", folder, "xml"),
        InsertFileRow("insert file of a page", folder, "html"),
        InsertFileRow("insert file of a text file", folder, "txt"),
        { "cut and paste",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("one two"));
                SelectLastWord(s);
                // The word is made bold before it is cut, so the format has to travel through the
                // clipboard with the text. "two" then goes in at the start, before "one ".
                Trigger(s, "rvActionFontBold1");
                Trigger(s, "rvActionCut1");
                Key(s, Qt::Key_Home);
                Trigger(s, "rvActionPaste1");
            } },
        { "full-width table", [](TRichEditSurface& s) { InsertTable(s, 2, 3); } },
        TableRow("insert column left", 2, 2, { 0, 0 }, { "rvActionTableInsertColLeft1" }),
        TableRow("insert column right", 2, 2, { 0, 1 }, { "rvActionTableInsertColRight1" }),
        TableRow("insert row above", 2, 2, { 0, 0 }, { "rvActionTableInsertRowsAbove1" }),
        TableRow("insert row below", 2, 2, { 1, 0 }, { "rvActionTableInsertRowsBelow1" }),
        TableRow("delete rows", 3, 2, { 1, 0 }, { "rvActionTableDeleteRows1" }),
        TableRow("delete columns", 2, 3, { 0, 1 }, { "rvActionTableDeleteCols1" }),
        TableRow("merge cells", 2, 3, { 0, 0, 0, 1 }, { "rvActionTableMergeCells1" }),
        TableRow("split a cell", 2, 2, { 1, 0 }, { "rvActionTableSplitCells1" }),
        TableRow("cell contents top", 2, 2, { 0, 1 }, { "rvActionTableCellVAlignTop1" }),
        TableRow("cell contents middle", 2, 2, { 0, 1 }, { "rvActionTableCellVAlignMiddle1" }),
        TableRow("cell contents bottom", 2, 2, { 0, 1 }, { "rvActionTableCellVAlignBottom1" }),
        TableRow("cell contents default", 2, 2, { 0, 1 },
            { "rvActionTableCellVAlignBottom1", "rvActionTableCellVAlignDefault1" }),
        { "numbering of a larger font",
            [](TRichEditSurface& s) {
                // The font is changed before anything is typed, so it applies to the text that
                // follows. The next row starts the numbering first and changes the font after it.
                Trigger(s, "rvActionFontGrow1");
                Type(s, QStringLiteral("one\ntwo"));
                s.RichViewEdit1->selectAll();
                Trigger(s, "rvActionParaNumbering1");
            } },
        { "numbering, then a smaller font typed",
            [](TRichEditSurface& s) {
                Trigger(s, "rvActionParaNumbering1");
                Trigger(s, "rvActionFontShrink1");
                Type(s, QStringLiteral("one\ntwo"));
            } },
        { "delete rows of a merged cell",
            [](TRichEditSurface& s) {
                InsertTable(s, 3, 2);
                // Merges the first column's cells of rows 0 and 1. Deleting rows from the merged
                // cell has to remove both rows it spans, which leaves one row of the three.
                Cells(s, 0, 0, 1, 0);
                Trigger(s, "rvActionTableMergeCells1");
                Cells(s, 0, 0);
                Trigger(s, "rvActionTableDeleteRows1");
            },
            [](const QString& shown) {
                // The size is written as rows by columns. "c00" must be gone with the merged cell,
                // and "c20" from the last row must still be there.
                EXPECT_TRUE(shown.contains(QStringLiteral("table 1x2 "))) << shown.toStdString();
                EXPECT_FALSE(shown.contains(QStringLiteral("c00"))) << shown.toStdString();
                EXPECT_TRUE(shown.contains(QStringLiteral("\"c20\""))) << shown.toStdString();
            } },
        { "delete columns of a merged cell",
            [](TRichEditSurface& s) {
                InsertTable(s, 2, 3);
                // The same across columns: the merged cell spans columns 0 and 1, both go, and the
                // column of "c02" is left.
                Cells(s, 0, 0, 0, 1);
                Trigger(s, "rvActionTableMergeCells1");
                Cells(s, 0, 0);
                Trigger(s, "rvActionTableDeleteCols1");
            },
            [](const QString& shown) {
                EXPECT_TRUE(shown.contains(QStringLiteral("table 2x1 "))) << shown.toStdString();
                EXPECT_FALSE(shown.contains(QStringLiteral("c00"))) << shown.toStdString();
                EXPECT_TRUE(shown.contains(QStringLiteral("\"c02\""))) << shown.toStdString();
            } },
        { "new document after a coloured page",
            [folder](TRichEditSurface& s) {
                Type(s, QStringLiteral("on a coloured page"));
                DropColor(s, "rvActionColor1");
                QString error;
                // Saved before New is triggered. The row queues no answer, so New has to go
                // through without a dialog to wait for.
                ASSERT_TRUE(s.SaveFile(folder + QStringLiteral("/coloured-page.rvf"), &error))
                    << error.toStdString();
                Trigger(s, "rvActionNew1");
                Type(s, QStringLiteral("on a new page"));
            },
            [](const QString& shown) {
                // The colour belongs to the old document. The page's line comes first in the shown
                // text, which is why startsWith is enough.
                EXPECT_TRUE(shown.startsWith(QStringLiteral("page background none ")))
                    << shown.toStdString();
            } },
        { "page of a line end after its last paragraph",
            [folder](TRichEditSurface& s) {
                const QString path = folder + QStringLiteral("/line-end.html");
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("<html><body><p>first of the page</p>\n<p>last of the page</p>\n"
                           "</body></html>\n");
                // Closed by hand because OpenFile reads the file while this object still exists:
                // without it, bytes could still sit in the buffer.
                file.close();
                QString error;
                ASSERT_TRUE(s.OpenFile(path, &error)) << error.toStdString();
            },
            [](const QString& shown) {
                // The quote right after "page" shows that the line end behind the last paragraph
                // did not become part of its text, and the check below shows that the first
                // paragraph was not lost.
                EXPECT_TRUE(shown.contains(QStringLiteral("\"last of the page\" in ")))
                    << shown.toStdString();
                EXPECT_TRUE(shown.contains(QStringLiteral("\"first of the page\" in ")))
                    << shown.toStdString();
            } },
        { "page of a line, coloured",
            [folder](TRichEditSurface& s) {
                const QString path = folder + QStringLiteral("/ruled.html");
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                // As the editor exports a page, its margins in a table of their own.
                file.write("<html><body><table style=\"-qt-table-type: root; margin-top:0px; "
                           "margin-bottom:0px; margin-left:0px; margin-right:0px;\"><tr><td "
                           "style=\"border: none;\"><p>above the rule</p><hr /><p>below the "
                           "rule</p></td></tr></table></body></html>");
                file.close();
                QString error;
                ASSERT_TRUE(s.OpenFile(path, &error)) << error.toStdString();
                DropColor(s, "rvActionColor1");
            },
            [](const QString& shown) {
                // The colour is written as alpha, red, green, blue, so #ffff0000 is the opaque red
                // of the swatch that DropColor picks by default.
                EXPECT_TRUE(shown.startsWith(QStringLiteral("page background #ffff0000 ")))
                    << shown.toStdString();
                // The rule is shown as an "<object>" run. It has to be there still after the page
                // was coloured.
                EXPECT_TRUE(shown.contains(QStringLiteral("\"<object>\" in "))) << shown.toStdString();
            } },
        { "delete table",
            [](TRichEditSurface& s) {
                Type(s, QStringLiteral("before\n"));
                InsertTable(s, 2, 2);
                // InsertTable left the caret in the table's last cell, so the action has a table
                // to work on without a call of Cells.
                Trigger(s, "rvActionTableDeleteTable1");
            } },
        { "grid lines off",
            [](TRichEditSurface& s) {
                InsertTable(s, 2, 2);
                Trigger(s, "rvActionTableGrid1");
            } },
        { "table properties' cell padding",
            [](TRichEditSurface& s) {
                InsertTable(s, 2, 2);
                AnswerInt(4);
                Trigger(s, "rvActionTableProperties1");
            } },
        { "cell fill colour",
            [](TRichEditSurface& s) {
                InsertTable(s, 2, 2);
                Cells(s, 1, 1);
                // This is the action that colours a paragraph's background elsewhere in the list.
                // With the caret in a cell, it is the cell that is to be filled.
                DropColor(s, "rvActionParaColor1");
            } },
    };
    const struct {
        const char* name;
        const char* action;
    } borders[] = {
        { "left border", "rvActionTableCellLeftBorder1" },
        { "top border", "rvActionTableCellTopBorder1" },
        { "right border", "rvActionTableCellRightBorder1" },
        { "bottom border", "rvActionTableCellBottomBorder1" },
        { "all borders", "rvActionTableCellAllBorders1" },
        { "no borders", "rvActionTableCellNoBorders1" },
    };
    for (const bool coloured : { false, true }) {
        for (const bool range : { false, true }) {
            // Two kinds of table, a cell or a range, and six actions make 24 rows. The name is put
            // together from the same three choices, so no two are alike: "top border on a range of
            // a coloured table".
            for (const auto& b : borders) {
                const std::string name = std::string(b.name)
                    + (range ? " on a range" : " on a cell")
                    + (coloured ? " of a coloured table" : "");
                rows.push_back(BorderRow(name, b.action, range, coloured, folder));
            }
        }
    }
    // Each dialog's change is one step of undo, on every paragraph it changed.
    rows.push_back({ "paragraph dialog, then undo",
        [](TRichEditSurface& s) {
            Type(s, kTwoParagraphs);
            s.RichViewEdit1->selectAll();
            AnswerParagraph(Spacing(1, 20, 40, 15, 6, 10, 0, 150));
            Trigger(s, "rvActionParagraph1");
            Trigger(s, "rvActionUndo1");
        },
        EveryParagraph(QStringLiteral("align 1 left 0 right 0 first 0 above 0 below 0 line 100/1 "
                                      "background none nowrap 0 break 0"),
            2) });
    rows.push_back({ "borders and background left as they were",
        [](TRichEditSurface& s) {
            Type(s, kTwoParagraphs);
            s.RichViewEdit1->selectAll();
            // The dialog is accepted with nothing touched. That must not give the paragraphs a
            // border or a background, so the check looks for " border " as well, a word the shown
            // text has for paragraphs with borders.
            AnswerParaBorder([](plat::TParaBorderDialog&) { });
            Trigger(s, "rvActionParaBorder1");
        },
        [](const QString& shown) {
            EveryParagraph(QStringLiteral("background none nowrap 0 break 0"), 2)(shown);
            EXPECT_FALSE(shown.contains(QStringLiteral(" border "))) << shown.toStdString();
        } });
    rows.push_back({ "borders and background, then undo",
        [](TRichEditSurface& s) {
            Type(s, kTwoParagraphs);
            s.RichViewEdit1->selectAll();
            AnswerParaBorder(Borders(1, 2, QColor(128, 0, 0), { true, true, true, true },
                { 4, 4, 4, 4 }, QColor(0, 128, 0)));
            Trigger(s, "rvActionParaBorder1");
            Trigger(s, "rvActionUndo1");
        },
        [](const QString& shown) {
            EveryParagraph(QStringLiteral("background none nowrap 0 break 0"), 2)(shown);
            EXPECT_FALSE(shown.contains(QStringLiteral(" border "))) << shown.toStdString();
        } });
    rows.push_back({ "no borders, then all, on a range", [](TRichEditSurface& s) {
                        InsertTable(s, 3, 3);
                        Cells(s, 1, 1, 2, 2);
                        Trigger(s, "rvActionTableCellNoBorders1");
                        // The block is selected again, so the second action works on the same four
                        // cells whatever selection the first one left.
                        Cells(s, 1, 1, 2, 2);
                        Trigger(s, "rvActionTableCellAllBorders1");
                    } });
    return rows;
}

void InsertFile(TRichEditSurface& s, const QString& path) {
    ChooseFile(path);
    Trigger(s, "rvActionInsertFile1");
}

QString InsertedFile(const QString& folder, const QString& extension) {
    const QString path = folder + QStringLiteral("/inserted.") + extension;
    // A file is made once for a folder and extension, and later calls give back the same path.
    // After a change to the contents below, an old folder would still hold the old file.
    if (QFile::exists(path)) {
        return path;
    }
    QFile file(path);
    if (extension == u"html") {
        if (file.open(QIODevice::WriteOnly)) {
            file.write("<html><body><p>a page with a <b>bold</b> word</p>"
                       "<p style=\"color:#c00000\">and a red paragraph</p></body></html>");
        }
        // The file is closed, and its buffer written out, when the QFile goes out of scope on
        // return, so a caller finds it complete.
        return path;
    }
    if (extension == u"txt") {
        if (file.open(QIODevice::WriteOnly)) {
            // The tags are part of the text in this file and have to come out as their characters,
            // where the page above has them read as markup.
            file.write("-8 1 3\n<p>text <b>bold</b> as it is</p>\n");
        }
        return path;
    }
    TCustomRichView model;
    // The order of the Add calls fixes the numbers the runs below use: 0 for the normal style and
    // 1 for the bold red one. Each style is filled in before the next Add, so no reference is used
    // after the collection has grown.
    TFontInfo& normal = model.Style.TextStyles.Add();
    normal.StyleName = "Normal";
    normal.FontName = "Tahoma";
    normal.Size = 11;
    TFontInfo& bold = model.Style.TextStyles.Add();
    bold.FontName = "Tahoma";
    bold.Size = 11;
    bold.Style = SetOf({ fsBold });
    bold.Color = 0x0000C0; // dark red
    model.Style.ParaStyles.Add();
    const std::pair<int, const char*> runs[]
        = { { 0, "an inserted " }, { 1, "bold" }, { 0, " word" } };
    for (const auto& [style, text] : runs) {
        auto item = std::make_unique<TRVTextItemInfo>(style);
        item->ItemText = text;
        // The first run finds no items yet and starts a paragraph. "bold" and " word" continue it,
        // so the three runs read as one paragraph, "an inserted bold word".
        item->Set(ContinuesPara, !model.RVData.Items.empty());
        model.RVData.Items.push_back(std::move(item));
    }
    auto second = std::make_unique<TRVTextItemInfo>(0);
    second->ItemText = "and a second paragraph";
    // Added without ContinuesPara being set, which makes this run a paragraph of its own.
    model.RVData.Items.push_back(std::move(second));
    if (extension == u"xml") {
        if (file.open(QIODevice::WriteOnly)) {
            file.write(WriteRichViewXml(model));
        }
    } else {
        // Writes by path, so the QFile above stays unopened here. An extension that is none of
        // html, txt and xml also ends up here and gets this format under its own name.
        model.WriteRvfFile(path.toStdString());
    }
    return path;
}

} // namespace roundtrip
