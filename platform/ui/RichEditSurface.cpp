/*
 * Puts together the rich text editor with its tool bars, ruler, spelling, picture download and
 * menus, and handles what the user does between them. Key presses pass through eventFilter first,
 * which corrects and links the word just finished, moves between table cells and starts list items
 * before the editor sees the key. The font boxes and the text's format update each other, and
 * updatingStyle_ keeps that from running in a circle. The constructor makes a usable surface;
 * SetUp then supplies the host's callbacks and dictionaries, and restarts the live spelling.
 */
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichEditSurfaceShared.h"

#include "document/RichView.h"

#include "platform/ui/ColorDropDown.h"
#include "platform/ui/FormScale.h"
#include "platform/ui/InputHold.h"
#include "platform/ui/LanguageDialog.h"
#include "platform/ui/LinkHover.h"
#include "platform/ui/LinkTargets.h"
#include "platform/ui/LiveSpelling.h"
#include "platform/ui/PagePictures.h"
#include "platform/ui/PageSetupDialog.h"
#include "platform/ui/PictureFetch.h"
#include "platform/ui/RichTextExport.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/RichViewFormats.h"
#include "platform/ui/Ruler.h"
#include "platform/ui/SaveFileDialog.h"
#include "platform/ui/SpellChecker.h"
#include "platform/ui/SpellDialog.h"
#include "platform/ui/TableCells.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QTranslator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "http://", "https://", "ftp://", "mailto:" and "www." start a link.
QString UrlTarget(const QString& word) {
    const QString lower = word.toLower();
    for (const char* scheme : { "http://", "https://", "ftp://", "mailto:" }) {
        // The scheme alone is no link: mailto: has 7 characters, so the word needs at least 8.
        if (lower.startsWith(QLatin1String(scheme))
            && word.size() > qsizetype(std::strlen(scheme))) {
            return word;
        }
    }
    if (lower.startsWith(u"www.") && word.size() > 4) {
        return "http://" + word;
    }
    return {};
}

// The word that ends at the cursor: back to a space or the block's start.
QTextCursor WordBefore(const QTextCursor& at) {
    QTextCursor c = at;
    c.clearSelection();
    const QString text = c.block().text();
    int pos = c.positionInBlock();
    int start = pos;
    // Commas and semicolons end the search as well as spaces: with the cursor after a,bcd the word
    // is bcd, start 2 and pos 5. Straight after a space, or at the block's start, the word is
    // empty.
    while (start > 0 && !text[start - 1].isSpace() && text[start - 1] != u','
        && text[start - 1] != u';') {
        --start;
    }
    // Block positions become document positions, with the anchor at the word's start, so an
    // insertion through this cursor replaces the word.
    c.setPosition(c.block().position() + start);
    c.setPosition(c.block().position() + pos, QTextCursor::KeepAnchor);
    return c;
}

} // namespace

TRichEditSurface::TRichEditSurface(QWidget* parent)
    : QWidget(parent)
    , speller_(std::make_unique<plat::TSpellChecker>())
    , thesaurus_(std::make_unique<plat::TThesaurus>()) {
    RichViewEdit1 = new TRichViewEdit(this);
    RichViewEdit1->setObjectName(QStringLiteral("RichViewEdit1"));
    RichViewEdit1->Model().Style.TextStyles.Add().StyleName = "Normal";
    RichViewEdit1->Model().Style.TextStyles[0].FontName = "Tahoma";
    RichViewEdit1->Model().Style.TextStyles[0].Size = 11;
    RichViewEdit1->Model().Style.ParaStyles.Add().StyleName = "Left";
    // New text shows in "Normal", as the document then says it is.
    RichViewEdit1->setFont(QFont(QStringLiteral("Tahoma"), 11));
    RichViewEdit1->Format();
    RichViewEdit1->SetHoverColor(plat::DocumentColor(0x0000FF)); // red
    RichViewEdit1->installEventFilter(this);
    RichViewEdit1->viewport()->installEventFilter(this);
    RVRuler1 = new plat::TRuler(RichViewEdit1, this);
    SetPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(kPrintMarginMm, kPrintMarginMm, kPrintMarginMm, kPrintMarginMm),
        QPageLayout::Millimeter));
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);
    cmbFont = new QFontComboBox(this);
    cmbFont->setEditable(true);
    cmbFontSize = new QComboBox(this);
    cmbFontSize->setEditable(true);
    btnLanguage = new QPushButton(QStringLiteral("Language"), this);
    live_ = new plat::TLiveSpelling(RichViewEdit1, *speller_, this);
    RichViewEdit1->SetOverlay([this](QPainter& painter) { live_->Paint(painter); });
    pictures_ = new plat::TPictureFetcher(RichViewEdit1->document(), this);
    connect(pictures_, &plat::TPictureFetcher::Hint, this, [this](const QString& hint) {
        hint_ = hint;
        emit HintChanged(hint);
    });
    connect(
        RichViewEdit1, &TRichView::HtmlInserted, pictures_, &plat::TPictureFetcher::FetchMissing);

    buildActions();
    assignShortcuts();
    buildMenus();
    buildToolBars();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (plat::ToolRow* bar : { tbMain, tbFormatting, tbTable, tbCellBorders, tbFont }) {
        layout->addWidget(bar);
    }
    layout->addWidget(RVRuler1);
    layout->addWidget(RichViewEdit1, 1);

    connect(RichViewEdit1, &QTextEdit::currentCharFormatChanged, this,
        [this](const QTextCharFormat&) { RichViewEdit1CurTextStyleChanged(); });
    connect(cmbFont, &QComboBox::activated, this, [this](int) { cmbFontClick(); });
    // A font can be chosen from the list or typed; activated covers the list, editingFinished a
    // typed name when Enter is pressed or the box loses focus.
    connect(
        cmbFont->lineEdit(), &QLineEdit::editingFinished, this, &TRichEditSurface::cmbFontClick);
    connect(cmbFontSize, &QComboBox::activated, this, [this](int) { cmbFontSizeClick(); });
    connect(cmbFontSize->lineEdit(), &QLineEdit::editingFinished, this,
        &TRichEditSurface::cmbFontSizeClick);
    connect(btnLanguage, &QPushButton::clicked, this, &TRichEditSurface::btnLanguageClick);
    connect(RichViewEdit1, &TRichView::Jump, this, [this](const QString& target) {
        if (host_.Jump) {
            host_.Jump(target);
        } else {
            plat::FollowLink(target, this, {}, {});
        }
    });
    connect(RichViewEdit1->document(), &QTextDocument::modificationChanged, this,
        &TRichEditSurface::DocumentChanged);
    connect(RichViewEdit1, &TRichView::Loaded, this, [this] {
        RichViewEdit1->setReadOnly(false);
        RichViewEdit1->setTextInteractionFlags(Qt::TextEditorInteraction);
        // Cleared before the open handlers run, so that they find the freshly loaded document
        // unmodified.
        RichViewEdit1->document()->setModified(false);
        rvActionOpen1OpenFile();
        EndOpen();
    });
    RichViewEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichViewEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right click deselects, then shows the editing menu.
        QTextCursor c = RichViewEdit1->cursorForPosition(pos);
        // The cursor at the click has no selection, so setting it drops the old one and puts later
        // menu commands at the clicked place.
        RichViewEdit1->setTextCursor(c);
        const QPoint global = RichViewEdit1->viewport()->mapToGlobal(pos);
        const auto [start, length]
            = plat::TLiveSpelling::MarkAt(RichViewEdit1->document(), c.position());
        if (length == 0) {
            RVAPopupMenu1->popup(global);
            return;
        }
        // A marked word: the checker's suggestions and "Add" above the editing menu.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("SpellingPopupMenu"));
        // The menu hides before the chosen action runs, so it is deleted later rather than at
        // once.
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        AddSpellingItems(*menu, start, length);
        menu->addSeparator();
        menu->addActions(RVAPopupMenu1->actions());
        menu->popup(global);
    });
    RichViewEdit1CurTextStyleChanged();
}

TRichEditSurface::~TRichEditSurface() {
    // The boxes lose their focus as their tool bar goes, after this object's own part is gone,
    // and a combo box then reports its typed text as activated.
    for (QComboBox* box :
        { static_cast<QComboBox*>(cmbFont), static_cast<QComboBox*>(cmbFontSize) }) {
        box->lineEdit()->disconnect(this);
        box->disconnect(this);
    }
    // The custom colours are kept by QColorDialog for the whole program, so they are handed to the
    // host in full here, and its callback must still be valid at this point.
    if (host_.SaveCustomColors) {
        QList<QColor> colors;
        for (int i = 0; i < QColorDialog::customCount(); ++i) {
            colors.append(QColorDialog::customColor(i));
        }
        host_.SaveCustomColors(colors);
    }
}

void TRichEditSurface::btnLanguageClick() {
    auto* dialog = new plat::TLanguageDialog(Languages(), language_, this);
    dialog->setObjectName(QStringLiteral("LanguageDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (!dialog->Chosen().isEmpty()) {
            ApplyLanguage(dialog->Chosen());
        }
    });
    dialog->open();
}

QStringList TRichEditSurface::Languages() {
    return { QStringLiteral("English (US)"), QStringLiteral("Deutsch") };
}

void TRichEditSurface::SetUp(const TRichEditSurfaceHost& host) {
    host_ = host;
    const QStringList folders
        = plat::DictionaryFolders(host.UserDictionaries, host.ProgramDictionaries);
    thesaurus_->Open(folders);
    speller_->Open(folders);
    if (!host.UserDictionaries.isEmpty()) {
        speller_->SetAutoCorrectFile(
            QDir(host.UserDictionaries).filePath(QStringLiteral("Spell.cfg")));
        // The learned words are kept per user, with the login name from the environment when the
        // host gives none: a name of guest gives guest_sp.adl.
        const QString user
            = host.UserName.isEmpty() ? QString::fromLocal8Bit(qgetenv("USER")) : host.UserName;
        speller_->SetLearnedWordsFile(QDir(host.UserDictionaries).filePath(user + "_sp.adl"));
    }
    if (host.LoadCustomColors) {
        const QList<QColor> colors = host.LoadCustomColors();
        for (int i = 0; i < colors.size() && i < QColorDialog::customCount(); ++i) {
            QColorDialog::setCustomColor(i, colors[i]);
        }
    }
    SetUpActions();
    // Restarted last, once the dictionaries are open, so the text is checked against them.
    live_->Restart();
}

void TRichEditSurface::Beep() {
    QApplication::beep();
    emit Beeped();
}

// Font boxes ------------------------------------------------------------------------------

void TRichEditSurface::RichViewEdit1CurTextStyleChanged() {
    // Showing the cursor's format in the boxes must not apply it to the text. While this flag is
    // set, cmbFontClick stops after selecting the font in the list and cmbFontSizeClick does
    // nothing.
    updatingStyle_ = true;
    const QTextCharFormat f = RichViewEdit1->currentCharFormat();
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? RichViewEdit1->font().family() : families.front();
    cmbFont->setEditText(family);
    cmbFontClick();
    // A format without a size of its own reads as 0, and the editor's font size is then shown.
    // Sizes are rounded to whole points: 10.5 shows as 11.
    const double size
        = f.fontPointSize() > 0 ? f.fontPointSize() : RichViewEdit1->font().pointSizeF();
    cmbFontSize->setEditText(QString::number(std::lround(size)));
    updatingStyle_ = false;
}

// Applies the font named in the box to the selection or to what is typed next. Also called from
// RichViewEdit1CurTextStyleChanged, where updatingStyle_ reduces it to selecting the list entry.
void TRichEditSurface::cmbFontClick() {
    const QString name = cmbFont->currentText().trimmed();
    if (!updatingStyle_) {
        // The size list of the font.
        const QList<int> sizes = QFontDatabase::pointSizes(name);
        // Clearing the list also empties the edit field, so the typed size is saved and put back.
        const QString typed = cmbFontSize->currentText();
        cmbFontSize->clear();
        for (int s : sizes.isEmpty() ? QFontDatabase::standardSizes() : sizes) {
            cmbFontSize->addItem(QString::number(s));
        }
        cmbFontSize->setEditText(typed);
    }
    // The whole name must match, in either case of letters. An unknown name leaves the text as it
    // is, with a beep if the user entered it.
    const int index = cmbFont->findText(name, Qt::MatchFixedString);
    if (index < 0) {
        if (!updatingStyle_) {
            Beep();
        }
        return;
    }
    cmbFont->setCurrentIndex(index);
    if (updatingStyle_) {
        return;
    }
    QTextCharFormat f;
    f.setFontFamilies({ cmbFont->itemText(index) });
    RichViewEdit1->mergeCurrentCharFormat(f);
    RichViewEdit1->setFocus();
}

void TRichEditSurface::cmbFontSizeClick() {
    if (updatingStyle_) {
        return;
    }
    bool ok = false;
    // Whole numbers above zero are accepted; 10.5, 0 or an empty box gives a beep and changes
    // nothing.
    const int size = cmbFontSize->currentText().trimmed().toInt(&ok);
    if (!ok || size <= 0) {
        Beep();
        return;
    }
    QTextCharFormat f;
    f.setFontPointSize(size);
    RichViewEdit1->mergeCurrentCharFormat(f);
    RichViewEdit1->setFocus();
}

bool TRichEditSurface::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == RichViewEdit1) {
            const int k = key->key();
            const QString text = key->text();
            const bool delimiter = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab
                || text == u" " || text == u"," || text == u";" || text == u"." || text == u"'";
            // The key has not reached the editor yet, so the cursor still stands right after the
            // finished word. Correction comes first, so that the link is made from the corrected
            // text.
            if (delimiter) {
                AutoCorrectWord();
                if (k != Qt::Key_Period && text != u"'" && text != u".") {
                    DetectUrl();
                }
            }
            if (MoveBetweenCells(*key) || StartListItemText(*key)) {
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TRichEditSurface::StartListItemText(const QKeyEvent& key) {
    QTextCursor c = RichViewEdit1->textCursor();
    const QString text = key.text();
    // An empty block has length 1, the paragraph separator alone, so this takes just the first
    // character of an item. Ctrl and Alt combinations are left to the editor, as they are commands
    // rather than text.
    if (text.isEmpty() || !text.front().isPrint() || c.hasSelection() || !c.block().textList()
        || c.block().length() > 1 || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        return false;
    }
    // The marker shows in the font of its paragraph's text, as it does once read back: the
    // first letter typed gives it that font, in one step with the letter.
    const QTextCharFormat typed = RichViewEdit1->currentCharFormat();
    c.beginEditBlock();
    c.setBlockCharFormat(typed);
    c.insertText(text, typed);
    c.endEditBlock();
    RichViewEdit1->setTextCursor(c);
    return true;
}

// Handles Tab and Shift+Tab inside a table. Shift+Tab can arrive as Backtab or as Tab with the
// modifier, and both count as back; with Ctrl or Alt, or outside a table, the key is left to the
// editor.
bool TRichEditSurface::MoveBetweenCells(const QKeyEvent& key) {
    const bool forward = key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier);
    const bool back = key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && !forward);
    QTextTable* t = currentTable();
    if (!t || (!forward && !back) || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        return false;
    }
    const QTextTableCell cell = t->cellAt(RichViewEdit1->textCursor());
    int row = cell.row();
    int col = cell.column();
    if (!plat::StepCell(*t, row, col, forward)) {
        if (back) {
            return true; // the first cell: nowhere further back
        }
        // Tab in the last cell adds a row.
        t->appendRows(1);
        // The new row is the last one: a table of 3 rows now has 4, and the cursor goes to row 3,
        // column 0.
        row = t->rows() - 1;
        col = 0;
    }
    RichViewEdit1->setTextCursor(t->cellAt(row, col).firstCursorPosition());
    return true;
}

// Looks up the word before the cursor and replaces it when the speller has a correction; an empty
// answer leaves the text alone. The word is selected in its cursor, so insertText overwrites it.
bool TRichEditSurface::AutoCorrectWord() {
    QTextCursor word = WordBefore(RichViewEdit1->textCursor());
    const QString correction = speller_->AutoCorrection(word.selectedText());
    if (correction.isEmpty()) {
        return false;
    }
    word.insertText(correction);
    return true;
}

// Turns the word before the cursor into a link if UrlTarget knows it or, failing that, the host
// claims it as an address of its own.
bool TRichEditSurface::DetectUrl() {
    QTextCursor word = WordBefore(RichViewEdit1->textCursor());
    QString target = UrlTarget(word.selectedText());
    if (target.isEmpty() && host_.IsAppAddress && host_.IsAppAddress(word.selectedText())) {
        target = word.selectedText();
    }
    if (target.isEmpty() || word.charFormat().isAnchor()) {
        return false;
    }
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(target);
    link.setFontUnderline(true);
    // Red is in the low byte, as in the hover colour 0x0000FF, so this is blue.
    link.setForeground(plat::DocumentColor(0xFF0000));
    word.mergeCharFormat(link);
    EndLink();
    return true;
}

void TRichEditSurface::EndLink() {
    // The link ends here: what is typed next is plain text again.
    QTextCursor c = RichViewEdit1->textCursor();
    // Moving without KeepAnchor drops the selection and leaves the cursor at its end. The cursor
    // goes to the view before the format is set, because a moved cursor takes its format from the
    // text beside it and would undo the change.
    c.setPosition(c.selectionEnd());
    RichViewEdit1->setTextCursor(c);
    RichViewEdit1->setCurrentCharFormat(plat::WithoutLink(RichViewEdit1->currentCharFormat()));
}
