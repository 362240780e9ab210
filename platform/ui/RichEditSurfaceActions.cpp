// The editing surface's actions and menus: the actions, their shortcuts, the menus, tool bars and
// their captions in the chosen language.
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichEditSurfaceShared.h"

#include "document/RVFReader.h"
#include "document/RVParaInfo.h"
#include "document/RichView.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/ColorDropDown.h"
#include "platform/ui/FormScale.h"
#include "platform/ui/LiveSpelling.h"
#include "platform/ui/ParaBorderDialog.h"
#include "platform/ui/ParagraphDialog.h"
#include "platform/ui/PictureFetch.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/RichViewFormats.h"
#include "platform/ui/RichViewXml.h"
#include "platform/ui/SaveFileDialog.h"
#include "platform/ui/SpellDialog.h"
#include "platform/ui/TableCells.h"
#include "platform/ui/TableSizeGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>
#include <QTranslator>
#include <QWidgetAction>

#include <algorithm>

// Builds the surface's actions, menus, tool bars and shortcuts, and renames them when the language
// changes. buildActions has to run first, because the shortcuts, menus and tool bars look actions
// up in ActionList1 by name, and at() throws for a name that is not there. Captions are kept as
// untranslated literals and looked up here at run time, in the same "TRichEditSurface" context
// they were marked with. SetUpActions comes after the building steps, since it ends in
// ApplyLanguage, which gives the menus their titles and sets the text of the actions.
QString RichEditTr(const char* text) {
    return QCoreApplication::translate("TRichEditSurface", text);
}

namespace {

// The menus the language switch renames, by the member that holds them.
struct MenuCaption {
    // A pointer to member rather than a menu, so that one constant table serves each surface;
    // ApplyLanguage resolves it with this->*.
    QMenu* TRichEditSurface::*Menu;
    const char* Caption;
};
// QT_TRANSLATE_NOOP only marks a literal for the translation tools and leaves it in English; the
// lookup happens in ApplyLanguage. A menu needs an entry here to get a title, because buildMenus
// creates them without one. The context menu RVAPopupMenu1 shows no title and so has no entry.
const MenuCaption kMenuCaptions[] = {
    { &TRichEditSurface::mnuFile, QT_TRANSLATE_NOOP("TRichEditSurface", "&File") },
    { &TRichEditSurface::mnuEdit, QT_TRANSLATE_NOOP("TRichEditSurface", "&Edit") },
    { &TRichEditSurface::mnuFont, QT_TRANSLATE_NOOP("TRichEditSurface", "&Font") },
    { &TRichEditSurface::mnuParagraph, QT_TRANSLATE_NOOP("TRichEditSurface", "&Paragraph") },
    { &TRichEditSurface::mnuFormat, QT_TRANSLATE_NOOP("TRichEditSurface", "F&ormat") },
    { &TRichEditSurface::mnuInsert, QT_TRANSLATE_NOOP("TRichEditSurface", "&Insert") },
    { &TRichEditSurface::mnuTable, QT_TRANSLATE_NOOP("TRichEditSurface", "&Table") },
    { &TRichEditSurface::mnuSize, QT_TRANSLATE_NOOP("TRichEditSurface", "S&ize") },
    { &TRichEditSurface::mnuStyle, QT_TRANSLATE_NOOP("TRichEditSurface", "&Style") },
    { &TRichEditSurface::mnuSelect, QT_TRANSLATE_NOOP("TRichEditSurface", "S&elect") },
    { &TRichEditSurface::mnuCellBorders, QT_TRANSLATE_NOOP("TRichEditSurface", "Cell Borders") },
    { &TRichEditSurface::mnuAlignCell,
        QT_TRANSLATE_NOOP("TRichEditSurface", "Align Cell Contents") },
};
// Kept apart from the action captions because miExit is not made by action(): buildActions uses it
// for the first text and ApplyLanguage for each later one.
const char kExitCaption[] = QT_TRANSLATE_NOOP("TRichEditSurface", "E&xit");
// The two font actions share this caption, and ApplyLanguage adds a different ending to each.
const char kFontCaption[] = QT_TRANSLATE_NOOP("TRichEditSurface", "&Font...");
// The files Open and Insert File read.
const char kDocumentFilter[] = "RichView Files (*.rvf);;XML Files (*.xml);;HTML Files (*.htm "
                               "*.html);;Text Files (*.txt);;All Files (*)";

} // namespace

// Finishes the set-up once the actions, menus and font boxes exist. It may run again: drop-downs
// already made are kept, and the language in use is applied once more.
void TRichEditSurface::SetUpActions() {
    // The colour actions drop their swatches down; the Formatting toolbar's buttons anchor them.
    const std::pair<const char*, const char*> colorActions[]
        = { { "rvActionColor1", "back" }, { "rvActionParaColor1", "para" },
              { "rvActionFontColor1", "text" }, { "rvActionFontBackColor1", "textback" } };
    // The second word of each pair travels through to applyColor as the thing to colour. The
    // lambda below keeps the bare pointer after this array is gone, which works because it points
    // to a string literal.
    for (const auto& action : colorActions) {
        const char* name = action.first;
        const char* what = action.second;
        // A reference into the map: operator[] adds a null entry for a new name, and the
        // assignment below fills that same entry. On a second call the entry is not null, so no
        // second drop-down and no second connection is made.
        auto& drop = colorDropDowns_[QString::fromLatin1(name)];
        if (!drop) {
            drop = new plat::TColorDropDown(ColorDialog1, this);
            drop->setObjectName(QString::fromLatin1(name) + "DropDown");
            // The drop-down only reports a colour; applyColor decides by the captured word what
            // gets it.
            connect(drop, &plat::TColorDropDown::ColorChosen, this,
                [this, what](const QColor& color) { applyColor(what, color); });
        }
    }
    // Without a completer the boxes do not finish a half-typed font name or size by themselves, so
    // what arrives is what was typed.
    cmbFont->setCompleter(nullptr);
    cmbFontSize->setCompleter(nullptr);
    // With no language chosen yet, the first entry of Languages() is the default, so that list
    // must not be empty.
    ApplyLanguage(language_.isEmpty() ? Languages().front() : language_);
}

// Swaps the translator first and then sets each text again, because RichEditTr answers from the
// translators installed at that moment. Set earlier, the texts would still come from the old
// language.
void TRichEditSurface::ApplyLanguage(const QString& language) {
    // Removing the old translator is all that a switch back to English needs: with no translation
    // found, translate() returns the source text, which is the English caption.
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    if (language == u"Deutsch") {
        translator_ = std::make_unique<QTranslator>();
        // Only a translator that loaded is installed. When the resource cannot be read it is
        // dropped, and the captions appear as their English source texts.
        if (translator_->load(QStringLiteral(":/i18n/surface_de.qm"))) {
            QCoreApplication::installTranslator(translator_.get());
        } else {
            translator_.reset();
        }
    }
    language_ = language;
    // The titles are looked up from the literals in the table and not from the titles shown, so
    // switching from one language to another and back loses nothing.
    for (const MenuCaption& m : kMenuCaptions) {
        (this->*m.Menu)->setTitle(RichEditTr(m.Caption));
    }
    miExit->setText(RichEditTr(kExitCaption));
    // Holds the actions made by action(), in the order they were made. miExit is not among them
    // and is set on its own above.
    for (const auto& [a, caption] : actionCaptions_) {
        a->setText(RichEditTr(caption));
    }
    // A QPointer, which becomes null by itself when the dialog is destroyed, so only a dialog that
    // still exists is asked to change its texts.
    if (spellDialog_) {
        spellDialog_->Retranslate();
    }
    retranslateThesaurus();
    // Must follow the loop over actionCaptions_, which has just given both font actions the same
    // text and would overwrite the endings. In English the results are "&Font... (Advanced)" and
    // "&Font... (Standard)".
    ActionList1.at(QStringLiteral("rvActionFontEx1"))
        ->setText(RichEditTr(kFontCaption) + " (Advanced)");
    ActionList1.at(QStringLiteral("rvActionFont1"))
        ->setText(RichEditTr(kFontCaption) + " (Standard)");
}

// Makes an action and enters it in both registers: actionCaptions_ for the language switch and
// ActionList1 for lookup by name. The caption is stored as a pointer, so it has to be a literal or
// otherwise outlive the surface. The surface owns the action as its parent.
QAction* TRichEditSurface::action(
    const char* name, const char* caption, std::function<void()> run) {
    auto* a = new QAction(RichEditTr(caption), this);
    actionCaptions_.emplace_back(a, caption);
    a->setObjectName(QString::fromLatin1(name));
    // triggered carries a checked flag that the callbacks do not want; the wrapping lambda leaves
    // it out and keeps the callback alive as long as the connection.
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    // The name is the key used by the shortcuts, menus and tool bars, so it must be unique: a
    // second action of the same name would take the first one's place in the map.
    ActionList1[a->objectName()] = a;
    return a;
}

// Creates the actions with the code each one runs, and a few small lambdas they share. These
// lambdas are captured by value, as they are locals of this method and the actions run long after
// it has returned.
void TRichEditSurface::buildActions() {
    TRichViewEdit* e = RichViewEdit1;
    // Starts from an empty format, so only the property the change sets is merged. In a selection
    // of mixed fonts, making the text bold therefore leaves families, sizes and colours as they
    // were.
    const auto merge = [e](const std::function<void(QTextCharFormat&)>& change) {
        QTextCharFormat f;
        change(f);
        e->mergeCurrentCharFormat(f);
    };
    // Works on the full format of the cursor's paragraph: it is read, changed and set back, so the
    // properties that the change does not touch keep their values there.
    const auto block = [e](const std::function<void(QTextBlockFormat&)>& change) {
        QTextCursor c = e->textCursor();
        QTextBlockFormat f = c.blockFormat();
        change(f);
        c.setBlockFormat(f);
    };
    // File.
    action("rvActionNew1", QT_TRANSLATE_NOOP("TRichEditSurface", "&New"), [this] {
        // The host's question is optional. An unset std::function counts as false, and the short
        // circuit keeps it from being called, which would throw.
        if (!host_.QueryClose || host_.QueryClose()) {
            NewDocument();
        }
    });
    action("rvActionOpen1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Open..."), [this] {
        // The question comes before the file dialog, so a person who wants to keep the document is
        // not made to choose a file first.
        if (host_.QueryClose && !host_.QueryClose()) {
            return;
        }
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Open"), {}, QString::fromLatin1(kDocumentFilter));
        QString error;
        if (!path.isEmpty() && !OpenFile(path, &error)) {
            QMessageBox::warning(this, QStringLiteral("Error"), error);
        } else if (!readNotice_.isEmpty()) {
            QMessageBox::warning(this, QStringLiteral("Warning"), readNotice_);
        }
    });
    action("rvActionSaveAs1", QT_TRANSLATE_NOOP("TRichEditSurface", "Save &As..."), [this] {
        QByteArray format;
        // An empty path means the dialog was cancelled and nothing is written. Otherwise format
        // holds what belongs to the filter chosen, and SaveFile takes it over as the document's
        // format.
        const QString path = AskSaveAsPath(this, &format);
        QString error;
        if (!path.isEmpty() && !SaveFile(path, &error, format)) {
            QMessageBox::warning(this, QStringLiteral("Error"), error);
        }
    });
    action("rvActionExport1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Export..."), [this] {
        // Beside the document, under its name.
        const QFileInfo document(
            fileName_.isEmpty() ? QString::fromLatin1(kDefaultFileName) : fileName_);
        // The first filter is the one the dialog starts with, and its extension goes into the
        // proposed name.
        const QStringList filters { RichEditFilterOf("html"), RichEditFilterOf("plaintext"),
            RichEditFilterOf("odf"), RichEditFilterOf("rvxml") };
        QString filter = filters.front();
        // completeBaseName drops only the last extension: "report.v2.rvf" is proposed as
        // "report.v2" with the extension of the first filter. A document without a file starts
        // from "Untitled" and is proposed without a folder.
        const QString proposed = document.completeBaseName() + u'.' + plat::FilterExtension(filter);
        // The filter goes in as the one shown first and comes back as the one chosen; the format
        // below is derived from it, not from the extension of the path.
        const QString path = plat::AskSaveFileName(this, QStringLiteral("Export"),
            fileName_.isEmpty() ? proposed : document.dir().filePath(proposed), filters, &filter);
        if (path.isEmpty()) {
            return;
        }
        QString error;
        if (!ExportFile(path, RichEditFormatOfFilter(filter), &error)) {
            QMessageBox::warning(this, QStringLiteral("Error"), error);
        }
    });
    action("rvActionPageSetup1", QT_TRANSLATE_NOOP("TRichEditSurface", "Page Set&up..."),
        [this] { rvActionPageSetup1Execute(); });
    action(
        "rvActionPrintPreview1", QT_TRANSLATE_NOOP("TRichEditSurface", "Print Pre&view"), [this] {
            // Declared before the preview, which keeps a pointer to it, so that it is destroyed
            // after the preview.
            QPrinter printer;
            printer.setPageLayout(pageLayout_);
            QPrintPreviewDialog preview(&printer, this);
            // The preview draws through PrintTo, the same method that prints, so both lay the
            // pages out with the same code. The signal can come more than once while the dialog is
            // open, as when its settings change.
            connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [this](QPrinter* p) { PrintTo(*p); });
            preview.exec();
        });
    action("rvActionPrint1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Print..."), [this] {
        QPrinter printer;
        // Set before the dialog is made, so that it opens with the page from "Page Setup".
        printer.setPageLayout(pageLayout_);
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted) {
            PrintTo(printer);
        }
    });
    action("rvActionQuickPrint1", QT_TRANSLATE_NOOP("TRichEditSurface", "Quick Print"), [this] {
        QPrinter printer;
        PrintTo(printer);
    });
    // Made directly and not through action(), so it is in neither ActionList1 nor actionCaptions_
    // and has no code connected here.
    miExit = new QAction(RichEditTr(kExitCaption), this);
    // Edit.
    action("rvActionUndo1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Undo"), [e] { e->undo(); });
    action("rvActionRedo1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Redo"), [e] { e->redo(); });
    action("rvActionCut1", QT_TRANSLATE_NOOP("TRichEditSurface", "Cu&t"), [e] { e->cut(); });
    action("rvActionCopy1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Copy"), [e] { e->copy(); });
    action("rvActionPaste1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Paste"), [e] { e->paste(); });
    action(
        "rvActionPasteSpecial1", QT_TRANSLATE_NOOP("TRichEditSurface", "Paste &Special..."), [e] {
            // Plain text only.
            e->insertPlainText(QApplication::clipboard()->text());
        });
    action("rvActionFind1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Find..."), [this, e] {
        const QString text
            = QInputDialog::getText(this, QStringLiteral("Find"), QStringLiteral("Find what:"));
        // getText returns an empty string for a cancelled box as well as for an empty one, and
        // both end quietly. The beep is for a search that found nothing.
        if (!text.isEmpty() && !e->SearchText(text, 2)) {
            Beep();
        }
    });
    action("rvActionFindNext1", QT_TRANSLATE_NOOP("TRichEditSurface", "Find &Next"), [this, e] {
        // The text to look for is the selection itself; no search term is remembered from
        // "Find...". Without a selection nothing happens, not even a beep.
        const QString text = e->textCursor().selectedText();
        if (!text.isEmpty() && !e->SearchText(text, 2)) {
            Beep();
        }
    });
    action("rvActionReplace1", QT_TRANSLATE_NOOP("TRichEditSurface", "R&eplace..."), [this, e] {
        const QString from
            = QInputDialog::getText(this, QStringLiteral("Replace"), QStringLiteral("Find what:"));
        if (from.isEmpty()) {
            return;
        }
        const QString to = QInputDialog::getText(
            this, QStringLiteral("Replace"), QStringLiteral("Replace with:"));
        // Starts at the top of the document, so that matches before the old cursor position are
        // replaced too.
        e->moveCursor(QTextCursor::Start);
        while (e->SearchText(from, 2)) {
            // textCursor() hands out a copy, but inserting through it edits the document and takes
            // the place of the selected match. The editor's own cursor moves along and stands
            // behind the new text.
            e->textCursor().insertText(to);
        }
    });
    action("rvActionCharCase1", QT_TRANSLATE_NOOP("TRichEditSurface", "Character &Case"), [e] {
        QTextCursor c = e->textCursor();
        const QString s = c.selectedText();
        // Text that is wholly in capitals becomes small, and text in small or mixed letters
        // becomes capitals: "Word" turns into "WORD", then "word", then "WORD" again. The first
        // mixture is not restored.
        c.insertText(s == s.toUpper() ? s.toLower() : s.toUpper());
    });
    action("rvActionInsertPageBreak1", QT_TRANSLATE_NOOP("TRichEditSurface", "Insert Page &Break"),
        [block] {
            // A page break is a property of the paragraph that starts the new page, not a
            // character in the text. That is why "Remove Page Break" only has to set the policy
            // back to automatic.
            block([](QTextBlockFormat& f) {
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            });
        });
    action("rvActionRemovePageBreak1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Remove Page Break"),
        [block] {
            block([](QTextBlockFormat& f) { f.setPageBreakPolicy(QTextFormat::PageBreak_Auto); });
        });
    action("rvActionSelectAll1", QT_TRANSLATE_NOOP("TRichEditSurface", "Select &All"),
        [e] { e->selectAll(); });
    // Font.
    action("rvActionFont1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Font..."), [this, e] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, e->currentFont(), this);
        // False when the dialog was cancelled; the font returned is then no choice of the person's
        // and is not applied.
        if (ok) {
            e->setCurrentFont(font);
        }
    });
    action("rvActionFontEx1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Font..."), [this, e] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, e->currentFont(), this);
        if (ok) {
            e->setCurrentFont(font);
        }
    });
    action("rvActionFontBold1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Bold"), [e, merge] {
        // Read before the merge and handed over by value, so the format at the cursor decides for
        // the whole selection and a mixed one ends up uniform. Demi-bold already counts as bold
        // and goes back to normal.
        const bool bold = e->fontWeight() >= QFont::DemiBold;
        merge([bold](QTextCharFormat& f) { f.setFontWeight(bold ? QFont::Normal : QFont::Bold); });
    });
    action("rvActionFontItalic1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Italic"), [e, merge] {
        const bool on = e->fontItalic();
        merge([on](QTextCharFormat& f) { f.setFontItalic(!on); });
    });
    action(
        "rvActionFontUnderline1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Underline"), [e, merge] {
            const bool on = e->fontUnderline();
            merge([on](QTextCharFormat& f) { f.setFontUnderline(!on); });
        });
    action(
        "rvActionFontStrikeout1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Strike Out"), [e, merge] {
            const bool on = e->currentCharFormat().fontStrikeOut();
            merge([on](QTextCharFormat& f) { f.setFontStrikeOut(!on); });
        });
    action(
        "rvActionFontAllCaps1", QT_TRANSLATE_NOOP("TRichEditSurface", "&All Capitals"), [e, merge] {
            // Switching off sets mixed case, which shows the letters as they were typed:
            // capitalization changes only the display, while "Character Case" rewrites the text.
            const bool on = e->currentCharFormat().fontCapitalization() == QFont::AllUppercase;
            merge([on](QTextCharFormat& f) {
                f.setFontCapitalization(on ? QFont::MixedCase : QFont::AllUppercase);
            });
        });
    action("rvActionFontOverline1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Overline"), [e, merge] {
        const bool on = e->currentCharFormat().fontOverline();
        merge([on](QTextCharFormat& f) { f.setFontOverline(!on); });
    });
    // With relative set, step is a factor, otherwise a number of points. From 10 points, growing
    // by 1.25 gives 12.5, rounded to 13, and shrinking by 0.8 gives 8; one point more or less
    // gives 11 or 9.
    const auto resize = [e, merge](double step, bool relative) {
        // fontPointSize() is 0 where the format states no size, and 10 points are assumed then.
        const double size = e->currentCharFormat().fontPointSize() > 0
            ? e->currentCharFormat().fontPointSize()
            : 10;
        // The floor keeps the size positive, as a font's point size has to be: one point less than
        // 1 stays at 1 instead of becoming 0.
        const double next = std::max(1.0, relative ? size * step : size + step);
        merge([next](QTextCharFormat& f) { f.setFontPointSize(std::round(next)); });
    };
    action("rvActionFontShrink1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Shrink Font"),
        [resize] { resize(0.8, true); });
    action("rvActionFontGrow1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Grow Font"),
        [resize] { resize(1.25, true); });
    action("rvActionFontShrinkOnePoint1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "Shrink Font by &1 Point"),
        [resize] { resize(-1, false); });
    action("rvActionFontGrowOnePoint1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "Grow Font by 1 &Point"),
        [resize] { resize(1, false); });
    // The action's name finds the drop-down that SetUpActions filed under it, and the second word
    // says what the colour is for, so both must match the pairs listed there.
    action("rvActionFontColor1", QT_TRANSLATE_NOOP("TRichEditSurface", "Text &Color..."),
        [this] { dropColor("rvActionFontColor1", "text"); });
    action("rvActionFontBackColor1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "Text Bac&kground Color..."),
        [this] { dropColor("rvActionFontBackColor1", "textback"); });
    // Paragraph.
    // The two paragraph dialogs show the first selected paragraph and set what they show on
    // every selected one, in one undo step.
    const auto paragraphs = [e](const std::function<void(QTextBlockFormat&)>& change) {
        // Changes each paragraph from its own format, so that what the dialog does not cover, such
        // as a list's indent, stays different from one paragraph to the next. Without a selection,
        // start and end are equal and only the cursor's paragraph is changed.
        QTextCursor c = e->textCursor();
        const QTextBlock last = e->document()->findBlock(c.selectionEnd());
        // Each setBlockFormat below would otherwise be a step of its own to undo.
        c.beginEditBlock();
        for (QTextBlock b = e->document()->findBlock(c.selectionStart()); b.isValid();
             b = b.next()) {
            QTextBlockFormat f = b.blockFormat();
            change(f);
            // A new cursor at the start of the block with no selection, so that the format reaches
            // this paragraph alone.
            QTextCursor(b).setBlockFormat(f);
            // Tested after the change, so that the last paragraph is included.
            if (b == last) {
                break;
            }
        }
        c.endEditBlock();
    };
    const auto shownPara = [e] {
        QTextCursor c = e->textCursor();
        // Drops the selection of this copy and goes to its first paragraph. The editor's own
        // cursor is untouched, and the selection is still there when the dialog's answer is
        // applied.
        c.setPosition(c.selectionStart());
        QTextBlockFormat f = c.blockFormat();
        // A list's steps of indent are part of the distance from the margin.
        f.setLeftMargin(f.leftMargin() + f.indent() * e->document()->indentWidth());
        return plat::ParaOfBlockFormat(f, TParaInfo());
    };
    action("rvActionParagraph1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Paragraph..."),
        [this, e, paragraphs, shownPara] {
            plat::TParagraphDialog dialog(this);
            // Shows the distance including the list steps; the code after the dialog takes them
            // off again. With a step of 40, a margin of 10 and two steps of indent add up to 90.
            dialog.SetPara(shownPara());
            if (dialog.exec() != QDialog::Accepted) {
                return;
            }
            const TParaInfo chosen = dialog.Para(TParaInfo());
            const qreal step = e->document()->indentWidth();
            paragraphs([&chosen, step](QTextBlockFormat& f) {
                // A copy for each paragraph, because what is taken off depends on that paragraph's
                // own indent. For a chosen 90 and a step of 40, a paragraph two steps in gets a
                // margin of 10 and one without steps gets 90, so both begin at the same distance.
                // Subtracting from the shared value would add up over the selection.
                TParaInfo p = chosen;
                p.LeftIndent -= static_cast<int32_t>(f.indent() * step);
                plat::SetBlockSpacing(f, p);
            });
        });
    action("rvActionParaBorder1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "&Borders and Background..."),
        [this, paragraphs, shownPara] {
            plat::TParaBorderDialog dialog(ColorDialog1, this);
            dialog.SetPara(shownPara());
            if (dialog.exec() != QDialog::Accepted) {
                return;
            }
            const TParaInfo chosen = dialog.Para(TParaInfo());
            // Goes through SetBlockBorder instead of SetBlockSpacing, so the list-step correction
            // of the paragraph dialog has no part here.
            paragraphs([&chosen](QTextBlockFormat& f) { plat::SetBlockBorder(f, chosen); });
        });
    action("rvActionAlignLeft1", QT_TRANSLATE_NOOP("TRichEditSurface", "Align &Left"),
        [e] { e->setAlignment(Qt::AlignLeft); });
    action("rvActionAlignCenter1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Center"),
        [e] { e->setAlignment(Qt::AlignHCenter); });
    action("rvActionAlignRight1", QT_TRANSLATE_NOOP("TRichEditSurface", "Align &Right"),
        [e] { e->setAlignment(Qt::AlignRight); });
    action("rvActionJustify1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Justify"),
        [e] { e->setAlignment(Qt::AlignJustify); });
    // Works as a switch: choosing the style that the cursor's list already has takes the paragraph
    // out of the list, while another style, or no list yet, makes a new list of the selected
    // paragraphs.
    const auto list = [e](QTextListFormat::Style style) {
        QTextCursor c = e->textCursor();
        if (QTextList* l = c.currentList(); l && l->format().style() == style) {
            l->remove(c.block());
            return;
        }
        c.createList(style);
        // A marker shows in the font of its paragraph's text, as it does once read back.
        const QTextBlock last = c.document()->findBlock(c.selectionEnd());
        for (QTextBlock b = c.document()->findBlock(c.selectionStart()); b.isValid();
             b = b.next()) {
            // A block's length counts its separator, so an empty paragraph has length 1 and no
            // character whose font could be taken.
            if (b.length() > 1) {
                QTextCursor first(b);
                // A cursor's charFormat is that of the character before it, so at the start of the
                // block it would not give the first character's. One step to the right does, and
                // the marker is drawn in the block's character format set from it.
                first.movePosition(QTextCursor::NextCharacter);
                first.setBlockCharFormat(first.charFormat());
            }
            if (b == last) {
                break;
            }
        }
    };
    action("rvActionParaList1", QT_TRANSLATE_NOOP("TRichEditSurface", "Bullets and &Numbering..."),
        [list] { list(QTextListFormat::ListDisc); });
    action("rvActionParaBullets1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Bullets"),
        [list] { list(QTextListFormat::ListDisc); });
    action("rvActionParaNumbering1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Numbering"),
        [list] { list(QTextListFormat::ListDecimal); });
    action("rvActionWordWrap1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Word Wrap"), [block] {
        // The property is the reverse of the caption: wrapping is on while nonBreakableLines is
        // false.
        block([](QTextBlockFormat& f) { f.setNonBreakableLines(!f.nonBreakableLines()); });
    });
    action(
        "rvActionIndentDec1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Decrease Indent"), [block] {
            // Moves the margin and not the format's indent(), so list steps stay as they are. The
            // floor stops it at the page margin: 30 becomes 6 and then 0.
            block([](QTextBlockFormat& f) { f.setLeftMargin(std::max(0.0, f.leftMargin() - 24)); });
        });
    action("rvActionIndentInc1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Increase Indent"),
        [block] { block([](QTextBlockFormat& f) { f.setLeftMargin(f.leftMargin() + 24); }); });
    action("rvActionLineSpacing1001", QT_TRANSLATE_NOOP("TRichEditSurface", "&Single Line Spacing"),
        [block] {
            block([](QTextBlockFormat& f) {
                // With ProportionalHeight the number is a percentage of the line's natural height,
                // so the three actions set 100, 150 and 200.
                f.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
            });
        });
    action("rvActionLineSpacing1501", QT_TRANSLATE_NOOP("TRichEditSurface", "1.5 Lines"), [block] {
        block([](QTextBlockFormat& f) {
            f.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        });
    });
    action("rvActionLineSpacing2001", QT_TRANSLATE_NOOP("TRichEditSurface", "&Double Line Spacing"),
        [block] {
            block([](QTextBlockFormat& f) {
                f.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
            });
        });
    action("rvActionParaColor1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "Paragraph Back&ground Color..."),
        [this] { dropColor("rvActionParaColor1", "para"); });
    // Format.
    action("rvActionBackground1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Background..."),
        [this] { chooseColor("back"); });
    // The same target word as "Background..." above, which opens the colour dialog instead of the
    // drop-down.
    action("rvActionColor1", QT_TRANSLATE_NOOP("TRichEditSurface", "Background &Color..."),
        [this] { dropColor("rvActionColor1", "back"); });
    action("rvActionSpell1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Spell Check..."),
        [this] { showSpellDialog(); });
    action("rvActionThesaurus1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Thesaurus..."),
        [this] { showThesaurus(); });
    // Colours the same thing as "Paragraph Background Color...", but through the colour dialog.
    action("rvActionFillColor1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Fill Color..."),
        [this] { chooseColor("para"); });
    action("rvActionItemProperties1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "Object &Properties..."), [this, e] {
            QTextCursor c = e->textCursor();
            QTextCharFormat f = c.charFormat();
            // charFormat looks at the character before the cursor, so the box opens only when that
            // is a picture.
            if (!f.isImageFormat()) {
                return;
            }
            QTextImageFormat image = f.toImageFormat();
            bool ok = false;
            // The box keeps the width from 1 to 10000. A picture without a stated width reports 0,
            // and the box then starts at 1.
            const int width = QInputDialog::getInt(this, QStringLiteral("Object Properties"),
                QStringLiteral("Width:"), static_cast<int>(image.width()), 1, 10000, 1, &ok);
            if (ok) {
                image.setWidth(width);
                c.setCharFormat(image);
            }
        });
    // Insert.
    action("rvActionInsertFile1", QT_TRANSLATE_NOOP("TRichEditSurface", "&File..."), [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Insert File"), {}, QString::fromLatin1(kDocumentFilter));
        QString error;
        // A cancelled dialog gives an empty path, which is not a failure and shows no message.
        if (!path.isEmpty() && !InsertFile(path, &error)) {
            QMessageBox::warning(this, QStringLiteral("Error"), error);
        }
    });
    action(
        "rvActionInsertPicture1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Picture..."), [this, e] {
            const QString path
                = QFileDialog::getOpenFileName(this, QStringLiteral("Insert Picture"), {},
                    QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.ico)"));
            const QImage image(path);
            // Covers a cancelled dialog too: an empty path loads as a null image, just as a file
            // that cannot be read does.
            if (image.isNull()) {
                return;
            }
            auto* data = new QMimeData;
            // The picture is wrapped as clipboard data is, to go in through the editor's method
            // for mime data. The object has no parent and is deleted right after the call, so the
            // editor must not hold on to it.
            data->setImageData(image);
            e->insertFromMimeDataPublic(data);
            delete data;
        });
    action("rvActionInsertHLine1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Horizontal Line"),
        [e] { e->InsertBreak(); });
    action("rvActionInsertHyperlink1", QT_TRANSLATE_NOOP("TRichEditSurface", "Hypertext &Link..."),
        [this, e] {
            bool ok = false;
            const QString target = QInputDialog::getText(this, QStringLiteral("Hyperlink"),
                QStringLiteral("Target:"), QLineEdit::Normal,
                e->textCursor().charFormat().anchorHref(), &ok);
            // ok tells a cancelled box from an emptied one. Cancelling changes nothing, while
            // accepting an empty target goes on and takes the link and its underline off the
            // selection.
            if (!ok) {
                return;
            }
            QTextCursor c = e->textCursor();
            // Holds only the link properties and the underline, so merging it into a selection
            // keeps the fonts and colours of the text.
            QTextCharFormat f;
            f.setAnchor(!target.isEmpty());
            f.setAnchorHref(target);
            f.setFontUnderline(!target.isEmpty());
            if (!c.hasSelection()) {
                // With nothing selected, the target itself becomes the text of the link.
                c.insertText(target, f);
            } else {
                c.mergeCharFormat(f);
            }
            if (!target.isEmpty()) {
                EndLink();
            }
        });
    action("rvActionInsertSymbol1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Symbol..."), [this, e] {
        bool ok = false;
        const QString code = QInputDialog::getText(this, QStringLiteral("Symbol"),
            QStringLiteral("Character code (hexadecimal):"), QLineEdit::Normal, {}, &ok);
        // toUInt overwrites ok, and that covers cancelling as well: the code is then empty, which
        // is no number.
        const uint value = code.toUInt(&ok, 16);
        // Unicode ends at 10FFFF, and 0 is left out. "20AC" gives 8364, the euro sign; a code
        // above FFFF, such as 1F600, becomes two UTF-16 units through fromUcs4.
        if (ok && value > 0 && value < 0x110000) {
            e->insertPlainText(QString::fromUcs4(reinterpret_cast<const char32_t*>(&value), 1));
        }
    });
    // Table.
    action("rvActionInsertTable1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Insert Table..."),
        [this] { pmFakeDropDownPopup(); });
    action("rvActionTableInsertColLeft1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "Insert Column &Left"),
        [this] { InsertColumns(true); });
    action("rvActionTableInsertColRight1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "Insert Column &Right"),
        [this] { InsertColumns(false); });
    action("rvActionTableInsertRowsAbove1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "Insert Row &Above"), [this] { InsertRows(true); });
    action("rvActionTableInsertRowsBelow1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "Insert Row &Below"), [this] { InsertRows(false); });
    action("rvActionTableDeleteRows1", QT_TRANSLATE_NOOP("TRichEditSurface", "Delete R&ows"),
        [this] { DeleteRows(); });
    action("rvActionTableDeleteCols1", QT_TRANSLATE_NOOP("TRichEditSurface", "Delete Col&umns"),
        [this] { DeleteColumns(); });
    action("rvActionTableDeleteTable1", QT_TRANSLATE_NOOP("TRichEditSurface", "Delete &Table"),
        [this] { DeleteTable(); });
    action("rvActionTableSelectTable1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Table"), [this, e] {
        // Null when the cursor is in no table; the action then does nothing. The other table
        // actions written out here make the same test.
        if (QTextTable* t = currentTable()) {
            QTextCursor c = t->firstCursorPosition();
            c.setPosition(t->lastCursorPosition().position(), QTextCursor::KeepAnchor);
            e->setTextCursor(c);
        }
    });
    action(
        "rvActionTableSelectCols1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Columns"), [this, e] {
            if (QTextTable* t = currentTable()) {
                // The cursor's cell decides the column. The selection runs from its top cell to
                // its bottom cell, and Qt treats a selection between cells of one table as a
                // rectangle of cells, so neighbouring columns stay out of it.
                const int col = t->cellAt(e->textCursor()).column();
                QTextCursor c = t->cellAt(0, col).firstCursorPosition();
                c.setPosition(t->cellAt(t->rows() - 1, col).lastCursorPosition().position(),
                    QTextCursor::KeepAnchor);
                e->setTextCursor(c);
            }
        });
    action("rvActionTableSelectRows1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Rows"), [this, e] {
        if (QTextTable* t = currentTable()) {
            // The same rectangle lying down: from the first to the last cell of the cursor's row.
            const int row = t->cellAt(e->textCursor()).row();
            QTextCursor c = t->cellAt(row, 0).firstCursorPosition();
            c.setPosition(t->cellAt(row, t->columns() - 1).lastCursorPosition().position(),
                QTextCursor::KeepAnchor);
            e->setTextCursor(c);
        }
    });
    action("rvActionTableSelectCell1", QT_TRANSLATE_NOOP("TRichEditSurface", "C&ell"), [this, e] {
        if (QTextTable* t = currentTable()) {
            const QTextTableCell cell = t->cellAt(e->textCursor());
            QTextCursor c = cell.firstCursorPosition();
            // Both ends lie in the same cell, so this selects the cell's text and not a rectangle
            // of cells.
            c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            e->setTextCursor(c);
        }
    });
    action("rvActionTableCellVAlignTop1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Top"),
        [this] { AlignCells(CellAlign::Top); });
    action("rvActionTableCellVAlignMiddle1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Middle"),
        [this] { AlignCells(CellAlign::Middle); });
    action("rvActionTableCellVAlignBottom1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Bottom"),
        [this] { AlignCells(CellAlign::Bottom); });
    action("rvActionTableCellVAlignDefault1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Default"),
        [this] { AlignCells(CellAlign::Default); });
    action("rvActionTableCellLeftBorder1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Left Border"),
        [this] { SetCellBorders(Border::Left); });
    action("rvActionTableCellTopBorder1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Top Border"),
        [this] { SetCellBorders(Border::Top); });
    action("rvActionTableCellRightBorder1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Right Border"),
        [this] { SetCellBorders(Border::Right); });
    action("rvActionTableCellBottomBorder1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "&Bottom Border"),
        [this] { SetCellBorders(Border::Bottom); });
    action("rvActionTableCellAllBorders1", QT_TRANSLATE_NOOP("TRichEditSurface", "&All Borders"),
        [this] { SetCellBorders(Border::All); });
    action("rvActionTableCellNoBorders1", QT_TRANSLATE_NOOP("TRichEditSurface", "&No Borders"),
        [this] { SetCellBorders(Border::None); });
    action("rvActionTableSplitCells1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Split Cells..."),
        [this] { SplitCells(); });
    action("rvActionTableMergeCells1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Merge Cells"),
        [this] { MergeCells(); });
    action("rvActionTableGrid1", QT_TRANSLATE_NOOP("TRichEditSurface", "Show &Grid Lines"), [this] {
        if (QTextTable* t = currentTable()) {
            QTextTableFormat f = t->format();
            // The border belongs to the table's format, so this changes the document and can be
            // undone; it is not a setting of the view. A border wider than 1 comes back as 1 after
            // being switched off and on.
            f.setBorder(f.border() > 0 ? 0 : 1);
            t->setFormat(f);
        }
    });
    action("rvActionTableProperties1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "Table &Properties..."), [this] {
            if (QTextTable* t = currentTable()) {
                QInputDialog dialog(this);
                dialog.setWindowTitle(QStringLiteral("Table Properties"));
                dialog.setLabelText(QStringLiteral("Cell padding:"));
                dialog.setIntRange(0, 100);
                dialog.setIntValue(static_cast<int>(t->format().cellPadding()));
                // Its layout keeps its own least size; a size given before it shows stays.
                const QSize hint = dialog.sizeHint();
                // Widens the box to what its title needs where the contents alone would be
                // narrower.
                dialog.resize(std::max(hint.width(), plat::TitleBarWidth(dialog)), hint.height());
                if (dialog.exec() == QDialog::Accepted) {
                    // Starts from the table's present format, so that setting the padding leaves
                    // its borders, widths and alignment alone.
                    QTextTableFormat f = t->format();
                    f.setCellPadding(dialog.intValue());
                    t->setFormat(f);
                }
            }
        });
    action("rvActionShowSpecialCharacters1",
        QT_TRANSLATE_NOOP("TRichEditSurface", "Nonprinting Characters"), [e] {
            QTextOption o = e->document()->defaultTextOption();
            // The exclusive or flips both flags at once, so they go on and off together as long as
            // they start out equal. They are an option of the document's layout and add nothing to
            // its text.
            o.setFlags(o.flags()
                ^ (QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators));
            e->document()->setDefaultTextOption(o);
        });
}

// Needs the actions from buildActions. Where a standard key is named, Qt supplies the platform's
// own combination, while the alignment keys are the same everywhere.
void TRichEditSurface::assignShortcuts() {
    // A word processor's keys; Save belongs to the host that has a Save.
    const std::pair<const char*, QKeySequence> keys[] = {
        { "rvActionNew1", QKeySequence::New },
        { "rvActionOpen1", QKeySequence::Open },
        { "rvActionPrint1", QKeySequence::Print },
        { "rvActionUndo1", QKeySequence::Undo },
        { "rvActionRedo1", QKeySequence::Redo },
        { "rvActionCut1", QKeySequence::Cut },
        { "rvActionCopy1", QKeySequence::Copy },
        { "rvActionPaste1", QKeySequence::Paste },
        { "rvActionFind1", QKeySequence::Find },
        { "rvActionFindNext1", QKeySequence::FindNext },
        { "rvActionReplace1", QKeySequence::Replace },
        { "rvActionSelectAll1", QKeySequence::SelectAll },
        { "rvActionFontBold1", QKeySequence::Bold },
        { "rvActionFontItalic1", QKeySequence::Italic },
        { "rvActionFontUnderline1", QKeySequence::Underline },
        { "rvActionAlignLeft1", QKeySequence(Qt::CTRL | Qt::Key_L) },
        { "rvActionAlignCenter1", QKeySequence(Qt::CTRL | Qt::Key_E) },
        { "rvActionAlignRight1", QKeySequence(Qt::CTRL | Qt::Key_R) },
        { "rvActionJustify1", QKeySequence(Qt::CTRL | Qt::Key_J) },
    };
    for (const auto& [name, key] : keys) {
        QAction* a = ActionList1.at(QString::fromLatin1(name));
        a->setShortcut(key);
        // The keys work wherever the surface has the focus, whichever window holds it.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut context counts from the widgets an action was added to. Adding it to the
        // surface makes the keys work in the surface and its children, and not only where a menu
        // or tool bar holds the action.
        addAction(a);
    }
}

// Fills the menus from ActionList1. They hold the same QAction objects as the tool bars, so a new
// text or state shows in both. The titles are left empty for ApplyLanguage to set.
void TRichEditSurface::buildMenus() {
    // A name that begins with "-" stands for a separator; the rest must be action names, as at()
    // throws for an unknown one.
    const auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (n[0] == '-') {
                menu->addSeparator();
            } else {
                menu->addAction(ActionList1.at(QString::fromLatin1(n)));
            }
        }
    };
    mnuFile = new QMenu(this);
    add(mnuFile,
        { "rvActionNew1", "rvActionOpen1", "rvActionSaveAs1", "rvActionExport1", "-",
            "rvActionPageSetup1", "rvActionPrintPreview1", "rvActionPrint1" });
    mnuEdit = new QMenu(this);
    add(mnuEdit,
        { "rvActionUndo1", "rvActionRedo1", "-", "rvActionCut1", "rvActionCopy1", "rvActionPaste1",
            "rvActionPasteSpecial1", "-", "rvActionFind1", "rvActionFindNext1", "rvActionReplace1",
            "-", "rvActionCharCase1", "-", "rvActionInsertPageBreak1", "rvActionRemovePageBreak1",
            "-", "rvActionSelectAll1" });
    mnuFont = new QMenu(this);
    add(mnuFont, { "rvActionFont1", "rvActionFontEx1" });
    // Sub-menus are appended where addMenu is called, so the order of these calls is the order on
    // screen. That is why the Font menu, and the Table menu below, are filled in two parts around
    // their sub-menus.
    mnuStyle = mnuFont->addMenu(QString());
    add(mnuStyle,
        { "rvActionFontBold1", "rvActionFontItalic1", "rvActionFontUnderline1",
            "rvActionFontStrikeout1", "rvActionFontAllCaps1", "rvActionFontOverline1" });
    mnuSize = mnuFont->addMenu(QString());
    add(mnuSize,
        { "rvActionFontShrink1", "rvActionFontGrow1", "rvActionFontShrinkOnePoint1",
            "rvActionFontGrowOnePoint1" });
    add(mnuFont, { "-", "rvActionFontColor1", "rvActionFontBackColor1" });
    mnuParagraph = new QMenu(this);
    add(mnuParagraph,
        { "rvActionParagraph1", "rvActionParaBorder1", "-", "rvActionAlignLeft1",
            "rvActionAlignCenter1", "rvActionAlignRight1", "rvActionJustify1", "-",
            "rvActionParaList1", "rvActionParaBullets1", "rvActionParaNumbering1", "-",
            "rvActionWordWrap1", "rvActionIndentDec1", "rvActionIndentInc1", "-",
            "rvActionLineSpacing1001", "rvActionLineSpacing1501", "rvActionLineSpacing2001", "-",
            "rvActionParaColor1" });
    mnuFormat = new QMenu(this);
    add(mnuFormat,
        { "rvActionBackground1", "rvActionColor1", "-", "rvActionSpell1", "rvActionThesaurus1", "-",
            "rvActionFillColor1", "rvActionItemProperties1" });
    mnuInsert = new QMenu(this);
    add(mnuInsert,
        { "rvActionInsertFile1", "rvActionInsertPicture1", "rvActionInsertHLine1",
            "rvActionInsertHyperlink1", "rvActionInsertSymbol1" });
    mnuTable = new QMenu(this);
    add(mnuTable,
        { "rvActionInsertTable1", "-", "rvActionTableInsertColLeft1",
            "rvActionTableInsertColRight1", "rvActionTableInsertRowsAbove1",
            "rvActionTableInsertRowsBelow1", "-", "rvActionTableDeleteRows1",
            "rvActionTableDeleteCols1", "rvActionTableDeleteTable1", "-" });
    mnuSelect = mnuTable->addMenu(QString());
    add(mnuSelect,
        { "rvActionTableSelectTable1", "rvActionTableSelectCols1", "rvActionTableSelectRows1",
            "rvActionTableSelectCell1" });
    mnuAlignCell = mnuTable->addMenu(QString());
    add(mnuAlignCell,
        { "rvActionTableCellVAlignTop1", "rvActionTableCellVAlignMiddle1",
            "rvActionTableCellVAlignBottom1", "rvActionTableCellVAlignDefault1" });
    mnuCellBorders = mnuTable->addMenu(QString());
    add(mnuCellBorders,
        { "rvActionTableCellLeftBorder1", "rvActionTableCellTopBorder1",
            "rvActionTableCellRightBorder1", "rvActionTableCellBottomBorder1",
            "rvActionTableCellAllBorders1", "rvActionTableCellNoBorders1" });
    add(mnuTable,
        { "-", "rvActionTableSplitCells1", "rvActionTableMergeCells1", "-", "rvActionTableGrid1",
            "rvActionTableProperties1" });
    RVAPopupMenu1 = new QMenu(this);
    add(RVAPopupMenu1,
        { "rvActionCut1", "rvActionCopy1", "rvActionPaste1", "-", "rvActionFont1",
            "rvActionParagraph1", "-", "rvActionInsertHyperlink1", "rvActionItemProperties1" });
}

// Needs the actions as well as the font boxes and the language button, which are created elsewhere
// and only placed here.
void TRichEditSurface::buildToolBars() {
    // The name is used for the row's title and its object name. It is not looked up in a
    // translation, so it stays the same in each language.
    const auto bar = [this](const char* name, std::initializer_list<const char*> names) {
        auto* tb = new plat::ToolRow(QString::fromLatin1(name), this);
        tb->setObjectName(QString::fromLatin1(name));
        for (const char* n : names) {
            tb->addAction(ActionList1.at(QString::fromLatin1(n)));
        }
        return tb;
    };
    tbMain = bar("Main",
        { "rvActionNew1", "rvActionOpen1", "rvActionSaveAs1", "rvActionPrintPreview1",
            "rvActionQuickPrint1", "rvActionFind1", "rvActionReplace1", "rvActionCut1",
            "rvActionCopy1", "rvActionPaste1", "rvActionUndo1", "rvActionRedo1",
            "rvActionInsertPicture1", "rvActionInsertTable1", "rvActionInsertHyperlink1",
            "rvActionShowSpecialCharacters1" });
    tbFormatting = bar("Formatting",
        { "rvActionFontBold1", "rvActionFontItalic1", "rvActionFontUnderline1",
            "rvActionFontStrikeout1", "rvActionFontOverline1", "rvActionFontGrowOnePoint1",
            "rvActionFontShrinkOnePoint1", "rvActionFontColor1", "rvActionFontBackColor1",
            "rvActionAlignLeft1", "rvActionAlignCenter1", "rvActionAlignRight1", "rvActionJustify1",
            "rvActionParaBullets1", "rvActionParaNumbering1", "rvActionIndentDec1",
            "rvActionIndentInc1", "rvActionParaColor1" });
    tbTable = bar("Table",
        { "rvActionTableInsertColLeft1", "rvActionTableInsertColRight1",
            "rvActionTableInsertRowsAbove1", "rvActionTableInsertRowsBelow1",
            "rvActionTableDeleteRows1", "rvActionTableDeleteCols1", "rvActionTableDeleteTable1",
            "rvActionTableMergeCells1", "rvActionTableSplitCells1" });
    tbCellBorders = bar("Cell Borders",
        { "rvActionTableCellLeftBorder1", "rvActionTableCellTopBorder1",
            "rvActionTableCellRightBorder1", "rvActionTableCellBottomBorder1",
            "rvActionTableCellAllBorders1", "rvActionTableCellNoBorders1" });
    // The Insert Table button's arrow drops the table-size grid down.
    pmFakeDropDown = new QMenu(this);
    pmFakeDropDown->setObjectName(QStringLiteral("pmFakeDropDown"));
    tableGrid_ = new plat::TTableSizeGrid(pmFakeDropDown);
    auto* gridAction = new QWidgetAction(pmFakeDropDown);
    // The widget action takes the grid over and shows it as an item of the menu, so the grid lives
    // as long as the menu does; tableGrid_ is only a pointer to it.
    gridAction->setDefaultWidget(tableGrid_);
    pmFakeDropDown->addAction(gridAction);
    // The menu and its grid are kept between uses, so the grid is reset each time before it
    // appears.
    connect(pmFakeDropDown, &QMenu::aboutToShow, tableGrid_, &plat::TTableSizeGrid::Reset);
    connect(tableGrid_, &plat::TTableSizeGrid::TableChosen, this, [this](int rows, int cols) {
        // A click inside an embedded widget does not close the menu as a click on a plain item
        // would, so it is closed here, before the table goes in.
        pmFakeDropDown->close();
        InsertTable(rows, cols);
    });
    connect(tableGrid_, &plat::TTableSizeGrid::Cancelled, pmFakeDropDown, &QMenu::close);
    // The row may show an action by something other than a tool button; the cast then gives null
    // and the button gets no arrow, while the action itself still works.
    if (auto* button = qobject_cast<QToolButton*>(
            tbMain->widgetForAction(ActionList1.at(QStringLiteral("rvActionInsertTable1"))))) {
        // Splits the button: the arrow opens the menu, and the main part still triggers the
        // action, which calls pmFakeDropDownPopup.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setMenu(pmFakeDropDown);
    }
    // Built without the helper above, since it holds ready-made widgets instead of actions.
    tbFont = new plat::ToolRow(QStringLiteral("Font"), this);
    tbFont->setObjectName(QStringLiteral("Font"));
    tbFont->addWidget(cmbFont);
    tbFont->addWidget(cmbFontSize);
    tbFont->addWidget(btnLanguage);
}
