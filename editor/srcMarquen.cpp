/*
 * Runs the editor's main window around one editing surface, which holds the document and does the
 * loading and saving. The constructor creates the actions, fits them into the surface's menus and
 * toolbar, connects its signals and then calls FormCreate, which hands the surface its host
 * callbacks before a document is opened. Save and Save As both end in SaveAs, which reports a
 * failure through Ask and refreshes the caption on success. Closing passes through closeEvent,
 * where an end signal skips the question about the document.
 */
#include "editor/srcMarquen.h"

#include "editor/srcMarquenAbout.h"
#include "foundation/AppAddress.h"
#include "foundation/srcConfFile.h"
#include "platform/core/EndSignals.h"
#include "platform/core/ProcessStart.h"
#include "platform/ui/CustomColors.h"
#include "platform/ui/LinkTargets.h"
#include "platform/ui/ModalBoxes.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>

#include <stdexcept>

namespace {

constexpr char kCaption[] = "Vantorelle Editor";

} // namespace

TfrmMarquen::TfrmMarquen(
    std::unique_ptr<TConfFiles> confFiles, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent)
    , confFiles_(std::move(confFiles)) {
    setWindowTitle(QString::fromLatin1(kCaption));
    // Set before FormCreate runs, because a failed open of the first argument is already reported
    // through it.
    Ask = [this](QMessageBox::Icon icon, const QString& caption, const QString& text,
              QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, caption, text, buttons, this);
        // File names, error texts and link targets pass through here; plain text shows markup in
        // them as characters instead of rendering it.
        box.setTextFormat(Qt::PlainText);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    Surface = new TRichEditSurface(this);
    setCentralWidget(Surface);

    miRunVantorelle = new QAction(QStringLiteral("Run Vantorelle"), this);
    miRunVantorelle->setObjectName(QStringLiteral("miRunVantorelle"));
    rvActionSave1 = new QAction(QStringLiteral("&Save"), this);
    rvActionSave1->setObjectName(QStringLiteral("rvActionSave1"));
    rvActionSave1->setShortcut(QKeySequence::Save);
    miAbout = new QAction(QStringLiteral("About"), this);
    miAbout->setObjectName(QStringLiteral("miAbout"));
    connect(miRunVantorelle, &QAction::triggered, this, &TfrmMarquen::miRunVantorelleClick);
    connect(rvActionSave1, &QAction::triggered, this, [this] { Save(); });
    connect(miAbout, &QAction::triggered, this, &TfrmMarquen::miAboutClick);
    connect(Surface->miExit, &QAction::triggered, this, &TfrmMarquen::mitExitClick);
    // "Save As" of the surface goes through the window, which keeps the caption.
    QAction* saveAs = Surface->ActionList1.at(QStringLiteral("rvActionSaveAs1"));
    // Removes the connections from this action to the surface, so that a click is not handled
    // there as well as in the window.
    saveAs->disconnect(Surface);
    connect(saveAs, &QAction::triggered, this, [this] {
        QByteArray format;
        if (const QString path = Surface->AskSaveAsPath(this, &format); !path.isEmpty()) {
            SaveAs(path, format);
        }
    });

    // "&File": Run Vantorelle, the surface's items with Save after Open, Exit.
    QMenu* file = Surface->mnuFile;
    // A snapshot taken before inserting, so the positions below count the surface's original items
    // and do not shift. With items A, B, C the menu becomes Run, separator, A, B, Save, C,
    // separator, Exit. Past the end value() gives null, and the insert then appends.
    const QList<QAction*> items = file->actions();
    file->insertAction(items.value(0), miRunVantorelle);
    file->insertSeparator(items.value(0));
    file->insertAction(items.value(2), rvActionSave1);
    file->addSeparator();
    file->addAction(Surface->miExit);
    for (QMenu* m : { Surface->mnuFile, Surface->mnuEdit, Surface->mnuFont, Surface->mnuParagraph,
             Surface->mnuFormat, Surface->mnuInsert, Surface->mnuTable }) {
        menuBar()->addMenu(m);
    }
    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(miAbout);
    btnRunVantorelle = new QToolButton(this);
    btnRunVantorelle->setObjectName(QStringLiteral("btnRunVantorelle"));
    btnRunVantorelle->setText(QStringLiteral("Vantorelle"));
    connect(btnRunVantorelle, &QToolButton::clicked, this, &TfrmMarquen::miRunVantorelleClick);
    // A snapshot again: the button goes before the original first item and Save before the
    // original fourth.
    const QList<QAction*> main = Surface->tbMain->actions();
    Surface->tbMain->insertWidget(main.value(0), btnRunVantorelle);
    Surface->tbMain->insertAction(main.value(3), rvActionSave1);
    // A document is new until it is saved to or opened from a file: until it has a name.
    connect(Surface, &TRichEditSurface::DocumentChanged, this, [this] {
        ShowDocumentCaption(Surface->FileName(), Surface->FileName().isEmpty());
    });
    connect(Surface, &TRichEditSurface::HintChanged, this, [this](const QString& hint) {
        if (hint.isEmpty()) {
            statusBar()->clearMessage();
        } else {
            statusBar()->showMessage(hint);
        }
    });
    // The first call creates the status bar, so the layout does not shift when the first hint
    // arrives.
    statusBar();
    // Runs after the connections above, so what the surface signals while the first document loads
    // already reaches the caption and the status bar.
    FormCreate(arguments);
    plat::WatchEndSignals(this, [this] { EndBySignal(); });
}

// Members are destroyed before the QMainWindow base deletes its child widgets. Left to that order,
// confFiles_ would go first and the surface's callbacks would hold a dangling pointer to it.
TfrmMarquen::~TfrmMarquen() {
    // The surface saves the custom colours as it goes, through the configuration: it must go
    // while the configuration is still there.
    delete Surface;
}

// Needs Ask and Surface in place. The host has to be filled in before SetUp receives it, and SetUp
// comes before the first NewDocument.
void TfrmMarquen::FormCreate(const QStringList& arguments) {
    // 1: the suite's addresses count as links while typing.
    TRichEditSurfaceHost host;
    host.IsAppAddress = [](const QString& text) { return IsAppAddress(text.toStdString()); };
    host.Jump = [this](const QString& target) { RichViewEdit1Jump(target); };
    host.QueryClose = [this] { return FormCloseQuery(); };
    // 2 to 4: the configuration folders, the dictionaries, the custom colours.
    const std::string userData = confFiles_->UserDataDir();
    host.UserDictionaries = QString::fromStdString(userData + "Dictionaries/");
    host.ProgramDictionaries = QString::fromStdString(confFiles_->GetAppDictionaryDir());
    host.UserName = QString::fromLocal8Bit(qgetenv("USER"));
    // A raw pointer for the callbacks below; the window keeps the ownership.
    TConfFiles* conf = confFiles_.get();
    SetCustomColorHooks(
        { &plat::CustomColorCount, &plat::CustomColorName, &plat::SetCustomColorName });
    // After the load the colours are read back from QColorDialog's application-wide slots, one
    // entry per slot, so a colour's place in the list is its slot number.
    host.LoadCustomColors = [conf] {
        conf->LoadCustomColors();
        QList<QColor> colors;
        for (int i = 0; i < QColorDialog::customCount(); ++i) {
            colors.append(QColorDialog::customColor(i));
        }
        return colors;
    };
    host.SaveCustomColors = [conf](const QList<QColor>&) { conf->SaveCustomColors(); };
    // 5: the actions and the language.
    Surface->SetUp(host);
    // 6: the document of the first argument, whatever its extension, else a new one.
    Surface->NewDocument();
    if (!arguments.isEmpty()) {
        QString error;
        // The document format whatever the name says.
        if (!Surface->OpenFile(arguments.front(), &error, true)) {
            Ask(QMessageBox::Critical, QStringLiteral("Error"), error, QMessageBox::Ok);
            Surface->NewDocument();
        } else if (!Surface->ReadNotice().isEmpty()) {
            Ask(QMessageBox::Warning, QStringLiteral("Warning"), Surface->ReadNotice(),
                QMessageBox::Ok);
        }
    }
    ShowDocumentCaption(Surface->FileName(), Surface->FileName().isEmpty());
}

// An empty file name is replaced by the surface's default name, and folders are cut off:
// "/tmp/notes.x" gives "Vantorelle Editor - notes.x", with " (*)" added when isNew is set.
void TfrmMarquen::ShowDocumentCaption(const QString& fileName, bool isNew) {
    const QString name = QFileInfo(fileName.isEmpty() ? QString::fromLatin1(TRichEditSurface::kDefaultFileName)
                                                      : fileName)
                             .fileName();
    // The arg() with several strings fills the places in one pass, so a "%1" inside a file name
    // stays as it is.
    setWindowTitle(QStringLiteral("%1 - %2%3").arg(QString::fromLatin1(kCaption), name,
        isNew ? QStringLiteral(" (*)") : QString()));
}

// The caption changes only after the file was written; on failure the old one stays. Save hands
// the result on to the close question.
bool TfrmMarquen::SaveAs(const QString& path, const QByteArray& format) {
    QString error;
    if (!Surface->SaveFile(path, &error, format)) {
        Ask(QMessageBox::Critical, QStringLiteral("Error"), error, QMessageBox::Ok);
        return false;
    }
    ShowDocumentCaption(path, false);
    return true;
}

bool TfrmMarquen::Save() {
    // In the format the document was opened in.
    if (!Surface->FileName().isEmpty()) {
        return SaveAs(Surface->FileName());
    }
    QByteArray format;
    const QString path = Surface->AskSaveAsPath(this, &format);
    // An empty path means that no file was chosen, which counts as not saved.
    return !path.isEmpty() && SaveAs(path, format);
}

// Lends the surface the window's own Ask and Save, so a cancelled or failed save comes back to it
// as false. Both closeEvent and the host's QueryClose use this.
bool TfrmMarquen::FormCloseQuery() {
    return Surface->MayCloseDocument(Ask, [this] { return Save(); });
}

void TfrmMarquen::EndBySignal() {
    // Ended from outside: nobody is there to answer, so no question is asked and the
    // document stays as it is; the colours are saved as at every end.
    endingBySignal_ = true;
    // An open modal box runs its own event loop further up the stack, so it is closed first. The
    // flag is set even before that, so a close event arriving meanwhile asks nothing.
    plat::CloseModalBoxes();
    // After the closed boxes' loops have returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // closeEvent accepts at once because of the flag; quit then ends the event loop even
            // if another window is still open.
            close();
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

void TfrmMarquen::closeEvent(QCloseEvent* event) {
    if (endingBySignal_ || FormCloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmMarquen::miRunVantorelleClick() {
    const std::string path = confFiles_->GetLauncherPath();
    // A missing launcher gets its own message with the path looked for; a failed start arrives
    // below as a runtime_error and is shown with its text.
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        Ask(QMessageBox::Information, windowTitle(), QString::fromStdString("Can not Find " + path),
            QMessageBox::Ok);
        return;
    }
    try {
        RunCommandLine(path);
    } catch (const std::runtime_error& e) {
        Ask(QMessageBox::Critical, windowTitle(), QString::fromLocal8Bit(e.what()), QMessageBox::Ok);
    }
}

void TfrmMarquen::miAboutClick() {
    TAboutBox box(this);
    box.exec();
}

// The surface calls this through host.Jump. LinkActionFor decides what kind of target it is, and
// each kind is finished within its own case.
void TfrmMarquen::RichViewEdit1Jump(const QString& target) {
    // Web and mail addresses open at once; any other target is first shown as it is.
    switch (plat::LinkActionFor(target, {}, plat::IsExecutableFile)) {
    case plat::TLinkAction::OpenUrl:
        // StrictMode turns a malformed address into an invalid QUrl, where the tolerant mode would
        // try to repair it.
        QDesktopServices::openUrl(QUrl(target.trimmed(), QUrl::StrictMode));
        return;
    case plat::TLinkAction::AskOpenFile:
        // Any answer other than Yes, including a dismissed box, opens nothing.
        if (Ask(QMessageBox::Question, windowTitle(), QStringLiteral("Open this link?\n\n%1").arg(target),
                QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(plat::LocalPathOfTarget(target)));
        }
        return;
    // In-app addresses are marked as links while typing, but this window opens none of them, so
    // they share the box that gives the reason for a refusal.
    case plat::TLinkAction::InApp:
    case plat::TLinkAction::Refuse:
        Ask(QMessageBox::Information, windowTitle(), plat::RefusedLinkReason(target, plat::IsExecutableFile),
            QMessageBox::Ok);
        return;
    }
}
