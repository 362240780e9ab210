#include "platform/ui/RichEditSurface.h"

#include "document/RVFReadReport.h"
#include "document/RVFReader.h"
#include "document/RichView.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/ColorDropDown.h"
#include "platform/ui/FormScale.h"
#include "platform/ui/InputHold.h"
#include "platform/ui/LanguageDialog.h"
#include "platform/ui/LinkTargets.h"
#include "platform/ui/LiveSpelling.h"
#include "platform/ui/PagePictures.h"
#include "platform/ui/PageSetupDialog.h"
#include "platform/ui/PictureFetch.h"
#include "platform/ui/RichTextExport.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/RichViewFormats.h"
#include "platform/ui/RichViewXml.h"
#include "platform/ui/Ruler.h"
#include "platform/ui/SaveFileDialog.h"
#include "platform/ui/SpellChecker.h"
#include "platform/ui/SpellDialog.h"
#include "platform/ui/TableCells.h"
#include "platform/ui/TableSizeGrid.h"
#include "platform/ui/ThesaurusChoices.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentWriter>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

constexpr char kContext[] = "TRichEditSurface";

QString Tr(const char* text) {
    return QCoreApplication::translate(kContext, text);
}

// The menus the language switch renames, by the member that holds them.
struct MenuCaption {
    QMenu* TRichEditSurface::*Menu;
    const char* Caption;
};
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
    { &TRichEditSurface::mnuAlignCell, QT_TRANSLATE_NOOP("TRichEditSurface", "Align Cell Contents") },
};
const char kExitCaption[] = QT_TRANSLATE_NOOP("TRichEditSurface", "E&xit");
const char kFontCaption[] = QT_TRANSLATE_NOOP("TRichEditSurface", "&Font...");

// "http://", "https://", "ftp://", "mailto:" and "www." start a link.
QString UrlTarget(const QString& word) {
    const QString lower = word.toLower();
    for (const char* scheme : { "http://", "https://", "ftp://", "mailto:" }) {
        if (lower.startsWith(QLatin1String(scheme)) && word.size() > qsizetype(std::strlen(scheme))) {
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
    while (start > 0 && !text[start - 1].isSpace() && text[start - 1] != u',' && text[start - 1] != u';') {
        --start;
    }
    c.setPosition(c.block().position() + start);
    c.setPosition(c.block().position() + pos, QTextCursor::KeepAnchor);
    return c;
}

// The bytes take the file's place whole or not at all; false with the reason in error.
// The formats a document is written in, with the filter of each.
constexpr std::pair<const char*, const char*> kFileFormats[] = {
    { "rvf", "RichView Files (*.rvf)" },
    { "html", "HTML Files (*.html)" },
    { "plaintext", "Text Files (*.txt)" },
    { "odf", "OpenDocument Text (*.odt)" },
    { "rvxml", "XML Files (*.xml)" },
};

QString FilterOf(const QByteArray& format) {
    for (const auto& [name, filter] : kFileFormats) {
        if (format == name) {
            return QString::fromLatin1(filter);
        }
    }
    return QString::fromLatin1(kFileFormats[0].second);
}

QByteArray FormatOfFilter(const QString& filter) {
    for (const auto& [name, known] : kFileFormats) {
        if (filter == QLatin1String(known)) {
            return name;
        }
    }
    return kFileFormats[0].first;
}

bool SaveBytes(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) >= 0 && file.commit()) {
        return true;
    }
    if (error) {
        *error = file.errorString();
    }
    return false;
}

// What the person is told of a document the reader did not read whole; empty when it was.
QString ReadNoticeText(const QString& name, const std::vector<std::string>& repairs, bool empty) {
    if (empty) {
        return QStringLiteral("%1 is empty: it opens as an empty document.").arg(name);
    }
    if (repairs.empty()) {
        return {};
    }
    QString text = QStringLiteral("%1 was not read whole:").arg(name);
    for (const std::string& repair : repairs) {
        text += QStringLiteral("\n- ") + QString::fromStdString(repair);
    }
    return text;
}

// Why a text file was not written: the character its encoding cannot hold.
QString UnencodableText(
    const QString& path, const plat::TUnencodable& refused, plat::TTextEncoding encoding) {
    const QString& c = refused.Character;
    const char32_t code = c.size() == 2 ? QChar::surrogateToUcs4(c[0], c[1]) : c[0].unicode();
    return QStringLiteral(
        "Cannot save the file %1.\nThe character \"%2\" (U+%3) in line %4 cannot be written in "
        "%5; the file was left as it was.")
        .arg(path, refused.Character, QString::number(code, 16).toUpper().rightJustified(4, u'0'),
            QString::number(refused.Line), plat::EncodingName(encoding));
}

// Runs work on a thread of its own and returns when it is done; the window goes on
// meanwhile, user input waiting.
void OffGuiThread(const std::function<void()>& work) {
    std::atomic<bool> done { false };
    std::thread worker([&] {
        work();
        done = true;
        plat::WakeWaiters();
    });
    plat::WaitPumping([&] { return done.load(); }, -1, plat::NoPoll, QEventLoop::ExcludeUserInputEvents);
    worker.join();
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
    connect(cmbFont->lineEdit(), &QLineEdit::editingFinished, this, &TRichEditSurface::cmbFontClick);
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
        RichViewEdit1->document()->setModified(false);
        rvActionOpen1OpenFile();
    });
    RichViewEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichViewEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right click deselects, then shows the editing menu.
        QTextCursor c = RichViewEdit1->cursorForPosition(pos);
        RichViewEdit1->setTextCursor(c);
        const QPoint global = RichViewEdit1->viewport()->mapToGlobal(pos);
        const auto [start, length] = plat::TLiveSpelling::MarkAt(RichViewEdit1->document(), c.position());
        if (length == 0) {
            RVAPopupMenu1->popup(global);
            return;
        }
        // A marked word: the checker's suggestions and "Add" above the editing menu.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("SpellingPopupMenu"));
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
    for (QComboBox* box : { static_cast<QComboBox*>(cmbFont), static_cast<QComboBox*>(cmbFontSize) }) {
        box->lineEdit()->disconnect(this);
        box->disconnect(this);
    }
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
    const QStringList folders = plat::DictionaryFolders(host.UserDictionaries, host.ProgramDictionaries);
    thesaurus_->Open(folders);
    speller_->Open(folders);
    if (!host.UserDictionaries.isEmpty()) {
        speller_->SetAutoCorrectFile(QDir(host.UserDictionaries).filePath(QStringLiteral("Spell.cfg")));
        const QString user = host.UserName.isEmpty() ? QString::fromLocal8Bit(qgetenv("USER")) : host.UserName;
        speller_->SetLearnedWordsFile(QDir(host.UserDictionaries).filePath(user + "_sp.adl"));
    }
    if (host.LoadCustomColors) {
        const QList<QColor> colors = host.LoadCustomColors();
        for (int i = 0; i < colors.size() && i < QColorDialog::customCount(); ++i) {
            QColorDialog::setCustomColor(i, colors[i]);
        }
    }
    SetUpActions();
    live_->Restart();
}

void TRichEditSurface::SetUpActions() {
    // The colour actions drop their swatches down; the Formatting toolbar's buttons anchor them.
    const std::pair<const char*, const char*> colorActions[] = { { "rvActionColor1", "back" },
        { "rvActionParaColor1", "para" }, { "rvActionFontColor1", "text" },
        { "rvActionFontBackColor1", "textback" } };
    for (const auto& action : colorActions) {
        const char* name = action.first;
        const char* what = action.second;
        auto& drop = colorDropDowns_[QString::fromLatin1(name)];
        if (!drop) {
            drop = new plat::TColorDropDown(ColorDialog1, this);
            drop->setObjectName(QString::fromLatin1(name) + "DropDown");
            connect(drop, &plat::TColorDropDown::ColorChosen, this,
                [this, what](const QColor& color) { applyColor(what, color); });
        }
    }
    cmbFont->setCompleter(nullptr);
    cmbFontSize->setCompleter(nullptr);
    ApplyLanguage(language_.isEmpty() ? Languages().front() : language_);
}

void TRichEditSurface::ApplyLanguage(const QString& language) {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    if (language == u"Deutsch") {
        translator_ = std::make_unique<QTranslator>();
        if (translator_->load(QStringLiteral(":/i18n/surface_de.qm"))) {
            QCoreApplication::installTranslator(translator_.get());
        } else {
            translator_.reset();
        }
    }
    language_ = language;
    for (const MenuCaption& m : kMenuCaptions) {
        (this->*m.Menu)->setTitle(Tr(m.Caption));
    }
    miExit->setText(Tr(kExitCaption));
    for (const auto& [a, caption] : actionCaptions_) {
        a->setText(Tr(caption));
    }
    if (spellDialog_) {
        spellDialog_->Retranslate();
    }
    retranslateThesaurus();
    ActionList1.at(QStringLiteral("rvActionFontEx1"))->setText(Tr(kFontCaption) + " (Advanced)");
    ActionList1.at(QStringLiteral("rvActionFont1"))->setText(Tr(kFontCaption) + " (Standard)");
}

QAction* TRichEditSurface::action(const char* name, const char* caption, std::function<void()> run) {
    auto* a = new QAction(Tr(caption), this);
    actionCaptions_.emplace_back(a, caption);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    ActionList1[a->objectName()] = a;
    return a;
}

void TRichEditSurface::buildActions() {
    TRichViewEdit* e = RichViewEdit1;
    const auto merge = [e](const std::function<void(QTextCharFormat&)>& change) {
        QTextCharFormat f;
        change(f);
        e->mergeCurrentCharFormat(f);
    };
    const auto block = [e](const std::function<void(QTextBlockFormat&)>& change) {
        QTextCursor c = e->textCursor();
        QTextBlockFormat f = c.blockFormat();
        change(f);
        c.setBlockFormat(f);
    };
    // File.
    action("rvActionNew1", QT_TRANSLATE_NOOP("TRichEditSurface", "&New"), [this] {
        if (!host_.QueryClose || host_.QueryClose()) {
            NewDocument();
        }
    });
    action("rvActionOpen1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Open..."), [this] {
        if (host_.QueryClose && !host_.QueryClose()) {
            return;
        }
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), {},
            QStringLiteral("RichView Files (*.rvf);;XML Files (*.xml);;HTML Files (*.htm *.html);;Text Files (*.txt);;All Files (*)"));
        QString error;
        if (!path.isEmpty() && !OpenFile(path, &error)) {
            QMessageBox::warning(this, QStringLiteral("Error"), error);
        } else if (!readNotice_.isEmpty()) {
            QMessageBox::warning(this, QStringLiteral("Warning"), readNotice_);
        }
    });
    action("rvActionSaveAs1", QT_TRANSLATE_NOOP("TRichEditSurface", "Save &As..."), [this] {
        QByteArray format;
        const QString path = AskSaveAsPath(this, &format);
        QString error;
        if (!path.isEmpty() && !SaveFile(path, &error, format)) {
            QMessageBox::warning(this, QStringLiteral("Error"), error);
        }
    });
    action("rvActionExport1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Export..."), [this] {
        // Beside the document, under its name.
        const QFileInfo document(fileName_.isEmpty() ? QString::fromLatin1(kDefaultFileName) : fileName_);
        const QStringList filters { FilterOf("html"), FilterOf("plaintext"), FilterOf("odf"), FilterOf("rvxml") };
        QString filter = filters.front();
        const QString proposed = document.completeBaseName() + u'.' + plat::FilterExtension(filter);
        const QString path = plat::AskSaveFileName(this, QStringLiteral("Export"),
            fileName_.isEmpty() ? proposed : document.dir().filePath(proposed), filters, &filter);
        if (path.isEmpty()) {
            return;
        }
        QString error;
        if (!ExportFile(path, FormatOfFilter(filter), &error)) {
            QMessageBox::warning(this, QStringLiteral("Error"), error);
        }
    });
    action("rvActionPageSetup1", QT_TRANSLATE_NOOP("TRichEditSurface", "Page Set&up..."),
        [this] { rvActionPageSetup1Execute(); });
    action("rvActionPrintPreview1", QT_TRANSLATE_NOOP("TRichEditSurface", "Print Pre&view"), [this] {
        QPrinter printer;
        printer.setPageLayout(pageLayout_);
        QPrintPreviewDialog preview(&printer, this);
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
        preview.exec();
    });
    action("rvActionPrint1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Print..."), [this] {
        QPrinter printer;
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
    miExit = new QAction(Tr(kExitCaption), this);
    // Edit.
    action("rvActionUndo1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Undo"), [e] { e->undo(); });
    action("rvActionRedo1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Redo"), [e] { e->redo(); });
    action("rvActionCut1", QT_TRANSLATE_NOOP("TRichEditSurface", "Cu&t"), [e] { e->cut(); });
    action("rvActionCopy1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Copy"), [e] { e->copy(); });
    action("rvActionPaste1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Paste"), [e] { e->paste(); });
    action("rvActionPasteSpecial1", QT_TRANSLATE_NOOP("TRichEditSurface", "Paste &Special..."), [e] {
        // Plain text only.
        e->insertPlainText(QApplication::clipboard()->text());
    });
    action("rvActionFind1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Find..."), [this, e] {
        const QString text = QInputDialog::getText(this, QStringLiteral("Find"), QStringLiteral("Find what:"));
        if (!text.isEmpty() && !e->SearchText(text, 2)) {
            Beep();
        }
    });
    action("rvActionFindNext1", QT_TRANSLATE_NOOP("TRichEditSurface", "Find &Next"), [this, e] {
        const QString text = e->textCursor().selectedText();
        if (!text.isEmpty() && !e->SearchText(text, 2)) {
            Beep();
        }
    });
    action("rvActionReplace1", QT_TRANSLATE_NOOP("TRichEditSurface", "R&eplace..."), [this, e] {
        const QString from = QInputDialog::getText(this, QStringLiteral("Replace"), QStringLiteral("Find what:"));
        if (from.isEmpty()) {
            return;
        }
        const QString to = QInputDialog::getText(this, QStringLiteral("Replace"), QStringLiteral("Replace with:"));
        e->moveCursor(QTextCursor::Start);
        while (e->SearchText(from, 2)) {
            e->textCursor().insertText(to);
        }
    });
    action("rvActionCharCase1", QT_TRANSLATE_NOOP("TRichEditSurface", "Character &Case"), [e] {
        QTextCursor c = e->textCursor();
        const QString s = c.selectedText();
        c.insertText(s == s.toUpper() ? s.toLower() : s.toUpper());
    });
    action("rvActionInsertPageBreak1", QT_TRANSLATE_NOOP("TRichEditSurface", "Insert Page &Break"), [block] {
        block([](QTextBlockFormat& f) { f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore); });
    });
    action("rvActionRemovePageBreak1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Remove Page Break"), [block] {
        block([](QTextBlockFormat& f) { f.setPageBreakPolicy(QTextFormat::PageBreak_Auto); });
    });
    action("rvActionSelectAll1", QT_TRANSLATE_NOOP("TRichEditSurface", "Select &All"), [e] { e->selectAll(); });
    // Font.
    action("rvActionFont1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Font..."), [this, e] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, e->currentFont(), this);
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
        const bool bold = e->fontWeight() >= QFont::DemiBold;
        merge([bold](QTextCharFormat& f) { f.setFontWeight(bold ? QFont::Normal : QFont::Bold); });
    });
    action("rvActionFontItalic1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Italic"), [e, merge] {
        const bool on = e->fontItalic();
        merge([on](QTextCharFormat& f) { f.setFontItalic(!on); });
    });
    action("rvActionFontUnderline1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Underline"), [e, merge] {
        const bool on = e->fontUnderline();
        merge([on](QTextCharFormat& f) { f.setFontUnderline(!on); });
    });
    action("rvActionFontStrikeout1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Strike Out"), [e, merge] {
        const bool on = e->currentCharFormat().fontStrikeOut();
        merge([on](QTextCharFormat& f) { f.setFontStrikeOut(!on); });
    });
    action("rvActionFontAllCaps1", QT_TRANSLATE_NOOP("TRichEditSurface", "&All Capitals"), [e, merge] {
        const bool on = e->currentCharFormat().fontCapitalization() == QFont::AllUppercase;
        merge([on](QTextCharFormat& f) { f.setFontCapitalization(on ? QFont::MixedCase : QFont::AllUppercase); });
    });
    action("rvActionFontOverline1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Overline"), [e, merge] {
        const bool on = e->currentCharFormat().fontOverline();
        merge([on](QTextCharFormat& f) { f.setFontOverline(!on); });
    });
    const auto resize = [e, merge](double step, bool relative) {
        const double size = e->currentCharFormat().fontPointSize() > 0 ? e->currentCharFormat().fontPointSize() : 10;
        const double next = std::max(1.0, relative ? size * step : size + step);
        merge([next](QTextCharFormat& f) { f.setFontPointSize(std::round(next)); });
    };
    action("rvActionFontShrink1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Shrink Font"), [resize] { resize(0.8, true); });
    action("rvActionFontGrow1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Grow Font"), [resize] { resize(1.25, true); });
    action("rvActionFontShrinkOnePoint1", QT_TRANSLATE_NOOP("TRichEditSurface", "Shrink Font by &1 Point"), [resize] { resize(-1, false); });
    action("rvActionFontGrowOnePoint1", QT_TRANSLATE_NOOP("TRichEditSurface", "Grow Font by 1 &Point"), [resize] { resize(1, false); });
    action("rvActionFontColor1", QT_TRANSLATE_NOOP("TRichEditSurface", "Text &Color..."), [this] { dropColor("rvActionFontColor1", "text"); });
    action("rvActionFontBackColor1", QT_TRANSLATE_NOOP("TRichEditSurface", "Text Bac&kground Color..."),
        [this] { dropColor("rvActionFontBackColor1", "textback"); });
    // Paragraph.
    action("rvActionParagraph1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Paragraph..."), [this, block] {
        bool ok = false;
        const int indent = QInputDialog::getInt(this, QStringLiteral("Paragraph"),
            QStringLiteral("Left indent:"), 0, 0, 1000, 1, &ok);
        if (ok) {
            block([indent](QTextBlockFormat& f) { f.setLeftMargin(indent); });
        }
    });
    action("rvActionParaBorder1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Borders and Background..."), [this] { chooseColor("para"); });
    action("rvActionAlignLeft1", QT_TRANSLATE_NOOP("TRichEditSurface", "Align &Left"), [e] { e->setAlignment(Qt::AlignLeft); });
    action("rvActionAlignCenter1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Center"), [e] { e->setAlignment(Qt::AlignHCenter); });
    action("rvActionAlignRight1", QT_TRANSLATE_NOOP("TRichEditSurface", "Align &Right"), [e] { e->setAlignment(Qt::AlignRight); });
    action("rvActionJustify1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Justify"), [e] { e->setAlignment(Qt::AlignJustify); });
    const auto list = [e](QTextListFormat::Style style) {
        QTextCursor c = e->textCursor();
        if (QTextList* l = c.currentList(); l && l->format().style() == style) {
            l->remove(c.block());
            return;
        }
        c.createList(style);
    };
    action("rvActionParaList1", QT_TRANSLATE_NOOP("TRichEditSurface", "Bullets and &Numbering..."), [list] { list(QTextListFormat::ListDisc); });
    action("rvActionParaBullets1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Bullets"), [list] { list(QTextListFormat::ListDisc); });
    action("rvActionParaNumbering1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Numbering"), [list] { list(QTextListFormat::ListDecimal); });
    action("rvActionWordWrap1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Word Wrap"), [block] {
        block([](QTextBlockFormat& f) { f.setNonBreakableLines(!f.nonBreakableLines()); });
    });
    action("rvActionIndentDec1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Decrease Indent"), [block] {
        block([](QTextBlockFormat& f) { f.setLeftMargin(std::max(0.0, f.leftMargin() - 24)); });
    });
    action("rvActionIndentInc1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Increase Indent"), [block] {
        block([](QTextBlockFormat& f) { f.setLeftMargin(f.leftMargin() + 24); });
    });
    action("rvActionLineSpacing1001", QT_TRANSLATE_NOOP("TRichEditSurface", "&Single Line Spacing"), [block] {
        block([](QTextBlockFormat& f) { f.setLineHeight(100, QTextBlockFormat::ProportionalHeight); });
    });
    action("rvActionLineSpacing1501", QT_TRANSLATE_NOOP("TRichEditSurface", "1.5 Lines"), [block] {
        block([](QTextBlockFormat& f) { f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); });
    });
    action("rvActionLineSpacing2001", QT_TRANSLATE_NOOP("TRichEditSurface", "&Double Line Spacing"), [block] {
        block([](QTextBlockFormat& f) { f.setLineHeight(200, QTextBlockFormat::ProportionalHeight); });
    });
    action("rvActionParaColor1", QT_TRANSLATE_NOOP("TRichEditSurface", "Paragraph Back&ground Color..."),
        [this] { dropColor("rvActionParaColor1", "para"); });
    // Format.
    action("rvActionBackground1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Background..."), [this] { chooseColor("back"); });
    action("rvActionColor1", QT_TRANSLATE_NOOP("TRichEditSurface", "Background &Color..."), [this] { dropColor("rvActionColor1", "back"); });
    action("rvActionSpell1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Spell Check..."), [this] { showSpellDialog(); });
    action("rvActionThesaurus1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Thesaurus..."), [this] { showThesaurus(); });
    action("rvActionFillColor1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Fill Color..."), [this] { chooseColor("para"); });
    action("rvActionItemProperties1", QT_TRANSLATE_NOOP("TRichEditSurface", "Object &Properties..."), [this, e] {
        QTextCursor c = e->textCursor();
        QTextCharFormat f = c.charFormat();
        if (!f.isImageFormat()) {
            return;
        }
        QTextImageFormat image = f.toImageFormat();
        bool ok = false;
        const int width = QInputDialog::getInt(this, QStringLiteral("Object Properties"),
            QStringLiteral("Width:"), static_cast<int>(image.width()), 1, 10000, 1, &ok);
        if (ok) {
            image.setWidth(width);
            c.setCharFormat(image);
        }
    });
    // Insert.
    action("rvActionInsertFile1", QT_TRANSLATE_NOOP("TRichEditSurface", "&File..."), [this, e] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Insert File"));
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            return;
        }
        const QByteArray bytes = file.readAll();
        if (!path.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)) {
            e->insertPlainText(plat::DecodeTextFile(bytes).Text);
            return;
        }
        // An inserted document merges its styles into the sheet.
        TCustomRichView piece;
        piece.Style = e->Model().Style;
        QString why;
        if (!ReadRichViewXml(bytes, piece, true, &why)) {
            QMessageBox::warning(this, QStringLiteral("Error"), why);
            return;
        }
        plat::MemoryStream rvf;
        piece.WriteRvfStream(rvf);
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(plat::kRvfMimeType),
            QByteArray(rvf.Bytes().data(), static_cast<qsizetype>(rvf.Bytes().size())));
        e->insertFromMimeDataPublic(data);
        delete data;
    });
    action("rvActionInsertPicture1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Picture..."), [this, e] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Insert Picture"), {},
            QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.ico)"));
        const QImage image(path);
        if (image.isNull()) {
            return;
        }
        auto* data = new QMimeData;
        data->setImageData(image);
        e->insertFromMimeDataPublic(data);
        delete data;
    });
    action("rvActionInsertHLine1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Horizontal Line"), [e] {
        QTextCursor c = e->textCursor();
        c.insertHtml(QStringLiteral("<hr/>"));
    });
    action("rvActionInsertHyperlink1", QT_TRANSLATE_NOOP("TRichEditSurface", "Hypertext &Link..."), [this, e] {
        bool ok = false;
        const QString target = QInputDialog::getText(this, QStringLiteral("Hyperlink"),
            QStringLiteral("Target:"), QLineEdit::Normal, e->textCursor().charFormat().anchorHref(), &ok);
        if (!ok) {
            return;
        }
        QTextCursor c = e->textCursor();
        QTextCharFormat f;
        f.setAnchor(!target.isEmpty());
        f.setAnchorHref(target);
        f.setFontUnderline(!target.isEmpty());
        if (!c.hasSelection()) {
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
        const uint value = code.toUInt(&ok, 16);
        if (ok && value > 0 && value < 0x110000) {
            e->insertPlainText(QString::fromUcs4(reinterpret_cast<const char32_t*>(&value), 1));
        }
    });
    // Table.
    action("rvActionInsertTable1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Insert Table..."), [this] { pmFakeDropDownPopup(); });
    action("rvActionTableInsertColLeft1", QT_TRANSLATE_NOOP("TRichEditSurface", "Insert Column &Left"), [this] { InsertColumns(true); });
    action("rvActionTableInsertColRight1", QT_TRANSLATE_NOOP("TRichEditSurface", "Insert Column &Right"), [this] { InsertColumns(false); });
    action("rvActionTableInsertRowsAbove1", QT_TRANSLATE_NOOP("TRichEditSurface", "Insert Row &Above"), [this] { InsertRows(true); });
    action("rvActionTableInsertRowsBelow1", QT_TRANSLATE_NOOP("TRichEditSurface", "Insert Row &Below"), [this] { InsertRows(false); });
    action("rvActionTableDeleteRows1", QT_TRANSLATE_NOOP("TRichEditSurface", "Delete R&ows"), [this] { DeleteRows(); });
    action("rvActionTableDeleteCols1", QT_TRANSLATE_NOOP("TRichEditSurface", "Delete Col&umns"), [this] { DeleteColumns(); });
    action("rvActionTableDeleteTable1", QT_TRANSLATE_NOOP("TRichEditSurface", "Delete &Table"), [this] { DeleteTable(); });
    action("rvActionTableSelectTable1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Table"), [this, e] {
        if (QTextTable* t = currentTable()) {
            QTextCursor c = t->firstCursorPosition();
            c.setPosition(t->lastCursorPosition().position(), QTextCursor::KeepAnchor);
            e->setTextCursor(c);
        }
    });
    action("rvActionTableSelectCols1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Columns"), [this, e] {
        if (QTextTable* t = currentTable()) {
            const int col = t->cellAt(e->textCursor()).column();
            QTextCursor c = t->cellAt(0, col).firstCursorPosition();
            c.setPosition(t->cellAt(t->rows() - 1, col).lastCursorPosition().position(), QTextCursor::KeepAnchor);
            e->setTextCursor(c);
        }
    });
    action("rvActionTableSelectRows1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Rows"), [this, e] {
        if (QTextTable* t = currentTable()) {
            const int row = t->cellAt(e->textCursor()).row();
            QTextCursor c = t->cellAt(row, 0).firstCursorPosition();
            c.setPosition(t->cellAt(row, t->columns() - 1).lastCursorPosition().position(), QTextCursor::KeepAnchor);
            e->setTextCursor(c);
        }
    });
    action("rvActionTableSelectCell1", QT_TRANSLATE_NOOP("TRichEditSurface", "C&ell"), [this, e] {
        if (QTextTable* t = currentTable()) {
            const QTextTableCell cell = t->cellAt(e->textCursor());
            QTextCursor c = cell.firstCursorPosition();
            c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            e->setTextCursor(c);
        }
    });
    action("rvActionTableCellVAlignTop1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Top"), [this] { AlignCells(CellAlign::Top); });
    action("rvActionTableCellVAlignMiddle1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Middle"), [this] { AlignCells(CellAlign::Middle); });
    action("rvActionTableCellVAlignBottom1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Bottom"), [this] { AlignCells(CellAlign::Bottom); });
    action("rvActionTableCellVAlignDefault1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Default"), [this] { AlignCells(CellAlign::Default); });
    action("rvActionTableCellLeftBorder1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Left Border"), [this] { SetCellBorders(Border::Left); });
    action("rvActionTableCellTopBorder1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Top Border"), [this] { SetCellBorders(Border::Top); });
    action("rvActionTableCellRightBorder1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Right Border"), [this] { SetCellBorders(Border::Right); });
    action("rvActionTableCellBottomBorder1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Bottom Border"), [this] { SetCellBorders(Border::Bottom); });
    action("rvActionTableCellAllBorders1", QT_TRANSLATE_NOOP("TRichEditSurface", "&All Borders"), [this] { SetCellBorders(Border::All); });
    action("rvActionTableCellNoBorders1", QT_TRANSLATE_NOOP("TRichEditSurface", "&No Borders"), [this] { SetCellBorders(Border::None); });
    action("rvActionTableSplitCells1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Split Cells..."), [this] { SplitCells(); });
    action("rvActionTableMergeCells1", QT_TRANSLATE_NOOP("TRichEditSurface", "&Merge Cells"), [this] { MergeCells(); });
    action("rvActionTableGrid1", QT_TRANSLATE_NOOP("TRichEditSurface", "Show &Grid Lines"), [this] {
        if (QTextTable* t = currentTable()) {
            QTextTableFormat f = t->format();
            f.setBorder(f.border() > 0 ? 0 : 1);
            t->setFormat(f);
        }
    });
    action("rvActionTableProperties1", QT_TRANSLATE_NOOP("TRichEditSurface", "Table &Properties..."), [this] {
        if (QTextTable* t = currentTable()) {
            QInputDialog dialog(this);
            dialog.setWindowTitle(QStringLiteral("Table Properties"));
            dialog.setLabelText(QStringLiteral("Cell padding:"));
            dialog.setIntRange(0, 100);
            dialog.setIntValue(static_cast<int>(t->format().cellPadding()));
            // Its layout keeps its own least size; a size given before it shows stays.
            const QSize hint = dialog.sizeHint();
            dialog.resize(std::max(hint.width(), plat::TitleBarWidth(dialog)), hint.height());
            if (dialog.exec() == QDialog::Accepted) {
                QTextTableFormat f = t->format();
                f.setCellPadding(dialog.intValue());
                t->setFormat(f);
            }
        }
    });
    action("rvActionShowSpecialCharacters1", QT_TRANSLATE_NOOP("TRichEditSurface", "Nonprinting Characters"), [e] {
        QTextOption o = e->document()->defaultTextOption();
        o.setFlags(o.flags() ^ (QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators));
        e->document()->setDefaultTextOption(o);
    });
}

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
        addAction(a);
    }
}

void TRichEditSurface::buildMenus() {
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
    add(mnuFile, { "rvActionNew1", "rvActionOpen1", "rvActionSaveAs1", "rvActionExport1", "-",
                     "rvActionPageSetup1", "rvActionPrintPreview1", "rvActionPrint1" });
    mnuEdit = new QMenu(this);
    add(mnuEdit, { "rvActionUndo1", "rvActionRedo1", "-", "rvActionCut1", "rvActionCopy1",
                     "rvActionPaste1", "rvActionPasteSpecial1", "-", "rvActionFind1", "rvActionFindNext1",
                     "rvActionReplace1", "-", "rvActionCharCase1", "-", "rvActionInsertPageBreak1",
                     "rvActionRemovePageBreak1", "-", "rvActionSelectAll1" });
    mnuFont = new QMenu(this);
    add(mnuFont, { "rvActionFont1", "rvActionFontEx1" });
    mnuStyle = mnuFont->addMenu(QString());
    add(mnuStyle, { "rvActionFontBold1", "rvActionFontItalic1", "rvActionFontUnderline1",
                      "rvActionFontStrikeout1", "rvActionFontAllCaps1", "rvActionFontOverline1" });
    mnuSize = mnuFont->addMenu(QString());
    add(mnuSize, { "rvActionFontShrink1", "rvActionFontGrow1", "rvActionFontShrinkOnePoint1",
                     "rvActionFontGrowOnePoint1" });
    add(mnuFont, { "-", "rvActionFontColor1", "rvActionFontBackColor1" });
    mnuParagraph = new QMenu(this);
    add(mnuParagraph, { "rvActionParagraph1", "rvActionParaBorder1", "-", "rvActionAlignLeft1",
                          "rvActionAlignCenter1", "rvActionAlignRight1", "rvActionJustify1", "-",
                          "rvActionParaList1", "rvActionParaBullets1", "rvActionParaNumbering1", "-",
                          "rvActionWordWrap1", "rvActionIndentDec1", "rvActionIndentInc1", "-",
                          "rvActionLineSpacing1001", "rvActionLineSpacing1501", "rvActionLineSpacing2001",
                          "-", "rvActionParaColor1" });
    mnuFormat = new QMenu(this);
    add(mnuFormat, { "rvActionBackground1", "rvActionColor1", "-", "rvActionSpell1",
                       "rvActionThesaurus1", "-", "rvActionFillColor1", "rvActionItemProperties1" });
    mnuInsert = new QMenu(this);
    add(mnuInsert, { "rvActionInsertFile1", "rvActionInsertPicture1", "rvActionInsertHLine1",
                       "rvActionInsertHyperlink1", "rvActionInsertSymbol1" });
    mnuTable = new QMenu(this);
    add(mnuTable, { "rvActionInsertTable1", "-", "rvActionTableInsertColLeft1",
                      "rvActionTableInsertColRight1", "rvActionTableInsertRowsAbove1",
                      "rvActionTableInsertRowsBelow1", "-", "rvActionTableDeleteRows1",
                      "rvActionTableDeleteCols1", "rvActionTableDeleteTable1", "-" });
    mnuSelect = mnuTable->addMenu(QString());
    add(mnuSelect, { "rvActionTableSelectTable1", "rvActionTableSelectCols1",
                       "rvActionTableSelectRows1", "rvActionTableSelectCell1" });
    mnuAlignCell = mnuTable->addMenu(QString());
    add(mnuAlignCell, { "rvActionTableCellVAlignTop1", "rvActionTableCellVAlignMiddle1",
                          "rvActionTableCellVAlignBottom1", "rvActionTableCellVAlignDefault1" });
    mnuCellBorders = mnuTable->addMenu(QString());
    add(mnuCellBorders, { "rvActionTableCellLeftBorder1", "rvActionTableCellTopBorder1",
                            "rvActionTableCellRightBorder1", "rvActionTableCellBottomBorder1",
                            "rvActionTableCellAllBorders1", "rvActionTableCellNoBorders1" });
    add(mnuTable, { "-", "rvActionTableSplitCells1", "rvActionTableMergeCells1", "-",
                      "rvActionTableGrid1", "rvActionTableProperties1" });
    RVAPopupMenu1 = new QMenu(this);
    add(RVAPopupMenu1, { "rvActionCut1", "rvActionCopy1", "rvActionPaste1", "-",
                           "rvActionFont1", "rvActionParagraph1", "-", "rvActionInsertHyperlink1",
                           "rvActionItemProperties1" });
}

void TRichEditSurface::buildToolBars() {
    const auto bar = [this](const char* name, std::initializer_list<const char*> names) {
        auto* tb = new plat::ToolRow(QString::fromLatin1(name), this);
        tb->setObjectName(QString::fromLatin1(name));
        for (const char* n : names) {
            tb->addAction(ActionList1.at(QString::fromLatin1(n)));
        }
        return tb;
    };
    tbMain = bar("Main", { "rvActionNew1", "rvActionOpen1", "rvActionSaveAs1", "rvActionPrintPreview1",
                             "rvActionQuickPrint1", "rvActionFind1", "rvActionReplace1", "rvActionCut1",
                             "rvActionCopy1", "rvActionPaste1", "rvActionUndo1", "rvActionRedo1",
                             "rvActionInsertPicture1", "rvActionInsertTable1", "rvActionInsertHyperlink1",
                             "rvActionShowSpecialCharacters1" });
    tbFormatting = bar("Formatting", { "rvActionFontBold1", "rvActionFontItalic1",
                                         "rvActionFontUnderline1", "rvActionFontStrikeout1",
                                         "rvActionFontOverline1", "rvActionFontGrowOnePoint1",
                                         "rvActionFontShrinkOnePoint1", "rvActionFontColor1",
                                         "rvActionFontBackColor1", "rvActionAlignLeft1",
                                         "rvActionAlignCenter1", "rvActionAlignRight1", "rvActionJustify1",
                                         "rvActionParaBullets1", "rvActionParaNumbering1",
                                         "rvActionIndentDec1", "rvActionIndentInc1", "rvActionParaColor1" });
    tbTable = bar("Table", { "rvActionTableInsertColLeft1", "rvActionTableInsertColRight1",
                               "rvActionTableInsertRowsAbove1", "rvActionTableInsertRowsBelow1",
                               "rvActionTableDeleteRows1", "rvActionTableDeleteCols1",
                               "rvActionTableDeleteTable1", "rvActionTableMergeCells1",
                               "rvActionTableSplitCells1" });
    tbCellBorders = bar("Cell Borders", { "rvActionTableCellLeftBorder1", "rvActionTableCellTopBorder1",
                                            "rvActionTableCellRightBorder1", "rvActionTableCellBottomBorder1",
                                            "rvActionTableCellAllBorders1", "rvActionTableCellNoBorders1" });
    // The Insert Table button's arrow drops the table-size grid down.
    pmFakeDropDown = new QMenu(this);
    pmFakeDropDown->setObjectName(QStringLiteral("pmFakeDropDown"));
    tableGrid_ = new plat::TTableSizeGrid(pmFakeDropDown);
    auto* gridAction = new QWidgetAction(pmFakeDropDown);
    gridAction->setDefaultWidget(tableGrid_);
    pmFakeDropDown->addAction(gridAction);
    connect(pmFakeDropDown, &QMenu::aboutToShow, tableGrid_, &plat::TTableSizeGrid::Reset);
    connect(tableGrid_, &plat::TTableSizeGrid::TableChosen, this, [this](int rows, int cols) {
        pmFakeDropDown->close();
        InsertTable(rows, cols);
    });
    connect(tableGrid_, &plat::TTableSizeGrid::Cancelled, pmFakeDropDown, &QMenu::close);
    if (auto* button = qobject_cast<QToolButton*>(tbMain->widgetForAction(ActionList1.at(QStringLiteral("rvActionInsertTable1"))))) {
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setMenu(pmFakeDropDown);
    }
    tbFont = new plat::ToolRow(QStringLiteral("Font"), this);
    tbFont->setObjectName(QStringLiteral("Font"));
    tbFont->addWidget(cmbFont);
    tbFont->addWidget(cmbFontSize);
    tbFont->addWidget(btnLanguage);
}

void TRichEditSurface::Beep() {
    QApplication::beep();
    emit Beeped();
}

// Documents -------------------------------------------------------------------------------

void TRichEditSurface::NewDocument() {
    RichViewEdit1->Model().RVData.Clear();
    RichViewEdit1->Format();
    fileName_.clear();
    fileFormat_ = "rvf";
    textFormat_ = {};
    readNotice_.clear();
    live_->Restart();
    emit DocumentChanged();
}

bool TRichEditSurface::OpenFile(const QString& path, QString* error, bool documentFormat) {
    const QString suffix = documentFormat ? QString() : QFileInfo(path).suffix().toLower();
    const auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(file.errorString());
    }
    const QByteArray bytes = file.readAll();
    QByteArray format = "rvf";
    plat::TTextFileFormat textFormat;
    QString notice;
    if (suffix == u"xml") {
        format = "rvxml";
        // Loading replaces the styles; other programs' XML is refused with the reason.
        auto model = std::make_unique<TCustomRichView>();
        model->Style = RichViewEdit1->Model().Style;
        QString why;
        if (!ReadRichViewXml(bytes, *model, false, &why)) {
            return fail(why);
        }
        RichViewEdit1->ShowModel(std::move(model));
        RichViewEdit1->FinishLoading();
    } else if (suffix == u"htm" || suffix == u"html") {
        format = "html";
        RichViewEdit1->Clear();
        RichViewEdit1->setHtml(QString::fromUtf8(bytes));
        // An exported page's pictures lie beside it; those of the web are fetched.
        plat::LoadPagePictures(*RichViewEdit1->document(), QFileInfo(path).absolutePath());
        pictures_->FetchMissing();
    } else if (suffix == u"txt") {
        format = "plaintext";
        // Saved back in the encoding and line ends it is read in.
        plat::TTextFileContent content = plat::DecodeTextFile(bytes);
        RichViewEdit1->Clear();
        RichViewEdit1->setPlainText(content.Text);
        textFormat = content.Format;
    } else {
        // Whatever the extension, the document format; a failed read keeps what was shown.
        // A large document is read on a worker while the window goes on.
        auto model = std::make_unique<TCustomRichView>();
        model->Style = RichViewEdit1->Model().Style;
        bool read = false;
        std::string why;
        std::vector<std::string> repairs;
        OffGuiThread([&] {
            plat::MemoryStream stream(bytes.toStdString());
            const TRVFReadStatus status = model->ReadRvfStream(stream);
            read = status.Success;
            why = status.Error;
            repairs = RvfReadRepairs(status);
        });
        if (!read) {
            return fail(QStringLiteral("Error loading file.\n%1 is not a RichView document: %2.")
                            .arg(QFileInfo(path).fileName(), QString::fromStdString(why)));
        }
        notice = ReadNoticeText(QFileInfo(path).fileName(), repairs, bytes.isEmpty());
        // A large document shows in slices; editing starts when it is whole.
        RichViewEdit1->setReadOnly(true);
        RichViewEdit1->ShowModel(std::move(model));
        if (!RichViewEdit1->Loading()) {
            RichViewEdit1->setReadOnly(false);
        }
    }
    fileName_ = path;
    fileFormat_ = format;
    textFormat_ = textFormat;
    readNotice_ = notice;
    RichViewEdit1->document()->setModified(false);
    rvActionOpen1OpenFile();
    emit DocumentChanged();
    return true;
}

void TRichEditSurface::rvActionOpen1OpenFile() {
    const QTextBlock first = RichViewEdit1->cursorForPosition(QPoint(0, 0)).block();
    live_->Restart(first);
}

bool TRichEditSurface::SaveFile(const QString& path, QString* error, const QByteArray& format) {
    if (saving_) {
        if (error) {
            *error = QStringLiteral("Cannot save the file %1 while the document is being saved.")
                         .arg(path);
        }
        return false;
    }
    // The save processes events while it reads and writes the document: what the person
    // does meanwhile waits for its end, so that the file holds the document as it was.
    const QScopedValueRollback saving(saving_, true);
    const plat::TInputHold hold(RichViewEdit1);
    const QByteArray as = format.isEmpty() ? fileFormat_ : format;
    if (as != "rvf") {
        if (!ExportFile(path, as, error)) {
            return false;
        }
    } else {
        RichViewEdit1->UpdateModel(true);
        // The model is plain data, which nothing changes while user input waits: it is written
        // and synced to the disk on a worker, as that may take long on a busy disk.
        const std::string name = QFile::encodeName(path).toStdString();
        bool saved = false;
        OffGuiThread([&] {
            plat::MemoryStream stream;
            saved = RichViewEdit1->Model().WriteRvfStream(stream) && plat::WriteFileAtomic(name, stream.Bytes());
        });
        if (!saved) {
            if (error) {
                *error = QStringLiteral("Cannot save the file %1.").arg(path);
            }
            return false;
        }
    }
    fileName_ = path;
    fileFormat_ = as;
    RichViewEdit1->document()->setModified(false);
    emit DocumentChanged();
    return true;
}

QString TRichEditSurface::AskSaveAsPath(QWidget* parent, QByteArray* format) const {
    QStringList filters { FilterOf("rvf") };
    QString filter = FilterOf(fileFormat_);
    if (!filters.contains(filter)) {
        filters.append(filter);
    }
    const QString path = plat::AskSaveFileName(parent, QStringLiteral("Save As"),
        fileName_.isEmpty() ? QString::fromLatin1(kDefaultFileName) : fileName_, filters, &filter);
    if (format) {
        *format = FormatOfFilter(filter);
    }
    return path;
}

bool TRichEditSurface::ExportFile(const QString& path, const QByteArray& format, QString* error) {
    RichViewEdit1->FinishLoading();
    if (format == "rvxml") {
        RichViewEdit1->UpdateModel();
        return SaveBytes(path, WriteRichViewXml(RichViewEdit1->Model()), error);
    }
    if (format == "html") {
        return plat::ExportHtml(*RichViewEdit1->document(), path, error);
    }
    if (format == "plaintext") {
        const auto bytes
            = plat::EncodeTextFile(plat::ExportPlainText(*RichViewEdit1->document()), textFormat_);
        if (const auto* refused = std::get_if<plat::TUnencodable>(&bytes)) {
            if (error) {
                *error = UnencodableText(path, *refused, textFormat_.Encoding);
            }
            return false;
        }
        return SaveBytes(path, std::get<QByteArray>(bytes), error);
    }
    QTextDocumentWriter writer(path, format);
    if (!writer.write(RichViewEdit1->document())) {
        if (error) {
            *error = plat::WriterFailureText(writer);
        }
        return false;
    }
    return true;
}

bool TRichEditSurface::MayCloseDocument(const TAsk& ask, const std::function<bool()>& save) const {
    if (!RichViewEdit1->document()->isModified()) {
        return true;
    }
    const QString name
        = QFileInfo(fileName_.isEmpty() ? QString::fromLatin1(kDefaultFileName) : fileName_).fileName();
    switch (ask(QMessageBox::Question, QStringLiteral("Confirm"), QStringLiteral("Save changes to %1?").arg(name),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TRichEditSurface::PrintTo(QPrinter& printer) {
    RichViewEdit1->FinishLoading();
    printer.setPageSize(pageLayout_.pageSize());
    printer.setPageOrientation(pageLayout_.orientation());
    printer.setPageMargins(pageLayout_.margins(QPageLayout::Millimeter), QPageLayout::Millimeter);
    if (printer.docName().isEmpty() && !printTitle_.isEmpty()) {
        printer.setDocName(printTitle_);
    }
    if (printer.docName().isEmpty()) {
        printer.setDocName(QFileInfo(fileName_.isEmpty() ? QString::fromLatin1(kDefaultFileName) : fileName_).fileName());
    }
    RichViewEdit1->Print(printer);
}

void TRichEditSurface::SetPageLayout(const QPageLayout& layout) {
    pageLayout_ = layout;
    RVAControlPanel1MarginsChanged();
}

void TRichEditSurface::RVAControlPanel1MarginsChanged() {
    // The text wraps where printed lines do, and the ruler shows that width.
    const qreal textPoints = pageLayout_.paintRect(QPageLayout::Point).width();
    const int textPixels = qRound(textPoints * RichViewEdit1->logicalDpiX() / 72.0);
    RichViewEdit1->setLineWrapMode(QTextEdit::FixedPixelWidth);
    RichViewEdit1->setLineWrapColumnOrWidth(
        textPixels + 2 * qRound(RichViewEdit1->document()->documentMargin()));
    RVRuler1->Follow();
}

void TRichEditSurface::rvActionPageSetup1Execute() {
    auto* dialog = new plat::TPageSetupDialog(pageLayout_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    pageDialog_ = dialog;
    connect(dialog, &QDialog::accepted, this, [this, dialog] { SetPageLayout(dialog->Layout()); });
    dialog->open();
}

QDialog* TRichEditSurface::PageSetupDialog() const {
    return pageDialog_;
}

// Font boxes ------------------------------------------------------------------------------

void TRichEditSurface::RichViewEdit1CurTextStyleChanged() {
    updatingStyle_ = true;
    const QTextCharFormat f = RichViewEdit1->currentCharFormat();
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? RichViewEdit1->font().family() : families.front();
    cmbFont->setEditText(family);
    cmbFontClick();
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : RichViewEdit1->font().pointSizeF();
    cmbFontSize->setEditText(QString::number(std::lround(size)));
    updatingStyle_ = false;
}

void TRichEditSurface::cmbFontClick() {
    const QString name = cmbFont->currentText().trimmed();
    if (!updatingStyle_) {
        // The size list of the font.
        const QList<int> sizes = QFontDatabase::pointSizes(name);
        const QString typed = cmbFontSize->currentText();
        cmbFontSize->clear();
        for (int s : sizes.isEmpty() ? QFontDatabase::standardSizes() : sizes) {
            cmbFontSize->addItem(QString::number(s));
        }
        cmbFontSize->setEditText(typed);
    }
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
            if (delimiter) {
                AutoCorrectWord();
                if (k != Qt::Key_Period && text != u"'" && text != u".") {
                    DetectUrl();
                }
            }
            if (MoveBetweenCells(*key)) {
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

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
        row = t->rows() - 1;
        col = 0;
    }
    RichViewEdit1->setTextCursor(t->cellAt(row, col).firstCursorPosition());
    return true;
}

bool TRichEditSurface::AutoCorrectWord() {
    QTextCursor word = WordBefore(RichViewEdit1->textCursor());
    const QString correction = speller_->AutoCorrection(word.selectedText());
    if (correction.isEmpty()) {
        return false;
    }
    word.insertText(correction);
    return true;
}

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
    link.setForeground(plat::DocumentColor(0xFF0000));
    word.mergeCharFormat(link);
    EndLink();
    return true;
}

void TRichEditSurface::EndLink() {
    // The link ends here: what is typed next is plain text again.
    QTextCursor c = RichViewEdit1->textCursor();
    c.setPosition(c.selectionEnd());
    RichViewEdit1->setTextCursor(c);
    QTextCharFormat plain = RichViewEdit1->currentCharFormat();
    plain.setAnchor(false);
    plain.setAnchorHref(QString());
    plain.clearProperty(QTextFormat::AnchorHref);
    plain.setFontUnderline(false);
    plain.clearForeground();
    RichViewEdit1->setCurrentCharFormat(plain);
}

// Spelling --------------------------------------------------------------------------------

void TRichEditSurface::AddSpellingItems(QMenu& menu, int start, int length) {
    QTextCursor word(RichViewEdit1->document());
    word.setPosition(start);
    word.setPosition(start + length, QTextCursor::KeepAnchor);
    const QString text = word.selectedText();
    const QStringList suggestions = speller_->Suggestions(text);
    for (const QString& suggestion : suggestions) {
        menu.addAction(suggestion, this, [word, suggestion]() mutable {
            word.insertText(suggestion);
        });
    }
    if (suggestions.isEmpty()) {
        menu.addAction(tr("(no suggestions)"))->setEnabled(false);
    }
    menu.addSeparator();
    menu.addAction(tr("&Add"), this, [this, text] { RVAddictSpell31ParserIgnoreWord(text, true); });
}

void TRichEditSurface::RVAddictSpell31ParserIgnoreWord(const QString& word, bool add) {
    if (add) {
        speller_->Add(word);
    } else {
        speller_->IgnoreAll(word);
    }
    live_->Restart();
    live_->Finish();
}

plat::TSpellDialog* TRichEditSurface::SpellDialog() const {
    return spellDialog_;
}

void TRichEditSurface::showSpellDialog() {
    delete spellDialog_;
    spellDialog_ = new plat::TSpellDialog(RichViewEdit1, *speller_, this);
    spellDialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(spellDialog_, &plat::TSpellDialog::IgnoreWord, this, &TRichEditSurface::RVAddictSpell31ParserIgnoreWord);
    spellDialog_->open();
}

void TRichEditSurface::showThesaurus() {
    QTextCursor c = RichViewEdit1->textCursor();
    if (!c.hasSelection()) {
        c.select(QTextCursor::WordUnderCursor);
    }
    const QString word = c.selectedText();
    const std::vector<plat::TThesaurusChoice> choices = plat::ThesaurusChoices(thesaurus_->Lookup(word));
    QStringList items;
    for (const plat::TThesaurusChoice& choice : choices) {
        items.append(choice.Shown);
    }
    if (items.isEmpty()) {
        Beep();
        return;
    }
    auto* box = new QInputDialog(this);
    box->setObjectName(QStringLiteral("ThesaurusBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setLabelText(word);
    box->setComboBoxItems(items);
    box->setComboBoxEditable(false);
    thesaurusBox_ = box;
    retranslateThesaurus();
    connect(box, &QInputDialog::textValueSelected, this, [c, choices](const QString& chosen) mutable {
        for (const plat::TThesaurusChoice& choice : choices) {
            if (choice.Shown == chosen) {
                c.insertText(choice.Term);
                return;
            }
        }
    });
    box->open();
}

QInputDialog* TRichEditSurface::ThesaurusBox() const {
    return thesaurusBox_;
}

void TRichEditSurface::retranslateThesaurus() {
    if (!thesaurusBox_) {
        return;
    }
    thesaurusBox_->setWindowTitle(Tr(QT_TRANSLATE_NOOP("TRichEditSurface", "Thesaurus")));
    thesaurusBox_->setOkButtonText(Tr(QT_TRANSLATE_NOOP("TRichEditSurface", "OK")));
    thesaurusBox_->setCancelButtonText(Tr(QT_TRANSLATE_NOOP("TRichEditSurface", "Cancel")));
}

void TRichEditSurface::chooseColor(const char* what) {
    const QColor color = ColorDialog1->getColor(Qt::white, this, QStringLiteral("Color"),
        QColorDialog::DontUseNativeDialog);
    applyColor(what, color);
}

plat::TColorDropDown* TRichEditSurface::ColorDropDown(const QString& actionName) const {
    const auto found = colorDropDowns_.find(actionName);
    return found == colorDropDowns_.end() ? nullptr : found->second;
}

void TRichEditSurface::dropColor(const char* actionName, const char* what) {
    plat::TColorDropDown* drop = ColorDropDown(QString::fromLatin1(actionName));
    if (!drop) {
        chooseColor(what);
        return;
    }
    QAction* a = ActionList1.at(QString::fromLatin1(actionName));
    drop->Popup(qobject_cast<QAbstractButton*>(tbFormatting->widgetForAction(a)));
}

void TRichEditSurface::applyColor(const char* what, const QColor& color) {
    if (!color.isValid()) {
        return;
    }
    const std::string kind = what;
    if (kind == "text") {
        QTextCharFormat f;
        f.setForeground(color);
        RichViewEdit1->mergeCurrentCharFormat(f);
    } else if (kind == "textback") {
        QTextCharFormat f;
        f.setBackground(color);
        RichViewEdit1->mergeCurrentCharFormat(f);
    } else if (kind == "para") {
        QTextCursor c = RichViewEdit1->textCursor();
        QTextBlockFormat f = c.blockFormat();
        f.setBackground(color);
        c.setBlockFormat(f);
    } else {
        QTextFrameFormat root = RichViewEdit1->document()->rootFrame()->frameFormat();
        root.setBackground(color);
        RichViewEdit1->document()->rootFrame()->setFrameFormat(root);
    }
}

// Tables ----------------------------------------------------------------------------------

void TRichEditSurface::pmFakeDropDownPopup() {
    QWidget* button = tbMain->widgetForAction(ActionList1.at(QStringLiteral("rvActionInsertTable1")));
    const QPoint at = button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
    pmFakeDropDown->popup(at);
}

QTextTable* TRichEditSurface::currentTable() const {
    return RichViewEdit1->textCursor().currentTable();
}

void TRichEditSurface::InsertTable(int rows, int cols) {
    QTextTableFormat f;
    f.setBorder(1);
    f.setCellPadding(1);
    f.setCellSpacing(2);
    // The page's width in equal columns: empty columns would shrink to nothing.
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    f.setColumnWidthConstraints(
        QList<QTextLength>(cols, QTextLength(QTextLength::PercentageLength, 100.0 / std::max(1, cols))));
    // Typing goes on in the first cell.
    QTextCursor c = RichViewEdit1->textCursor();
    c.insertTable(rows, cols, f);
    RichViewEdit1->setTextCursor(c);
}

void TRichEditSurface::InsertRows(bool above) {
    if (QTextTable* t = currentTable()) {
        const QTextTableCell cell = t->cellAt(RichViewEdit1->textCursor());
        t->insertRows(above ? cell.row() : cell.row() + cell.rowSpan(), 1);
    }
}

void TRichEditSurface::InsertColumns(bool left) {
    if (QTextTable* t = currentTable()) {
        const QTextTableCell cell = t->cellAt(RichViewEdit1->textCursor());
        t->insertColumns(left ? cell.column() : cell.column() + cell.columnSpan(), 1);
        plat::FitColumnWidths(*t);
    }
}

namespace {

// The selected cells of a table, or the one the cursor stands in.
struct TCellRange {
    int Row = 0;
    int Rows = 1;
    int Col = 0;
    int Cols = 1;
};

TCellRange SelectedCells(QTextTable& table, const QTextCursor& cursor) {
    TCellRange range;
    if (cursor.hasComplexSelection()) {
        cursor.selectedTableCells(&range.Row, &range.Rows, &range.Col, &range.Cols);
    } else {
        const QTextTableCell cell = table.cellAt(cursor);
        range.Row = cell.row();
        range.Col = cell.column();
    }
    return range;
}

} // namespace

void TRichEditSurface::DeleteRows() {
    QTextTable* t = currentTable();
    if (!t) {
        return;
    }
    const TCellRange cells = SelectedCells(*t, RichViewEdit1->textCursor());
    t->removeRows(cells.Row, cells.Rows);
}

void TRichEditSurface::DeleteColumns() {
    QTextTable* t = currentTable();
    if (!t) {
        return;
    }
    const TCellRange cells = SelectedCells(*t, RichViewEdit1->textCursor());
    t->removeColumns(cells.Col, cells.Cols);
    plat::FitColumnWidths(*t);
}

void TRichEditSurface::DeleteTable() {
    if (QTextTable* t = currentTable()) {
        t->removeRows(0, t->rows());
    }
}

void TRichEditSurface::MergeCells() {
    if (QTextTable* t = currentTable()) {
        t->mergeCells(RichViewEdit1->textCursor());
    }
}

void TRichEditSurface::SplitCells() {
    QTextTable* t = currentTable();
    if (!t) {
        return;
    }
    const QTextTableCell cell = t->cellAt(RichViewEdit1->textCursor());
    if (cell.rowSpan() > 1 || cell.columnSpan() > 1) {
        t->splitCell(cell.row(), cell.column(), 1, 1);
        return;
    }
    // Qt splits only merged cells: an unmerged one becomes two by a new column whose other
    // cells merge with their left neighbours.
    const int col = cell.column();
    t->insertColumns(col + 1, 1);
    plat::FitColumnWidths(*t);
    for (int r = 0; r < t->rows(); ++r) {
        if (r != cell.row()) {
            const QTextTableCell left = t->cellAt(r, col);
            if (left.row() == r && left.column() == col) {
                t->mergeCells(r, col, left.rowSpan(), left.columnSpan() + 1);
            }
        }
    }
}

void TRichEditSurface::SetCellBorders(Border border) {
    QTextTable* t = currentTable();
    if (!t) {
        return;
    }
    const TCellRange cells = SelectedCells(*t, RichViewEdit1->textCursor());
    const qreal width = std::max<qreal>(1, t->format().border());
    // One undo step: the table's collapse belongs to the border change.
    QTextCursor edit = RichViewEdit1->textCursor();
    edit.beginEditBlock();
    const QBrush brush = plat::CellBorderBrush(t->format());
    for (int r = cells.Row; r < cells.Row + cells.Rows; ++r) {
        for (int k = cells.Col; k < cells.Col + cells.Cols; ++k) {
            QTextTableCell cell = t->cellAt(r, k);
            if (cell.row() != r || cell.column() != k) {
                continue; // covered by a merged cell, which has its own turn
            }
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            int bits = plat::CellBorderBits(f);
            switch (border) {
            case Border::Left: bits ^= 1; break;
            case Border::Top: bits ^= 2; break;
            case Border::Right: bits ^= 4; break;
            case Border::Bottom: bits ^= 8; break;
            case Border::All: bits = 15; break;
            case Border::None: bits = 0; break;
            }
            plat::SetCellBorderBits(f, bits, width, brush);
            cell.setFormat(f);
        }
    }
    plat::MatchNeighbourBorders(*t, cells.Row, cells.Rows, cells.Col, cells.Cols, width, brush);
    plat::ShowCellSides(*t, width, brush);
    edit.endEditBlock();
}

void TRichEditSurface::AlignCells(CellAlign align) {
    QTextTable* t = currentTable();
    if (!t) {
        return;
    }
    const TCellRange cells = SelectedCells(*t, RichViewEdit1->textCursor());
    // The document's own values: top, middle, bottom, default.
    const int stored = align == CellAlign::Top ? 0 : align == CellAlign::Middle ? 1 : align == CellAlign::Bottom ? 2 : 3;
    for (int r = cells.Row; r < cells.Row + cells.Rows; ++r) {
        for (int k = cells.Col; k < cells.Col + cells.Cols; ++k) {
            QTextTableCell cell = t->cellAt(r, k);
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            f.setProperty(plat::rvpCellVAlign, stored);
            f.setVerticalAlignment(align == CellAlign::Middle ? QTextCharFormat::AlignMiddle
                    : align == CellAlign::Bottom              ? QTextCharFormat::AlignBottom
                                                              : QTextCharFormat::AlignTop);
            cell.setFormat(f);
        }
    }
}
