#pragma once

#include "platform/ui/ToolRow.h"

#include <QColor>
#include <QList>
#include <QMessageBox>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/core/TextFile.h"
#include "platform/ui/RichTextExport.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QColorDialog;
class QComboBox;
class QDialog;
class QFontComboBox;
class QInputDialog;
class QKeyEvent;
class QMenu;
class QPrinter;
class QProgressDialog;
class QPushButton;
class QTextTable;
class TCustomRichView;
class TRichViewEdit;

namespace plat {
class TColorDropDown;
class TInputHold;
class TLiveSpelling;
class TPictureFetcher;
class TSpellDialog;
class TTableSizeGrid;
class TSpellChecker;
class TThesaurus;
class TRuler;
} // namespace plat

// What the host window gives the surface: its folders, the login name and the custom
// colours' storage ("Colors.lst").
struct TRichEditSurfaceHost {
    QString UserDictionaries; // the user-data "Dictionaries/"
    QString ProgramDictionaries; // the program's "Dictionaries/"
    QString UserName; // the login name of "%UserName%_sp.adl"
    std::function<QList<QColor>()> LoadCustomColors;
    std::function<void(const QList<QColor>&)> SaveCustomColors;
    // A link the user clicked, with the target as the document gives it.
    std::function<void(const QString& target)> Jump;
    // The host's own addresses, which count as links while typing.
    std::function<bool(const QString& text)> IsAppAddress;
    // Before New or Open replaces the document: the host's close question; true when the
    // document may go.
    std::function<bool()> QueryClose;
};

// The word processor over the editor control that the log editor and the editor program
// share: menus, toolbars, ruler, font boxes, spelling, thesaurus, printing, import and
// export. The host places the menus and toolbars and adds its own items.
class TRichEditSurface : public QWidget {
    Q_OBJECT
public:
    explicit TRichEditSurface(QWidget* parent = nullptr);
    ~TRichEditSurface() override;

    // Set-up steps 1 to 4 of a host's creation: thesaurus, spell checker, custom colours,
    // actions (which apply the language).
    void SetUp(const TRichEditSurfaceHost& host);
    void SetUpActions();
    // "English (US)" or a shipped translation ("Deutsch").
    void ApplyLanguage(const QString& language);
    static QStringList Languages();
    // The language dialog; a language chosen there is applied.
    void btnLanguageClick();
    QString Language() const { return language_; }

    // Documents. Open reads the document format, XML is refused, HTML and text are
    // imported, unless the caller says it is the document format whatever its name; false
    // with the reason in error, and the document shown stays.
    bool OpenFile(const QString& path, QString* error = nullptr, bool documentFormat = false);
    // Writes the document at path in a format (its own when none is given) and takes that
    // name and format; a document keeps the format it was opened in: "rvf" (the document
    // format), "rvxml", "html" or "plaintext".
    bool SaveFile(const QString& path, QString* error = nullptr, const QByteArray& format = {});
    bool ExportFile(const QString& path, const QByteArray& format, QString* error = nullptr);
    // "Insert > File": a document at the caret, read as Open reads its format, its styles
    // merged into the sheet; any other file as its text. False with the reason in error, and
    // nothing inserted.
    bool InsertFile(const QString& path, QString* error = nullptr);
    void NewDocument();
    QString FileName() const { return fileName_; }
    QByteArray FileFormat() const { return fileFormat_; }
    // What the reader skipped or repaired in the document opened last, or that its file was
    // empty, for the person to know before saving over it; empty when it was read whole.
    QString ReadNotice() const { return readNotice_; }
    // "Save As": the document format's filter, and for a document opened in another format
    // that one's, chosen at first. The path (empty when cancelled) and in format the format
    // of the filter chosen.
    QString AskSaveAsPath(QWidget* parent, QByteArray* format) const;
    // Before a modified document goes: "Save changes to <name>?" with Yes (save), No and
    // Cancel; true when it may go. changedBeside: what the window holds beside the document
    // changed, which is asked about as a change of the document is.
    using TAsk = std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& caption,
        const QString& text, QMessageBox::StandardButtons buttons)>;
    bool MayCloseDocument(
        const TAsk& ask, const std::function<bool()>& save, bool changedBeside = false) const;
    // Prints on the page set up (20 mm margins to start with); a PDF when the printer says so.
    void PrintTo(QPrinter& printer);
    // The page of printing, the preview and the ruler; the text wraps where printed lines do.
    void SetPageLayout(const QPageLayout& layout);
    QPageLayout PageLayout() const { return pageLayout_; }
    // The wrap and the ruler follow the page's margins.
    void RVAControlPanel1MarginsChanged();
    // "Page Setup": the page dialog; what it accepts is the page from then on.
    void rvActionPageSetup1Execute();
    // The page dialog while it is open.
    QDialog* PageSetupDialog() const;
    // The print job's title; without one the document's file name.
    void SetPrintTitle(const QString& title) { printTitle_ = title; }

    // Font boxes.
    void RichViewEdit1CurTextStyleChanged();
    void cmbFontClick();
    void cmbFontSizeClick();
    // URL detection for the word before the cursor; true when a link was made.
    bool DetectUrl();
    // What is typed after a link made just now is plain text.
    void EndLink();
    // Auto-correction of the word before the cursor.
    bool AutoCorrectWord();

    // Tables.
    void InsertTable(int rows, int cols);
    void InsertRows(bool above);
    void InsertColumns(bool left);
    void DeleteRows();
    void DeleteColumns();
    void DeleteTable();
    void MergeCells();
    void SplitCells();
    enum class Border { Left, Top, Right, Bottom, All, None };
    void SetCellBorders(Border border);
    enum class CellAlign { Top, Middle, Bottom, Default };
    void AlignCells(CellAlign align);
    // The table-size grid under the Insert Table button.
    void pmFakeDropDownPopup();

    // Spelling.
    plat::TSpellChecker& Speller() { return *speller_; }
    plat::TThesaurus& Thesaurus() { return *thesaurus_; }
    plat::TLiveSpelling& LiveSpelling() { return *live_; }
    // The web pictures of pasted or imported HTML.
    plat::TPictureFetcher& Pictures() { return *pictures_; }
    // "Downloading <URL>..." while a picture comes; empty otherwise.
    QString Hint() const { return hint_; }
    // After "Ignore All" or "Add", no mark of the word stays.
    void RVAddictSpell31ParserIgnoreWord(const QString& word, bool add);
    void rvActionOpen1OpenFile();
    // The spelling dialog while it is open.
    plat::TSpellDialog* SpellDialog() const;
    // The thesaurus box while it is open.
    QInputDialog* ThesaurusBox() const;

    // The colour drop-down of a colour action, after set-up.
    plat::TColorDropDown* ColorDropDown(const QString& actionName) const;

    // Controls.
    TRichViewEdit* RichViewEdit1;
    plat::TRuler* RVRuler1;
    QColorDialog* ColorDialog1;
    QFontComboBox* cmbFont;
    QComboBox* cmbFontSize;
    QPushButton* btnLanguage;
    QMenu* RVAPopupMenu1;
    QMenu* pmFakeDropDown;
    // Action list by action name ("rvActionNew1", ...).
    std::map<QString, QAction*> ActionList1;
    // The seven menus and the sub-menus, by their captions in English.
    QMenu* mnuFile;
    QMenu* mnuEdit;
    QMenu* mnuFont;
    QMenu* mnuParagraph;
    QMenu* mnuFormat;
    QMenu* mnuInsert;
    QMenu* mnuTable;
    QMenu* mnuStyle;
    QMenu* mnuSize;
    QMenu* mnuSelect;
    QMenu* mnuCellBorders;
    QMenu* mnuAlignCell;
    // The hosts' "Exit", renamed with the menus.
    QAction* miExit;
    // Their buttons carry their captions: a row goes on in a further one where the window
    // is too narrow, so that no button is out of sight.
    plat::ToolRow* tbMain;
    plat::ToolRow* tbFormatting;
    plat::ToolRow* tbTable;
    plat::ToolRow* tbCellBorders;
    plat::ToolRow* tbFont;

    // "RichView Files (*.rvf)|*.rvf", "rvf", "RichView Format", "Untitled.rvf", the XML filter.
    static constexpr char kRvfFilter[] = "RichView Files (*.rvf)|*.rvf";
    static constexpr char kDefaultExt[] = "rvf";
    static constexpr char kFormatTitle[] = "RichView Format";
    static constexpr char kDefaultFileName[] = "Untitled.rvf";
    static constexpr char kXmlFilter[] = "XML Files (*.xml)|*.xml";
    static constexpr double kPrintMarginMm = 20;

signals:
    // The document's file or its modified state changed (the host's caption).
    void DocumentChanged();
    // The surface refused what was typed (a font it does not know, a size that is no number).
    void Beeped();
    // The hint changed (the host shows it where its hints go).
    void HintChanged(const QString& hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Beep();
    // While a document opens, what the person types waits for it, and a progress window
    // tells of the open where it takes a while.
    void BeginOpen(const QString& path);
    void EndOpen();
    // The caption is the untranslated text the language switch looks up again.
    QAction* action(const char* name, const char* caption, std::function<void()> run);
    void buildActions();
    void assignShortcuts();
    void buildMenus();
    void buildToolBars();
    QTextTable* currentTable() const;
    // Tab and Shift+Tab in a table go to the next and the previous cell; true when taken.
    bool MoveBetweenCells(const QKeyEvent& key);
    // A letter typed into an empty list paragraph; true when taken.
    bool StartListItemText(const QKeyEvent& key);
    void showThesaurus();
    void retranslateThesaurus();
    void showSpellDialog();
    // The suggestions for the marked word at start, each replacing it, and "Add".
    void AddSpellingItems(QMenu& menu, int start, int length);
    void chooseColor(const char* what);
    void dropColor(const char* actionName, const char* what);
    void applyColor(const char* what, const QColor& color);

    std::unique_ptr<plat::TSpellChecker> speller_;
    std::unique_ptr<plat::TThesaurus> thesaurus_;
    plat::TLiveSpelling* live_ = nullptr;
    plat::TPictureFetcher* pictures_ = nullptr;
    QString hint_;
    TRichEditSurfaceHost host_;
    QString fileName_;
    QByteArray fileFormat_ = "rvf";
    // How a text document's file is written: as it was read, else UTF-8 with LF.
    plat::TTextFileFormat textFormat_;
    QString readNotice_;
    // The pictures the last HTML save wrote beside its page.
    plat::TPageFiles pageFiles_;
    bool saving_ = false;
    std::unique_ptr<plat::TInputHold> openHold_;
    QPointer<QProgressDialog> openProgress_;
    QString printTitle_;
    QPageLayout pageLayout_;
    QPointer<QDialog> pageDialog_;
    QString language_;
    std::unique_ptr<class QTranslator> translator_;
    std::map<QString, plat::TColorDropDown*> colorDropDowns_;
    std::vector<std::pair<QAction*, const char*>> actionCaptions_;
    plat::TTableSizeGrid* tableGrid_ = nullptr;
    QPointer<plat::TSpellDialog> spellDialog_;
    QPointer<QInputDialog> thesaurusBox_;
    // Stops the font boxes feeding back while the current style is shown.
    bool updatingStyle_ = false;
};
