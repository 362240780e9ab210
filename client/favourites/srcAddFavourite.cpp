/*
 * Edits one favourite link in a form and sends it to the server as an add or a modify request. The
 * caller loads the link with SetNewLink or SetLink, which also picks the request that OK will
 * send. OK checks the name, builds a request from the controls and runs it on a worker while the
 * form is disabled. The held link takes the new values, and the form closes with mrOk, only after
 * the worker reports success; otherwise the form stays open with the user's input.
 */
#include "client/favourites/srcAddFavourite.h"

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The button-face colour marks a box the user cannot type in.
void SetFaceColour(QWidget* control, bool editable) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base,
        QApplication::palette().color(editable ? QPalette::Base : QPalette::Button));
    control->setPalette(palette);
}

// The wording in which adding and modifying differ; the exchange itself is shared by both.
struct LinkTexts {
    const char* notLogin;
    const char* receive;
    const char* send;
    const char* failure;
};

// Runs on the worker thread for both requests: connect, write the link, exchange, disconnect, then
// read the number from the reply. linkNo changes only after a successful exchange, and only if the
// reply holds a "NO".
void RunLinkRequest(TSockThread* thread, uint16_t subCmd, const TFavouriteLink& link,
    const LinkTexts& texts, int32_t& linkNo) {
    // Failure is set first, so each way out short of the last line reports it without code of its
    // own.
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(3, subCmd);
    link.WriteToStream(request.GetParams());
    TRequestTexts exchange { {}, {}, {}, texts.failure };
    exchange.SendLine = texts.send;
    exchange.StatusFailure = OwnStatusLines(texts.notLogin, texts.receive, texts.failure);
    const bool done = WorkerExchange(thread, exchange);
    // Disconnects whether or not the exchange worked; the reply packet belongs to the thread
    // object and is read afterwards.
    thread->Disconnect();
    if (done) {
        // The old value is the default, so a reply without "NO" leaves linkNo as the caller set
        // it. SendModifiedLink relies on nothing from it.
        linkNo = thread->GetReplyPacket()->GetParams().ReadIntegerByName("NO", linkNo);
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
}

} // namespace

// Turns the typed lines into stored filters, keeping their order and any duplicates. For example "
// Report " becomes "+report", "-Old" becomes "-old" and a blank line vanishes. Only the outer
// spaces go, so "+ a" keeps the space after its sign.
TStringList NormaliseFavouriteFilters(const QStringList& lines) {
    TStringList filters;
    for (const QString& line : lines) {
        const QString filter = line.trimmed().toLower();
        if (filter.isEmpty()) {
            continue;
        }
        const bool marked
            = filter.startsWith(QLatin1Char('+')) || filter.startsWith(QLatin1Char('-'));
        // A line the code page cannot hold is dropped rather than sent with '?'.
        if (const auto bytes
            = plat::AnsiCodec::FromUnicode(marked ? filter : QLatin1Char('+') + filter)) {
            filters.push_back(*bytes);
        }
    }
    return filters;
}

TfrmAddFavourite::TfrmAddFavourite(TMyModalParentForm* parentForm)
    : TMyModalForm(parentForm)
    , etName(new QLineEdit(this))
    , etLinkAddr(new QLineEdit(this))
    , etHierarchy(new QLineEdit(this))
    , chkChanges(new QCheckBox(QStringLiteral("Notice changes within 7 days"), this))
    , chkSubChanges(
          new QCheckBox(QStringLiteral("Notice sub container's any changes within 7 days"), this))
    , memFilter(new QPlainTextEdit(this))
    , btnMe(new QToolButton(this))
    , btnOK(new QPushButton(QStringLiteral("OK"), this))
    , btnCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("My Favourites"));
    setWindowFlags(
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    etName->setObjectName(QStringLiteral("etName"));
    etLinkAddr->setObjectName(QStringLiteral("etLinkAddr"));
    etHierarchy->setObjectName(QStringLiteral("etHierarchy"));
    chkChanges->setObjectName(QStringLiteral("chkChanges"));
    chkSubChanges->setObjectName(QStringLiteral("chkSubChanges"));
    memFilter->setObjectName(QStringLiteral("memFilter"));
    btnMe->setObjectName(QStringLiteral("btnMe"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Address and hierarchy are for display only: ControlsToLink never reads them back.
    for (QLineEdit* shown : { etLinkAddr, etHierarchy }) {
        shown->setReadOnly(true);
        SetFaceColour(shown, false);
    }
    // The starting state matches an unticked chkChanges; chkChangesClick takes over once a link is
    // loaded.
    chkSubChanges->setEnabled(false);
    memFilter->setEnabled(false);
    memFilter->setMinimumHeight(90);
    SetFaceColour(memFilter, false);
    btnMe->setText(QStringLiteral("${me}"));
    btnMe->setAutoRaise(true);
    btnMe->setEnabled(false);
    btnOK->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name : "), etName);
    form->addRow(QStringLiteral("Address : "), etLinkAddr);
    form->addRow(QStringLiteral("Hierarchy : "), etHierarchy);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Filter :"), this));
    filterRow->addStretch();
    filterRow->addWidget(btnMe);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(chkChanges);
    layout->addWidget(chkSubChanges);
    layout->addLayout(filterRow);
    layout->addWidget(memFilter);
    layout->addLayout(buttons);
    resize(460, sizeHint().height());
    if (const QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    // clicked fires for the user's clicks but not for setChecked, which is why LinkToControls
    // calls the handler itself.
    connect(chkChanges, &QCheckBox::clicked, this, &TfrmAddFavourite::chkChangesClick);
    connect(btnMe, &QToolButton::clicked, this, &TfrmAddFavourite::btnMeClick);
    // OK gets no modal result of its own, unlike Cancel: btnOKClick sets it once the server has
    // stored the link.
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddFavourite::btnOKClick);
    SetButtonModalResult(btnCancel, mrCancel);
}

// Shows what the caller has put into Link() beforehand; values set there later would not reach the
// controls.
void TfrmAddFavourite::SetNewLink() {
    LinkToControls();
    addMode_ = true;
}

void TfrmAddFavourite::SetLink(const TFavouriteLink& link) {
    link_.Assign(link);
    LinkToControls();
    addMode_ = false;
}

// Loads the controls from link_. The enabled states come last because they depend on both the
// link's kind and the tick just set.
void TfrmAddFavourite::LinkToControls() {
    etName->setText(plat::FromAnsi(link_.Name));
    etLinkAddr->setText(plat::FromAnsi(link_.GetAddress()));
    etHierarchy->setText(plat::FromAnsi(link_.Hierarchy));
    chkChanges->setChecked(link_.NoticeChanges);
    chkSubChanges->setChecked(link_.NoticeSubChanges);
    QStringList lines;
    for (const std::string& filter : link_.Filters) {
        lines.push_back(plat::FromAnsi(filter));
    }
    memFilter->setPlainText(lines.join(QLatin1Char('\n')));
    // Only a container link can have its notice setting changed; for other kinds the box still
    // shows the stored value.
    chkChanges->setEnabled(link_.Kind == fkContainer);
    chkChangesClick();
}

// Recomputes the dependent controls from scratch, so it serves both a click and a fresh load. The
// sub-container box and the filters need a container link with chkChanges ticked. Disabling them
// keeps their content, so ticking again brings it back.
void TfrmAddFavourite::chkChangesClick() {
    const bool sub = link_.Kind == fkContainer && chkChanges->isChecked();
    chkSubChanges->setEnabled(sub);
    memFilter->setEnabled(sub);
    btnMe->setEnabled(sub);
    SetFaceColour(memFilter, sub);
}

void TfrmAddFavourite::btnMeClick() {
    memFilter->appendPlainText(QStringLiteral("+${me}"));
}

// Writes the controls into link_. Call it after the name check: a name that cannot be converted
// would silently leave the old one in place.
void TfrmAddFavourite::ControlsToLink() {
    // The name was checked against the code page before this.
    link_.Name = plat::AnsiCodec::FromUnicode(etName->text()).value_or(link_.Name);
    link_.NoticeChanges = chkChanges->isChecked();
    // The sub-container box keeps its tick while disabled, so both ticks are needed here: with
    // chkChanges off, the stored value is false whatever the box shows.
    link_.NoticeSubChanges = chkChanges->isChecked() && chkSubChanges->isChecked();
    link_.Filters = NormaliseFavouriteFilters(memFilter->toPlainText().split(QLatin1Char('\n')));
}

// Enter presses OK as in a dialog of the platform's own: a pseudo-modal form is no dialog
// to Qt, whose default buttons answer only there. The filter box keeps its Enter for new
// lines, and a button with the focus answers for itself.
void TfrmAddFavourite::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that bit is masked out. Enter with Shift, Ctrl
    // or Alt goes on to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // With no focus, or focus on something other than a push button, the cast gives null and
        // OK is clicked.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        (focused && focused->isEnabled() ? focused : btnOK)->click();
        return;
    }
    TMyModalForm::keyPressEvent(event);
}

void TfrmAddFavourite::btnOKClick() {
    if (etName->text().isEmpty()) {
        ShowMessageBox(
            QStringLiteral("Please Insert Name"), QString::fromLatin1(CaptionError), MB_ICONSTOP);
        etName->setFocus();
        return;
    }
    // Tested before anything is sent, as ControlsToLink has no way to report a name it cannot
    // convert.
    if (!plat::AnsiCodec::FromUnicode(etName->text())) {
        ShowMessageBox(QStringLiteral("The name holds characters the server cannot store"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        etName->setFocus();
        return;
    }
    TSockClient* main = MainConnection();
    if (main == nullptr) {
        return;
    }
    // The controls keep the user's input whatever the job gives; the link changes only
    // once the server has it.
    const TFavouriteLink saved = link_;
    // ControlsToLink can only write to link_, so the link is filled, copied as the request and put
    // back. If the transfer fails, link_ is still what it was before OK.
    ControlsToLink();
    const TFavouriteLink request = link_;
    link_.Assign(saved);
    int32_t linkNo = 0;
    const bool add = addMode_;
    // Blocks a second OK and edits while the transfer runs.
    setEnabled(false);
    // The job holds request and linkNo by reference, so both must live until this call returns;
    // linkNo is read only after that.
    const uint8_t result = RunTransferOnMain(
        nullptr, *main, add ? "Add New Favourite" : "Modify Favourite",
        [&request, &linkNo, add](TSockThread* thread) {
            if (add) {
                SendNewLink(thread, request, linkNo);
            } else {
                SendModifiedLink(thread, request);
            }
        },
        {}, {}, nullptr);
    setEnabled(true);
    if (result != TTransThread::resDone) {
        return;
    }
    link_.Assign(request);
    if (add) {
        // Assign has just copied the request, which was built before the server gave a number, so
        // the new number must be set after it.
        link_.LinkNo = linkNo;
    }
    SetModalResult(mrOk);
}

void TfrmAddFavourite::SendNewLink(
    TSockThread* thread, const TFavouriteLink& link, int32_t& linkNo) {
    RunLinkRequest(thread, 8, link,
        { "Add New Favourite Error - Not Login", "Error - Receive New Favourite Number",
            "Error - Sending New Favourite Data", "Cannot add" },
        linkNo);
}

void TfrmAddFavourite::SendModifiedLink(TSockThread* thread, const TFavouriteLink& link) {
    int32_t unused = 0;
    RunLinkRequest(thread, 10, link,
        { "Modify Favourite Error - Not Login", "Error - Receive Modify Favourite Status",
            "Error - Sending Modify Project Data", "Cannot modify" },
        unused);
}
