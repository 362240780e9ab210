/*
 * Runs the window in which a log entry is written, answered or modified: a title panel with icon,
 * colours and attachments above a rich text surface. The constructor builds the widgets and
 * FormCreate wires them up; after that PrepareNew or PrepareModify fills the window, both through
 * Prepare, which empties it and binds it to the current session. Either one ends by taking a
 * DraftFields snapshot, against which DraftChanged later measures the user's edits. The chosen
 * colours live in the panels' palettes and the attachments in the list items' data, and are read
 * back from there. Closing is steered by two flags: busy_ blocks it, and settled_ lets it pass
 * without a further question.
 */
#include "client/detail/srcNewLogEditor.h"

#include "client/detail/srcLogBody.h"
#include "client/detail/srcPrjTaskLog.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcSessionWindows.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcTaskIcons.h"
#include "foundation/AppAddress.h"
#include "foundation/MessengerTree.h"
#include "foundation/TaskStates.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjData.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/UserFolders.h"
#include "platform/ui/ColorValue.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/FileDialogCompletion.h"
#include "platform/ui/FileIcons.h"
#include "platform/ui/FormScale.h"
#include "platform/ui/LinkTargets.h"
#include "platform/ui/LiveSpelling.h"
#include "platform/ui/PortalColorPick.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/Ruler.h"
#include "platform/ui/ScreenSampler.h"
#include "platform/ui/TaskIcons.h"
#include "platform/ui/WindowFront.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// These roles hold a whole TAttachRow in a list item: AddRow writes them and AttachRows reads them
// back, so a change to one needs the same change in the other.
constexpr int kAttachKindRole = Qt::UserRole;
// The full local path for an added file, but just the name for a stored one.
constexpr int kFirstSubRole = Qt::UserRole + 1;
// The size as decimal text, set for stored files alone.
constexpr int kSecondSubRole = Qt::UserRole + 2;
constexpr int kAttachNameRole = Qt::UserRole + 3;
constexpr int kTitleMaxLength = 255;
constexpr int32_t kManifestFont = 0;
const QColor kManifestBackground(254, 226, 251);

// Without a configuration the title falls back to black on white: 0 here and 0xFFFFFF in
// DefaultBgColor.
int32_t DefaultFontColor() {
    return ClientConfig ? ClientConfig->FontColor : 0;
}

int32_t DefaultBgColor() {
    return ClientConfig ? ClientConfig->BackColor : 0xFFFFFF;
}


} // namespace

TfrmNewLogEditor::TfrmNewLogEditor(QWidget* parent)
    : TMyModalParentForm(parent, Qt::Window)
    , taskIcons_(plat::MakeTaskIconList()) {
    // Its own taskbar entry: a top-level window of its own, freed when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vantorelle Log Editor"));
    // Questions, the file choice and the colour choice go through the function members Ask,
    // ChooseFiles and ChooseColor, so another function can take the place of the modal dialog.
    // They are set before FormCreate, whose callbacks use Ask.
    Ask = [this](QMessageBox::Icon icon, const QString& caption, const QString& text,
              QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, caption, text, buttons, this);
        // File names and paths are put into these texts; as plain text, a name holding "<b>" is
        // shown as it is and not read as markup.
        box.setTextFormat(Qt::PlainText);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    // Any file goes: "*" is what "*.*" means where names need no dot.
    od = new QFileDialog(this, QStringLiteral("Attach Files"), QString(), QStringLiteral("All (*)"));
    od->setObjectName(QStringLiteral("od"));
    od->setFileMode(QFileDialog::ExistingFiles);
    od->setAcceptMode(QFileDialog::AcceptOpen);
    plat::CloseCompletionWithDialog(*od);
    ChooseFiles = [this](const QString& folder) {
        od->setDirectory(QString::fromStdString(plat::FolderToOffer(folder.toStdString())));
        return od->exec() == QDialog::Accepted ? od->selectedFiles() : QStringList();
    };
    // A cancelled QColorDialog returns an invalid colour, which becomes nullopt here, so that
    // callers can tell "no choice" from any real colour.
    ChooseColor = [this](const QColor& initial) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(initial, this);
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    };

    Surface = new TRichEditSurface(this);
    MainMenu1 = new QMenuBar(this);
    buildTitlePanel();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(Surface, 1);
    // Where the surface's hints show, as the picture downloads of pasted HTML.
    auto* hints = new QStatusBar(this);
    hints->setObjectName(QStringLiteral("sbHints"));
    layout->addWidget(hints);
    connect(Surface, &TRichEditSurface::HintChanged, hints, [hints](const QString& hint) {
        if (hint.isEmpty()) {
            hints->clearMessage();
        } else {
            hints->showMessage(hint);
        }
    });
    // The title panel stands between the tool bars and the document.
    if (auto* surfaceLayout = qobject_cast<QVBoxLayout*>(Surface->layout())) {
        surfaceLayout->insertWidget(surfaceLayout->indexOf(Surface->RVRuler1), pnlTitle);
    }
    FormCreate();
    resize(plat::FormScaleOf(*this).Size(900, 700));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the window on the available area. With an area of 1920x1080 at the origin and a
        // window of 900x700, the centres are (959, 539) and (449, 349), so the window moves to
        // (510, 190).
        move(screen->availableGeometry().center() - rect().center());
    }
}

// Members are destroyed before the QWidget base deletes the child widgets, so the icon frame
// outlives taskIcons_, whose address it was given. Its cells are therefore freed here, while the
// list still exists.
TfrmNewLogEditor::~TfrmNewLogEditor() {
    picker_.stop();
    if (frTaskIcons1) {
        frTaskIcons1->FreeCells();
    }
}

void TfrmNewLogEditor::buildTitlePanel() {
    pnlTitle = new QWidget(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    auto* grid = new QGridLayout(pnlTitle);
    grid->setContentsMargins(4, 4, 4, 2);

    etTitle = new QLineEdit(pnlTitle);
    etTitle->setObjectName(QStringLiteral("etTitle"));
    // The limit holds for setText as well as for typing: a title of 300 characters handed to
    // PrepareNew would be cut to its first 255.
    etTitle->setMaxLength(kTitleMaxLength);
    lblName = new QLabel(pnlTitle);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setTextFormat(Qt::PlainText);
    rdoInteraction = new QRadioButton(QStringLiteral("Interaction"), pnlTitle);
    rdoInteraction->setObjectName(QStringLiteral("rdoInteraction"));
    rdoInteraction->setChecked(true);
    rdoManifest = new QRadioButton(QStringLiteral("Manifest"), pnlTitle);
    rdoManifest->setObjectName(QStringLiteral("rdoManifest"));

    pnlPrioritySelector = new QFrame(pnlTitle);
    pnlPrioritySelector->setObjectName(QStringLiteral("pnlPrioritySelector"));
    pnlPrioritySelector->setFrameShape(QFrame::StyledPanel);
    // Wide enough for the longest icon name, so the panel keeps its place.
    pnlPrioritySelector->setMinimumWidth(pnlPrioritySelector->fontMetrics().horizontalAdvance(QStringLiteral("IV - Signed II")) + 60);
    auto* selector = new QHBoxLayout(pnlPrioritySelector);
    selector->setContentsMargins(2, 1, 2, 1);
    imgPriority = new QLabel(pnlPrioritySelector);
    imgPriority->setObjectName(QStringLiteral("imgPriority"));
    lblPriority = new QLabel(pnlPrioritySelector);
    lblPriority->setObjectName(QStringLiteral("lblPriority"));
    btnPriority = new QToolButton(pnlPrioritySelector);
    btnPriority->setObjectName(QStringLiteral("btnPriority"));
    btnPriority->setArrowType(Qt::DownArrow);
    btnPriority->setAutoRaise(true);
    selector->addWidget(imgPriority);
    selector->addWidget(lblPriority, 1);
    selector->addWidget(btnPriority);

    gbColors = new QGroupBox(pnlTitle);
    gbColors->setObjectName(QStringLiteral("gbColors"));
    auto* colors = new QHBoxLayout(gbColors);
    colors->setContentsMargins(4, 2, 4, 2);
    const auto panel = [this](const char* name, const char* hint) {
        auto* p = new QFrame(gbColors);
        p->setObjectName(QString::fromLatin1(name));
        p->setToolTip(QString::fromLatin1(hint));
        p->setFrameShape(QFrame::Box);
        p->setFixedSize(22, 18);
        p->setAutoFillBackground(true);
        // A QFrame or QLabel has no clicked signal, so presses on the colour panels, the picker
        // images and the icon labels arrive through eventFilter.
        p->installEventFilter(this);
        return p;
    };
    const auto pickImage = [this](const char* name, int tag) {
        auto* image = new QLabel(gbColors);
        image->setObjectName(QString::fromLatin1(name));
        // The tag tells imgPickFontColorMouseDown which panel gets the picked colour: 1 for the
        // font, 0 for the background.
        image->setProperty("tag", tag);
        image->setPixmap(plat::ScreenPickPicture(false));
        image->setToolTip(QStringLiteral("Press and hold to pick a colour from the screen"));
        image->installEventFilter(this);
        return image;
    };
    pnlFontColor = panel("pnlFontColor", "Font Color");
    imgPickFontColor = pickImage("imgPickFontColor", 1);
    pnlBgColor = panel("pnlBgColor", "Background Color");
    imgPickBGColor = pickImage("imgPickBGColor", 0);
    colors->addWidget(pnlFontColor);
    colors->addWidget(imgPickFontColor);
    colors->addWidget(pnlBgColor);
    colors->addWidget(imgPickBGColor);

    btnAttachFiles = new QToolButton(pnlTitle);
    btnAttachFiles->setObjectName(QStringLiteral("btnAttachFiles"));
    btnAttachFiles->setText(QStringLiteral("Attach :"));
    btnAttachFiles->setAutoRaise(true);
    lvAttach = new QListWidget(pnlTitle);
    lvAttach->setObjectName(QStringLiteral("lvAttach"));
    lvAttach->setToolTip(QStringLiteral("Drop files here to attach"));
    lvAttach->setViewMode(QListView::ListMode);
    lvAttach->setFlow(QListView::LeftToRight);
    lvAttach->setWrapping(true);
    lvAttach->setIconSize(QSize(16, 16));
    lvAttach->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorted by caption, so a new row takes its sorted place and not the end. Row numbers taken
    // before an insertion may be stale after it.
    lvAttach->setSortingEnabled(true);
    lvAttach->installEventFilter(this);
    btnSubmit = new QToolButton(pnlTitle);
    btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
    btnSubmit->setText(QStringLiteral("Submit"));
    btnSubmit->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto* kind = new QHBoxLayout;
    kind->addWidget(rdoInteraction);
    kind->addWidget(rdoManifest);
    kind->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Title :"), pnlTitle), 0, 0);
    grid->addWidget(etTitle, 0, 1, 1, 3);
    grid->addWidget(btnSubmit, 0, 4, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Author :"), pnlTitle), 1, 0);
    grid->addWidget(lblName, 1, 1);
    grid->addLayout(kind, 1, 2);
    grid->addWidget(pnlPrioritySelector, 1, 3);
    grid->addWidget(btnAttachFiles, 2, 0);
    grid->addWidget(lvAttach, 2, 1, 1, 2);
    grid->addWidget(gbColors, 2, 3);
    grid->setColumnStretch(1, 1);
    lvAttach->setMaximumHeight(48);

    // Shown over the document when the selector is pressed.
    frTaskIcons1 = new TfrTaskIcons(this);
    // The frame is in no layout; btnPriorityClick sizes and places it each time it is opened.
    frTaskIcons1->setObjectName(QStringLiteral("frTaskIcons1"));
    frTaskIcons1->hide();

    // textChanged also fires on setText, so filling in a title from code updates the window
    // caption too.
    connect(etTitle, &QLineEdit::textChanged, this, [this] { etTitleChange(); });
    // clicked comes from the user alone, not from setChecked. Checking a button while a log is
    // loaded therefore does not replace its colours, whereas clicking a button that is already
    // checked sets them again.
    connect(rdoInteraction, &QRadioButton::clicked, this, [this] { rdoInteractionMouseDown(); });
    connect(rdoManifest, &QRadioButton::clicked, this, [this] { rdoManifestMouseDown(); });
    connect(btnPriority, &QToolButton::clicked, this, [this] { btnPriorityClick(); });
    imgPriority->installEventFilter(this);
    lblPriority->installEventFilter(this);
    connect(btnAttachFiles, &QToolButton::clicked, this, [this] { mitAttachFilesClick(); });
    connect(btnSubmit, &QToolButton::clicked, this, [this] { btnSubmitClick(); });
}

void TfrmNewLogEditor::buildMenus() {
    mitSubmit = new QAction(QStringLiteral("&Submit"), this);
    mitSubmit->setObjectName(QStringLiteral("mitSubmit"));
    mitAttachFiles = new QAction(QStringLiteral("&Attach Files"), this);
    mitAttachFiles->setObjectName(QStringLiteral("mitAttachFiles"));
    // Exit is the surface's own action; this window adds its handler and gives it the last place
    // in the File menu.
    mitExit = Surface->miExit;
    connect(mitSubmit, &QAction::triggered, this, [this] { btnSubmitClick(); });
    connect(mitAttachFiles, &QAction::triggered, this, [this] { mitAttachFilesClick(); });
    connect(mitExit, &QAction::triggered, this, [this] { mitExitClick(); });

    QMenu* file = Surface->mnuFile;
    // The list is copied before anything is inserted, so value(0) stays the original first item
    // and both insertions land before it: Submit, a separator, then the old items. With an empty
    // menu value(0) is null, and inserting before null appends.
    const QList<QAction*> fileItems = file->actions();
    file->insertAction(fileItems.value(0), mitSubmit);
    file->insertSeparator(fileItems.value(0));
    file->addSeparator();
    file->addAction(mitExit);
    QMenu* insert = Surface->mnuInsert;
    const QList<QAction*> insertItems = insert->actions();
    insert->insertAction(insertItems.value(0), mitAttachFiles);
    insert->insertSeparator(insertItems.value(0));
    for (QMenu* m : { Surface->mnuFile, Surface->mnuEdit, Surface->mnuFont, Surface->mnuParagraph,
             Surface->mnuFormat, Surface->mnuInsert, Surface->mnuTable }) {
        MainMenu1->addMenu(m);
    }
}

void TfrmNewLogEditor::FormCreate() {
    // 1: files dropped on the attachment list are attached.
    dropFiles_ = std::make_unique<TDropFiles>(lvAttach);
    dropFiles_->OnDropFiles = [this](const QStringList& paths) { AddAttachments(paths); };
    // 2 to 4: spelling, thesaurus, custom colours, actions and language.
    TRichEditSurfaceHost host;
    host.IsAppAddress = [](const QString& text) { return IsAppAddress(text.toStdString()); };
    host.Jump = [this](const QString& target) { RichViewEdit1Jump(target); };
    // New and Open replace the document alone: the title panel stays, so only the document's
    // changes are asked about there.
    host.QueryClose = [this] {
        // The document alone counts here, unlike in FormCloseQuery, which also passes
        // DraftChanged. While a submit is running the answer is no, without a question.
        return !busy_ && Surface->MayCloseDocument(Ask, [this] { return SaveDocument(); });
    };
    if (ClientConfig && ClientConfig->ConfFiles) {
        TConfFiles* conf = ClientConfig->ConfFiles.get();
        host.UserDictionaries = QString::fromStdString(conf->UserDataDir() + "Dictionaries/");
        host.ProgramDictionaries = QString::fromStdString(conf->GetAppDictionaryDir());
        host.LoadCustomColors = [conf] {
            conf->LoadCustomColors();
            QList<QColor> list;
            // The custom colours are static in QColorDialog and shared by the whole program, so
            // they are read back from there once the configuration has loaded them.
            for (int i = 0; i < QColorDialog::customCount(); ++i) {
                list.append(QColorDialog::customColor(i));
            }
            return list;
        };
        // Also when the window goes after the program's settings (an editor left open at
        // the end): then there is nothing to write to.
        host.SaveCustomColors = [](const QList<QColor>&) {
            if (ClientConfig && ClientConfig->ConfFiles) {
                ClientConfig->ConfFiles->SaveCustomColors();
            }
        };
    }
    // Without a connection the surface keeps its default user name.
    if (TSockClient* main = MainConnection()) {
        host.UserName = plat::FromAnsi(main->UserID);
    }
    Surface->SetUp(host);
    buildMenus();
    // Gives the draft up without asking: with settled_ set, closeEvent no longer puts the save
    // question. While busy_ the window stays open and only the flag is set. LetDraftGo is the
    // counterpart that asks first.
    const auto drop = [this] {
        settled_ = true;
        if (!busy_) {
            close();
        }
    };
    HoldUserWork(this, { [this] { return LetDraftGo(); }, drop });
    // 6: the screen picker; without a readable screen its images go.
    sampler_ = plat::MakeScreenSampler();
    // Ten samples a second while the button is held.
    picker_.setInterval(100);
    connect(&picker_, &QTimer::timeout, this, [this] { PickerTick(); });
    // Reading the screen directly comes first and the portal is used only where that is not
    // possible. portalPick_ then decides in both mouse handlers which of the two ways runs.
    const bool canSample = sampler_ && sampler_->Available();
    portalPick_ = !canSample && plat::PortalColorPick::Available();
    imgPickFontColor->setVisible(canSample || portalPick_);
    imgPickBGColor->setVisible(canSample || portalPick_);
    // 7: the icon frame picks one state.
    QPixmap blank(taskIcons_.Width(), taskIcons_.Height());
    blank.fill(Qt::transparent);
    imgPriority->setPixmap(blank);
    // The frame gets the address of taskIcons_, not a copy made here, so the list has to stay in
    // place as long as the frame's cells are in use.
    frTaskIcons1->Initialize(TfrTaskIcons::StatusPage, &taskIcons_, false);
    frTaskIcons1->OnChange = [this](QObject*) { UpdatePriorityDisplay(); };
    frTaskIcons1->OnDblClick = [this](QObject*) { UpdatePriorityDisplay(); };
    SetTitleColors(DefaultFontColor(), DefaultBgColor());
}

// Shared first step of PrepareNew and PrepareModify. It empties the document, the attachment list
// and the removed names, so it has to run before anything of the new log is filled in. mode_ and
// head_ are left to the caller.
void TfrmNewLogEditor::Prepare(TTaskLogProcess* detail, const TTaskBase& task, const TSvrInfo& server) {
    detail_ = detail;
    prjNo_ = task.GetPrjNo();
    mainPrjNo_ = task.GetMainPrjNo();
    taskNo_ = task.No;
    taskName_ = plat::FromAnsi(task.Name);
    server_ = server;
    Surface->NewDocument();
    removed_.clear();
    lvAttach->clear();
    bindToSession();
}

void TfrmNewLogEditor::bindToSession() {
    // The window is the signed-in user's: at his sign-out it closes, with the save question
    // for a draft, and nothing of it goes out under another user's sign-in. One that is
    // sending then stays, its run cancelled, so that its draft can still be saved. A lost
    // connection asks nothing and keeps the draft, to be sent once its user is back.
    sessionNo_ = CurrentSessionNo();
    // Submitting has two entries, the button and the menu action; both are held so that neither
    // gets past the end of a session.
    const auto holdSubmit = [this] {
        btnSubmit->setEnabled(false);
        mitSubmit->setEnabled(false);
    };
    TSessionHooks hooks;
    hooks.OnEnd = [this, holdSubmit] {
        holdSubmit();
        if (!busy_) {
            // Closing may open the save question, so it waits for the event loop instead of
            // running inside the hook. With this window as the timer's context, the call is
            // dropped if the window is gone by then.
            QTimer::singleShot(0, this, [this] { close(); });
        }
    };
    hooks.OnLost = holdSubmit;
    // Binding again takes the number of the new session into sessionNo_ and sets the hooks anew.
    // It comes before the two submit entries are enabled, so that nothing can be sent under the
    // old number.
    hooks.OnResume = [this] {
        bindToSession();
        btnSubmit->setEnabled(true);
        mitSubmit->setEnabled(true);
    };
    BindToSession(this, std::move(hooks));
}

// Attaching has three entries (list, button and menu action) which must agree, or a log closed to
// attachments could still get them by one of the others.
void TfrmNewLogEditor::ApplyEnabling(const TLogEditorEnabling& enabling) {
    for (QWidget* w : std::initializer_list<QWidget*> { pnlPrioritySelector, imgPriority, lblPriority, btnPriority }) {
        w->setEnabled(enabling.IconControls);
    }
    rdoInteraction->setEnabled(enabling.Interaction);
    rdoManifest->setEnabled(enabling.Manifest);
    lvAttach->setEnabled(enabling.Attachments);
    btnAttachFiles->setEnabled(enabling.Attachments);
    mitAttachFiles->setEnabled(enabling.Attachments);
}

void TfrmNewLogEditor::PrepareNew(TTaskLogProcess* detail, const TTaskBase& task, const TSvrInfo& server,
    uint8_t icon, bool ia, bool mc, bool au, int32_t replyLevel, int32_t replySeq, int32_t refLogNo,
    const std::string& title) {
    // A reply is known by its reference: 0 means a new log of its own, any other number the log
    // being answered.
    mode_ = refLogNo != 0 ? TLogEditMode::Reply : TLogEditMode::New;
    Prepare(detail, task, server);
    // A fresh header, so that no field of a log handled earlier in this window remains.
    head_ = TTaskLogHead {};
    head_.RefLogNo = refLogNo;
    head_.ReplySeq = replySeq;
    head_.ReplyLevel() = replyLevel;
    lblName->setText(MainConnection() ? plat::FromAnsi(MainConnection()->UserID) : QString());
    etTitle->setText(plat::FromAnsi(title));
    SelectIcon(icon);
    const TLogEditorEnabling enabling = NewLogEnabling(ia, mc, au, replyLevel);
    ApplyEnabling(enabling);
    (enabling.ManifestChecked ? rdoManifest : rdoInteraction)->setChecked(true);
    SetTitleColors(DefaultFontColor(), DefaultBgColor());
    // Needed besides etTitleChange: QLineEdit sends no textChanged when the new text equals the
    // old, as with an empty title in a new window, and the caption would then not be set.
    SetWindowTitle(LogEditorCaption(taskName_, etTitle->text()));
    Surface->RichViewEdit1->document()->setModified(false);
    // Last on purpose: whatever is filled in after the snapshot would count as the user's change
    // and raise the save question on an untouched window.
    prepared_ = DraftFields();
}

// Returns false when the stored text cannot be read whole. By then the old contents are cleared
// and the header is taken over, but attachments, title, colours and snapshot are not set, so the
// window is ready for use only after true.
bool TfrmNewLogEditor::PrepareModify(TTaskLogProcess* detail, const TTaskBase& task, const TSvrInfo& server,
    int32_t replyCount, bool im, bool mc, bool au, const TTaskLogHead& head) {
    mode_ = TLogEditMode::Modify;
    Prepare(detail, task, server);
    // Has to come before LogCacheFolder is asked, which needs the log number from the header and,
    // from Prepare, the project and task numbers.
    head_.Assign(head);
    // Only a body read whole may go back to the server in place of the stored one.
    const std::string path = LogCacheFolder() + LogBodyFileName;
    TLogBodyStatus status = TLogBodyStatus::Missing;
    std::vector<std::string> repairs;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Without a cache folder, path is a bare file name that would be looked up in the current
        // directory; the first test prevents that, and status stays Missing.
        if (!LogCacheFolder().empty() && std::filesystem::is_regular_file(path)) {
            status = LoadLogBodyFile(path, *Surface->RichViewEdit1, &repairs);
        }
        QApplication::restoreOverrideCursor();
    }
    if (!LogBodyReadWhole(status)) {
        Ask(QMessageBox::Critical, QStringLiteral("Error"),
            QStringLiteral("The text of this log could not be read whole, so it is not opened for "
                           "modifying.\nReload the log and try again."),
            QMessageBox::Ok);
        return false;
    }
    // Submitted, the text goes back as it is shown: the person knows first.
    if (!repairs.empty()) {
        QString text
            = QStringLiteral("Parts of the text of this log were repaired while it was read:");
        for (const std::string& repair : repairs) {
            text += QStringLiteral("\n- ") + QString::fromStdString(repair);
        }
        Ask(QMessageBox::Warning, QStringLiteral("Warning"),
            text + QStringLiteral("\nSubmitting the log stores it as it is shown."),
            QMessageBox::Ok);
    }
    Surface->LiveSpelling().Restart();
    for (int i = 0; i < head_.Files.Count(); ++i) {
        TFileInfo file;
        head_.Files.GetItem(i, file);
        TAttachRow row;
        row.Kind = TAttachRow::Stored;
        row.Name = plat::FromAnsi(file.Name);
        // A stored file has no local path, so the name takes its place; DraftFields compares the
        // rows by this value.
        row.Path = row.Name;
        row.Size = file.Size;
        AddRow(row);
    }
    lblName->setText(plat::FromAnsi(head_.AuthorID));
    etTitle->setText(plat::FromAnsi(head_.Title));
    (head_.Manifest ? rdoManifest : rdoInteraction)->setChecked(true);
    SelectIcon(head_.LogIcon());
    ApplyEnabling(ModifyLogEnabling(im, mc, au, replyCount, head_.ReplyLevel()));
    // The log's own colours are shown, whatever its kind, and not the defaults that a click on a
    // kind button would set.
    SetTitleColors(head_.FontColor, head_.BgColor);
    // Replaces the caption that etTitleChange set when the title was filled in. Once the user
    // edits the title, LogEditorCaption's form returns.
    SetWindowTitle(taskName_ + QStringLiteral(" - ") + plat::FromAnsi(head_.Title));
    Surface->RichViewEdit1->document()->setModified(false);
    prepared_ = DraftFields();
    return true;
}

// Empty unless a log that already has a number is being modified and a configuration exists.
// Callers append names directly, so the folder is expected to end in a separator, and they test
// for empty first.
std::string TfrmNewLogEditor::LogCacheFolder() const {
    if (!ClientConfig || mode_ != TLogEditMode::Modify || head_.LogNo == 0) {
        return {};
    }
    return ClientConfig->GetCacheFolder(prjNo_, mainPrjNo_, 'L', head_.LogNo, taskNo_);
}

// Sets the caption and the print title together; calling Qt's setWindowTitle alone would leave the
// printout under the old name.
void TfrmNewLogEditor::SetWindowTitle(const QString& caption) {
    setWindowTitle(caption);
    Surface->SetPrintTitle(caption);
}

void TfrmNewLogEditor::etTitleChange() {
    SetWindowTitle(LogEditorCaption(taskName_, etTitle->text()));
}

void TfrmNewLogEditor::SelectIcon(uint8_t icon) {
    frTaskIcons1->ClearSelection();
    frTaskIcons1->SetStatusIcon(icon);
    UpdatePriorityDisplay();
}

// No selection, a negative value in the frame, is returned as 0, so callers cannot tell it from
// icon 0. The high bit is kept here, while UpdatePriorityDisplay masks it off: for 0x85 the
// picture and name are those of 5, but the value returned is 0x85.
uint8_t TfrmNewLogEditor::SelectedIcon() const {
    const int icon = frTaskIcons1->GetStatusIcon();
    return static_cast<uint8_t>(icon < 0 ? 0 : icon);
}

void TfrmNewLogEditor::UpdatePriorityDisplay() {
    // Closes the frame in every case, even with nothing selected; the label then keeps what it
    // last showed.
    frTaskIcons1->hide();
    const int icon = frTaskIcons1->GetStatusIcon();
    if (icon < 0) {
        return;
    }
    const int index = icon & 0x7F;
    QPixmap picture(taskIcons_.Width(), taskIcons_.Height());
    // A new QPixmap has undefined contents, so it is filled first, in the panel's colour, which
    // shows wherever the icon paints nothing.
    picture.fill(pnlPrioritySelector->palette().color(QPalette::Window));
    {
        // The braces end the painter before the picture is handed to the label; a pixmap should
        // not be copied while it is being painted on.
        QPainter p(&picture);
        taskIcons_.Draw(p, 0, 0, index);
    }
    imgPriority->setPixmap(picture);
    // The length is passed along with the data, so the name need not end in a null character.
    lblPriority->setText(QString::fromLatin1(GetTaskStateName(index).data(),
        static_cast<qsizetype>(GetTaskStateName(index).size())));
}

void TfrmNewLogEditor::btnPriorityClick() {
    if (frTaskIcons1->isVisible()) {
        frTaskIcons1->hide();
        return;
    }
    const QPoint below = pnlPrioritySelector->mapTo(this, QPoint(0, pnlPrioritySelector->height()));
    frTaskIcons1->adjustSize();
    // Keeps the frame inside the right edge: in a window 900 wide, a frame 300 wide under a
    // selector at x = 700 goes to min(700, 600) = 600. A frame wider than the window starts at 0.
    frTaskIcons1->move(std::min(below.x(), std::max(0, width() - frTaskIcons1->width())), below.y());
    frTaskIcons1->show();
    // The frame and the surface are siblings, so without this the document could cover it.
    frTaskIcons1->raise();
}

// Attachments ------------------------------------------------------------------------------

std::vector<TAttachRow> TfrmNewLogEditor::AttachRows() const {
    // Rows come in list order, so an index into the result is also a row number of lvAttach.
    // AddAttachments relies on this when it takes duplicates out.
    std::vector<TAttachRow> rows;
    for (int i = 0; i < lvAttach->count(); ++i) {
        const QListWidgetItem* item = lvAttach->item(i);
        TAttachRow row;
        row.Kind = item->data(kAttachKindRole).toInt();
        row.Name = item->data(kAttachNameRole).toString();
        row.Path = item->data(kFirstSubRole).toString();
        // An added file gives 0: its size went into the caption when the row was made but is not
        // kept in the item.
        row.Size = row.Kind == TAttachRow::Stored ? item->data(kSecondSubRole).toString().toLongLong() : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

void TfrmNewLogEditor::AddRow(const TAttachRow& row) {
    // Icons come from the name's type, so a stored file needs no local copy for one.
    const int icon = plat::FileIcons::Instance().IndexOfFile(row.Name);
    auto* item = new QListWidgetItem(plat::FileIcons::Instance().Images().Icon(icon), AttachRowCaption(row.Name, row.Size));
    item->setData(kAttachKindRole, row.Kind);
    item->setData(kAttachNameRole, row.Name);
    item->setData(kFirstSubRole, row.Path);
    if (row.Kind == TAttachRow::Stored) {
        item->setData(kSecondSubRole, QString::number(row.Size));
    }
    lvAttach->addItem(item);
}

void TfrmNewLogEditor::AddAttachments(const QStringList& paths) {
    // The whole batch is checked before anything changes. One question covers all duplicates, and
    // any answer but Yes drops the batch, including the files that are not duplicates.
    const std::vector<int> duplicates = DuplicateAttachRows(AttachRows(), paths);
    if (!duplicates.empty()) {
        if (Ask(QMessageBox::Critical, QStringLiteral("Question"),
                QStringLiteral("Same file has been uploaded already\nWould you like to replace?"),
                QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes) {
            return;
        }
        // A replaced stored file is overwritten by the upload, not removed.
        for (auto it = duplicates.rbegin(); it != duplicates.rend(); ++it) {
            // Taken from the last to the first, because each removal moves the later rows up: with
            // duplicates at 1 and 3, taking 1 first would leave the other at 2. takeItem hands the
            // item to the caller, who must delete it.
            delete lvAttach->takeItem(*it);
        }
    }
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Folders can be dropped on the list as well; isFile refuses them. A refused path is
        // reported and skipped, and the rest of the batch goes on.
        if (!info.isFile() || !info.isReadable()) {
            Ask(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Can not read file (%1)").arg(path),
                QMessageBox::Ok);
            continue;
        }
        // The server keeps names in its code page; one it cannot hold would arrive as another.
        if (!plat::AnsiCodec::FromUnicode(info.fileName())) {
            Ask(QMessageBox::Critical, QStringLiteral("Error"),
                QStringLiteral("The name of this file holds a character that cannot be sent (code page %1):\n%2")
                    .arg(QString::fromStdString(plat::AnsiCodec::CodePage()), path),
                QMessageBox::Ok);
            continue;
        }
        TAttachRow row;
        row.Kind = TAttachRow::Added;
        row.Name = info.fileName();
        row.Path = info.absoluteFilePath();
        row.Size = info.size();
        AddRow(row);
    }
}

void TfrmNewLogEditor::mitAttachFilesClick() {
    QString folder;
    if (mode_ == TLogEditMode::Modify && !LogCacheFolder().empty()) {
        // When a log is modified, the dialog starts in the folder of its cached files; otherwise
        // folder stays empty and ChooseFiles settles the place.
        folder = QString::fromStdString(LogCacheFolder() + "files/");
    }
    const QStringList paths = ChooseFiles(folder);
    if (!paths.isEmpty()) {
        AddAttachments(paths);
    }
}

void TfrmNewLogEditor::lvAttachKeyDown(int key) {
    if (key != Qt::Key_Delete) {
        return;
    }
    // The rows are collected first and removed from the end, since taking one out while counting
    // up would shift the rows still to be looked at.
    std::vector<int> selected;
    for (int i = 0; i < lvAttach->count(); ++i) {
        if (lvAttach->item(i)->isSelected()) {
            selected.push_back(i);
        }
    }
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        QListWidgetItem* item = lvAttach->takeItem(*it);
        // Only a stored file leaves its name in removed_; an added one that was never sent simply
        // goes from the list.
        if (item->data(kAttachKindRole).toInt() == TAttachRow::Stored) {
            if (auto name = plat::AnsiCodec::FromUnicode(item->data(kAttachNameRole).toString())) {
                removed_.push_back(*name);
            }
        }
        delete item;
    }
}

// Title colours ----------------------------------------------------------------------------

void TfrmNewLogEditor::SetPanelColor(QFrame* panel, const QColor& color) {
    // The palette is the only place where the chosen colour is kept: PanelColor reads it back for
    // the title field and for DraftFields. setColor without a group sets all groups, so the colour
    // reads the same while the panel is disabled.
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, color);
    panel->setPalette(palette);
}

QColor TfrmNewLogEditor::PanelColor(const QFrame* panel) const {
    return panel->palette().color(QPalette::Window);
}

int32_t TfrmNewLogEditor::TitleFontColor() const {
    return plat::ValueFromColor(PanelColor(pnlFontColor));
}

int32_t TfrmNewLogEditor::TitleBgColor() const {
    return plat::ValueFromColor(PanelColor(pnlBgColor));
}

void TfrmNewLogEditor::SetTitleColors(int32_t font, int32_t background) {
    SetPanelColor(pnlFontColor, plat::ColorFromValue(font));
    SetPanelColor(pnlBgColor, plat::ColorFromValue(background));
    UpdateTitleColors();
}

void TfrmNewLogEditor::UpdateTitleColors() {
    // The title field previews the colours: a line edit draws its letters with the Text role and
    // its background with Base.
    QPalette palette = etTitle->palette();
    palette.setColor(QPalette::Text, PanelColor(pnlFontColor));
    palette.setColor(QPalette::Base, PanelColor(pnlBgColor));
    etTitle->setPalette(palette);
}

void TfrmNewLogEditor::rdoInteractionMouseDown() {
    SetTitleColors(DefaultFontColor(), DefaultBgColor());
}

void TfrmNewLogEditor::rdoManifestMouseDown() {
    // Fixed colours, independent of the user's defaults, and they replace any colours picked
    // before. As a 0x00BBGGRR value the background (254, 226, 251) is 0x00FBE2FE.
    SetTitleColors(kManifestFont, plat::ValueFromColor(kManifestBackground));
}

void TfrmNewLogEditor::pnlFontColorClick(QFrame* panel) {
    const QColor current = PanelColor(panel);
    if (const std::optional<QColor> chosen = ChooseColor(current.isValid() ? current : QColor(Qt::white))) {
        SetPanelColor(panel, *chosen);
    }
    UpdateTitleColors();
}

void TfrmNewLogEditor::imgPickFontColorMouseDown(QLabel* image) {
    // Set before the timer starts, because PickerTick does nothing without a target.
    pickTarget_ = image->property("tag").toInt() == 1 ? pnlFontColor : pnlBgColor;
    image->setPixmap(plat::ScreenPickPicture(true));
    if (!portalPick_) {
        picker_.start();
        return;
    }
    // The portal asks the user for a point itself and answers once.
    QFrame* panel = pickTarget_;
    // The lambda holds its own copy of the panel pointer, since releasing the mouse button clears
    // pickTarget_ and the answer may come later. Without a colour the panel stays as it was, but
    // the picker image is reset either way.
    plat::PortalColorPick::Pick(this, [this, panel, image](std::optional<QColor> color) {
        if (color) {
            SetPanelColor(panel, *color);
            UpdateTitleColors();
        }
        image->setPixmap(plat::ScreenPickPicture(false));
    });
}

void TfrmNewLogEditor::PickerTick() {
    if (pickTarget_ == nullptr || !sampler_) {
        return;
    }
    // A point that cannot be read leaves the last colour standing. Each sample goes straight to
    // the panel, so the colour seen last before the release is the one that stays.
    if (const std::optional<QColor> color = sampler_->PixelUnderPointer()) {
        SetPanelColor(pickTarget_, *color);
        UpdateTitleColors();
    }
}

void TfrmNewLogEditor::imgPickFontColorMouseUp() {
    pickTarget_ = nullptr;
    // With the portal the button's release does not end the pick; the answer's callback resets the
    // image.
    if (portalPick_) {
        return;
    }
    // Both images are reset because this handler is not told which one was pressed.
    imgPickFontColor->setPixmap(plat::ScreenPickPicture(false));
    imgPickBGColor->setPixmap(plat::ScreenPickPicture(false));
    picker_.stop();
}

// Window -----------------------------------------------------------------------------------

bool TfrmNewLogEditor::eventFilter(QObject* watched, QEvent* event) {
    // Returning true uses the event up, so the widget itself does not see it; whatever is not
    // handled here goes on to the base class.
    const QEvent::Type type = event->type();
    if (watched == lvAttach && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            lvAttachKeyDown(key);
            return true;
        }
    } else if (type == QEvent::MouseButtonPress) {
        if (watched == pnlFontColor || watched == pnlBgColor) {
            pnlFontColorClick(static_cast<QFrame*>(watched));
            return true;
        }
        if (watched == imgPickFontColor || watched == imgPickBGColor) {
            imgPickFontColorMouseDown(static_cast<QLabel*>(watched));
            return true;
        }
        // Event filters run before a disabled widget discards its mouse input, so the panel's
        // state has to be tested here, or a locked icon could still be changed by a press on its
        // picture or name.
        if ((watched == imgPriority || watched == lblPriority) && pnlPrioritySelector->isEnabled()) {
            btnPriorityClick();
            return true;
        }
    } else if (type == QEvent::MouseButtonRelease && (watched == imgPickFontColor || watched == imgPickBGColor)) {
        // Qt sends the release to the widget that was pressed, even if the pointer has left it, so
        // a pick anywhere on the screen ends here.
        imgPickFontColorMouseUp();
        return true;
    }
    return TMyModalParentForm::eventFilter(watched, event);
}

void TfrmNewLogEditor::showEvent(QShowEvent* event) {
    TMyModalParentForm::showEvent(event);
    Surface->RichViewEdit1->setFocus();
}

// Saves the document alone, without title, colours or attachments. It returns true only once the
// file is written; a cancelled dialog or a failed write gives false, so that the close question
// does not take the draft as saved.
bool TfrmNewLogEditor::SaveDocument() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"),
        Surface->FileName().isEmpty() ? QString::fromLatin1(TRichEditSurface::kDefaultFileName) : Surface->FileName(),
        QStringLiteral("RichView Files (*.rvf)"));
    if (path.isEmpty()) {
        return false;
    }
    QString error;
    if (!Surface->SaveFile(path, &error)) {
        Ask(QMessageBox::Critical, QStringLiteral("Error"), error, QMessageBox::Ok);
        return false;
    }
    return true;
}

TLogDraftFields TfrmNewLogEditor::DraftFields() const {
    TLogDraftFields fields;
    fields.Title = etTitle->text();
    fields.Manifest = rdoManifest->isChecked();
    fields.Icon = SelectedIcon();
    fields.FontColor = TitleFontColor();
    fields.BgColor = TitleBgColor();
    for (const TAttachRow& row : AttachRows()) {
        fields.Attachments.append(row.Path);
    }
    // The count shows that a stored file was removed even if the list again holds the same paths
    // as before.
    fields.Removed = removed_.size();
    return fields;
}

bool TfrmNewLogEditor::DraftChanged() const {
    // The document's own flag covers the text and the snapshot covers the title panel. Fields are
    // compared by value, so a title changed and then typed back no longer counts as a change.
    return Surface->RichViewEdit1->document()->isModified() || DraftFields() != prepared_;
}

bool TfrmNewLogEditor::FormCloseQuery() {
    return !busy_
        && Surface->MayCloseDocument(
            Ask, [this] { return SaveDocument(); }, DraftChanged());
}

// Asks about the draft when the user's work has to end. False means that he wants to keep it and
// the window stays. A yes is remembered in settled_, so neither a second call nor closeEvent asks
// again.
bool TfrmNewLogEditor::LetDraftGo() {
    if (settled_) {
        return true;
    }
    const bool changed = DraftChanged();
    if (changed) {
        // The question is about this window: the user sees which draft he answers for.
        show();
        plat::RaiseAndActivate(*this);
    }
    if (!Surface->MayCloseDocument(
            Ask, [this] { return SaveDocument(); }, changed)) {
        return false;
    }
    // Has to be set before close(), because closeEvent would otherwise put the same question a
    // second time.
    settled_ = true;
    // One that is sending stays until its run, which the end cancels, has returned.
    if (!busy_) {
        close();
    }
    return true;
}

void TfrmNewLogEditor::closeEvent(QCloseEvent* event) {
    // Once the draft is settled, only a running submit keeps the window open; before that
    // FormCloseQuery decides, and it may ask. An accepted close also deletes the window, since
    // WA_DeleteOnClose is set.
    if (settled_ ? !busy_ : FormCloseQuery()) {
        picker_.stop();
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmNewLogEditor::mitExitClick() {
    CloseIfFree();
}

void TfrmNewLogEditor::RichViewEdit1Jump(const QString& target) {
    plat::FollowLink(
        target, this, [](const QString& t) { return GetAddressKind(t.toStdString()) != 0; },
        [](const QString& t) {
            // Without the main services an address of the program's own is passed over silently.
            if (TCtrlMainServices* services = CtrlMainServices()) {
                services->GoToAddress(t.toStdString());
            }
        });
}

void TfrmNewLogEditor::DisableEditing() {
    // While busy_ is set, FormCloseQuery and closeEvent refuse to close and the session hook
    // leaves the window open. Each call needs a matching EnableEditing, or the window could not be
    // closed again.
    busy_ = true;
    pnlTitle->setEnabled(false);
    Surface->setEnabled(false);
    for (QAction* menu : MainMenu1->actions()) {
        menu->setEnabled(false);
    }
}

void TfrmNewLogEditor::EnableEditing() {
    busy_ = false;
    // Qt keeps a child that was disabled by itself disabled when its parent is enabled again. The
    // limits set by ApplyEnabling and a submit button held after a session's end therefore survive
    // this.
    pnlTitle->setEnabled(true);
    Surface->setEnabled(true);
    for (QAction* menu : MainMenu1->actions()) {
        menu->setEnabled(true);
    }
}
