/*
 * Runs the note window of a memo: its look, title and text editing, folding to the title bar,
 * ringing and moving. After construction it is filled either by InitNewMemo, which leaves it
 * without a memo, or by ShowMemo, which links it to a list row. Head and the row's Window point at
 * each other and have to be cleared together: closeEvent does so when the window closes, while
 * ReleaseMemo serves callers that have already cleared the row's side. Keys and mouse actions on
 * the child controls pass through eventFilter first, so that shortcuts and dragging work wherever
 * the focus is.
 */
#include "client/messaging/srcMemoForm.h"

#include "client/messaging/srcMemoImages.h"
#include "client/messaging/srcMemoOption.h"
#include "client/messaging/srcMemoProc.h"
#include "client/messaging/srcMemoText.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcSessionWindows.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ColorValue.h"
#include "platform/ui/Sound.h"
#include "platform/ui/WindowFront.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

constexpr int Inset = 3;
constexpr int CaptionHeight = 18;
constexpr int MaxTitleChars = 100;
constexpr int MaxTextChars = 3000;
// The low byte is red: FF is 255, F5 is 245 and D2 is 210.
constexpr int NewMemoBack = 0x00D2F5FF; // RGB 255,245,210
const QColor FrameColor(248, 126, 54);
const QColor CaptionSilver(192, 192, 192);

// The C locale keeps the month names English on every system; the trailing space holds the
// right-aligned text off the edge.
QString DateLine(plat::TDateTime when) {
    const plat::DateTimeParts p = plat::DecodeDateTime(when);
    const QDateTime at(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
    return QLocale::c().toString(at, QStringLiteral("dd/MMM/yyyy HH:mm:ss")) + QLatin1Char(' ');
}

// Sets both Window and Base because plain widgets paint their background with the first and text
// controls with the second.
void Fill(QWidget* widget, const QColor& back, const QColor& text) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::ButtonText, text);
    // A disabled button (Save without changes, Option while the alarm rings) must look it
    // on every note colour: its text halfway to the background.
    const QColor dimmed((text.red() + back.red()) / 2, (text.green() + back.green()) / 2,
        (text.blue() + back.blue()) / 2);
    // Has to follow the calls above, which set a role for every state and would overwrite the
    // disabled colour. Black on 255,245,210 dims to 127,122,105.
    for (const QPalette::ColorRole role :
        { QPalette::WindowText, QPalette::Text, QPalette::ButtonText }) {
        pal.setColor(QPalette::Disabled, role, dimmed);
    }
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

QPushButton* MenuButton(const QString& text, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(hint);
    button->setFlat(true);
    button->setFixedSize(button->fontMetrics().horizontalAdvance(text) + 12, CaptionHeight);
    // A click then leaves the focus where it was, so the caret stays in the title or text being
    // edited.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Fits CSound to the interface StartAlarm plays through, so that a SoundFactory can supply another
// player in its place.
class CSoundAlarm : public TMemoAlarmSound {
public:
    explicit CSoundAlarm(const std::string& path)
        : sound_(QString::fromStdString(path)) { }
    void PlaySoundLoop() override { sound_.PlaySoundLoop(); }
    void StopSound() override { sound_.StopSound(); }

private:
    CSound sound_;
};

} // namespace

std::unique_ptr<TMemoAlarmSound> MakeMemoAlarmSound(const std::string& path) {
    return std::make_unique<CSoundAlarm>(path);
}

// ---------------------------------------------------------------------------------------

TfrmMemo::TfrmMemo(TMemoProc& proc, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , proc_(proc) {
    // Closing destroys the window, so closeEvent must detach the memo before it accepts.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmMemo"));
    // Without tracking, mouseMoveEvent would come only with a button held and the edge cursors
    // would not appear.
    setMouseTracking(true);
    setMinimumSize(20, 20);
    resize(245, 222);

    // No layout holds this panel; resizeEvent places it, leaving a border of Inset pixels where
    // the window itself gets the mouse.
    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto* column = new QVBoxLayout(pnlMain);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnlCaption = new QWidget(pnlMain);
    pnlCaption->setObjectName(QStringLiteral("pnlCaption"));
    pnlCaption->setFixedHeight(CaptionHeight);
    pnlCaption->setCursor(Qt::SizeAllCursor);
    auto* caption = new QHBoxLayout(pnlCaption);
    caption->setContentsMargins(2, 0, 1, 0);
    caption->setSpacing(1);
    edtCaption = new QLineEdit(pnlCaption);
    edtCaption->setObjectName(QStringLiteral("edtCaption"));
    // While read-only, the title serves as a handle for dragging and folding; F2 opens it for
    // editing.
    edtCaption->setReadOnly(true);
    edtCaption->setMaxLength(MaxTitleChars);
    edtCaption->setFrame(false);
    QFont bold = edtCaption->font();
    bold.setBold(true);
    edtCaption->setFont(bold);
    edtCaption->setText(QString::fromLatin1(MemoTitlePlaceholder));
    edtCaption->setToolTip(QString::fromLatin1(MemoTitlePlaceholder));
    imgAlarm = new QLabel(pnlCaption);
    imgAlarm->setFixedSize(16, 16);
    imgClose = new QToolButton(pnlCaption);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setFixedSize(16, 16);
    imgClose->setAutoRaise(true);
    imgClose->setIcon(MemoCloseImage());
    imgClose->setFocusPolicy(Qt::NoFocus);
    caption->addWidget(edtCaption, 1);
    caption->addWidget(imgAlarm);
    caption->addWidget(imgClose);

    pnlDateTime = new QWidget(pnlMain);
    pnlDateTime->setFixedHeight(17);
    auto* dateRow = new QHBoxLayout(pnlDateTime);
    dateRow->setContentsMargins(2, 0, 2, 0);
    lblDateTime = new QLabel(pnlDateTime);
    lblDateTime->setTextFormat(Qt::PlainText);
    lblDateTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dateRow->addWidget(lblDateTime);

    moContent = new QPlainTextEdit(pnlMain);
    moContent->setObjectName(QStringLiteral("moContent"));
    moContent->setFrameShape(QFrame::NoFrame);

    pnlMenu = new QWidget(pnlMain);
    pnlMenu->setFixedHeight(CaptionHeight);
    auto* menu = new QHBoxLayout(pnlMenu);
    menu->setContentsMargins(0, 0, 0, 0);
    menu->setSpacing(0);
    btnSave = MenuButton(QStringLiteral("Save"), QStringLiteral("Save (Ctrl+S)"), pnlMenu);
    btnCancel = MenuButton(
        QStringLiteral("Cancel"), QStringLiteral("Cancel Changes and Close"), pnlMenu);
    btnOption = MenuButton(QStringLiteral("Option"), QStringLiteral("Options"), pnlMenu);
    btnStopAlarm = MenuButton(QStringLiteral("Stop Alarm"), {}, pnlMenu);
    menu->addWidget(btnSave);
    menu->addWidget(btnCancel);
    menu->addWidget(btnOption);
    menu->addStretch(1);
    menu->addWidget(btnStopAlarm);

    column->addWidget(pnlCaption);
    column->addWidget(pnlDateTime);
    column->addWidget(moContent, 1);
    column->addWidget(pnlMenu);

    tmShake = new QTimer(this);
    // Each tick is one step of 5 pixels, so a ringing note swings there and back in 200 ms.
    tmShake->setInterval(100);

    Fill(pnlCaption, CaptionSilver, Qt::black);
    SetColors(0, 0x00D2EBFF); // RGB 255,235,210
    // SetColors marks the note as changed, so the buttons are reset after it.
    setChanged(false);
    btnStopAlarm->setEnabled(false);
    UpdateAlarmImage();
    UpdateTitleLook();

    // These children receive keys or mouse presses before the window does; the filter gives the
    // window the first look.
    for (QObject* watched : { static_cast<QObject*>(edtCaption), static_cast<QObject*>(moContent),
             static_cast<QObject*>(pnlCaption), static_cast<QObject*>(pnlMenu) }) {
        watched->installEventFilter(this);
    }
    connect(edtCaption, &QLineEdit::textChanged, this, [this] { edtCaptionChange(); });
    connect(moContent, &QPlainTextEdit::textChanged, this, [this] { moContentChange(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMemo::btnCancelClick);
    connect(btnOption, &QPushButton::clicked, this, &TfrmMemo::btnOptionClick);
    connect(btnStopAlarm, &QPushButton::clicked, this, &TfrmMemo::btnStopAlarmClick);
    connect(imgClose, &QToolButton::clicked, this, &TfrmMemo::imgCloseClick);
    connect(tmShake, &QTimer::timeout, this, &TfrmMemo::tmShakeTimer);
    bindToSession();
}

void TfrmMemo::bindToSession() {
    // Remembers which session the note belongs to, so that ofEndedSession can tell later whether
    // another one has taken over.
    sessionNo_ = CurrentSessionNo();
    TSessionHooks hooks;
    hooks.OnEnd = [this] {
        kept_ = false;
        sessionEnded();
    };
    hooks.OnLost = [this] { kept_ = true; };
    // Binding again takes the number current after the resume; with the old one ofEndedSession
    // could count the note as left over.
    hooks.OnResume = [this] {
        kept_ = false;
        bindToSession();
    };
    BindToSession(this, std::move(hooks));
}

// Changes only the link and IsNew; unlike ShowMemo it leaves text, colours and place as they are.
// The old memo is detached only if it still points here, since CreateWindow may have given it
// another window. Null turns the note back into a new one.
void TfrmMemo::Adopt(TMemoHead* memo) {
    if (Head != nullptr && Head->Window == this) {
        Head->SetWindow(nullptr);
    }
    Head = memo;
    IsNew = memo == nullptr;
    if (memo != nullptr) {
        memo->SetWindow(this);
    }
}

void TfrmMemo::sessionEnded() {
    // A new memo belongs to no list and goes now; one of the list goes with it at the
    // sign-out, or once the sign-out is through when it left the list standing.
    if (Head == nullptr) {
        ReleaseMemo();
        return;
    }
    // With this window as context, the call is dropped if the window is destroyed first. Head is
    // tested again inside because a memo freed in the meantime has already released the window and
    // set it to null.
    QTimer::singleShot(0, this, [this] {
        if (Head != nullptr) {
            Head->SetWindow(nullptr);
            ReleaseMemo();
        }
    });
}

bool TfrmMemo::ofEndedSession() const {
    return sessionNo_ != CurrentSessionNo();
}

TfrmMemo::~TfrmMemo() {
    // A window destroyed with its memo still attached (program end) leaves the memo free.
    if (Head != nullptr) {
        // The memo may have moved on to another window, whose link must stay.
        if (Head->Window == this) {
            Head->SetWindow(nullptr);
        }
        // Nothing rings without its window, so the memo must not stay marked as ringing.
        Head->Alarming = false;
    }
}

// Expects a window that holds no memo: Head is dropped here without clearing the Window of a row.
void TfrmMemo::InitNewMemo(const QRect& workArea) {
    RolledUp = false;
    IsNew = true;
    CloseAfterSave = true;
    Head = nullptr;
    Alarm = InitMemoAlarm(proc_.Clock());
    UpdateAlarmImage();
    showDateLine(proc_.Clock());
    setGeometry(QRect(NewMemoPlace(workArea), QSize(245, 222)));
    SetColors(0, NewMemoBack);
    {
        // The blockers keep the change handlers from taking this filling for typing by the user.
        const QSignalBlocker title(edtCaption);
        const QSignalBlocker text(moContent);
        edtCaption->setText(QString::fromLatin1(MemoTitlePlaceholder));
        moContent->clear();
    }
    OnTop = true;
    SetStayOnTop(true);
    // Comes after SetColors, which enables Save and Cancel; an untouched new note has nothing to
    // save.
    setChanged(false);
    moContent->setFocus();
}

// The memo must not be null. The result passes on the answer of LoadMemoText; the window is filled
// either way.
bool TfrmMemo::ShowMemo(TMemoHead* memo, const std::string& userId, int32_t userNo) {
    IsNew = false;
    CloseAfterSave = false;
    Head = memo;
    memo->SetWindow(this);
    // A copy: edits to Alarm do not reach the header until someone writes them back.
    Alarm = memo->GetAlarm();
    UpdateAlarmImage();
    SetColors(memo->FontColor, memo->BackColor);
    SetAlpha(memo->Alpha);
    OnTop = memo->OnTop;
    SetStayOnTop(OnTop);
    std::string text;
    const bool cached = LoadMemoText(proc_.MemoFolder(), *memo, text, userId, userNo);
    {
        // With signals blocked, moContentChange does not run, so loading neither marks a change
        // nor applies its length limit.
        const QSignalBlocker title(edtCaption);
        const QSignalBlocker content(moContent);
        edtCaption->setText(memo->Title.empty() ? QString::fromLatin1(MemoTitlePlaceholder)
                                                : plat::FromAnsi(memo->Title));
        moContent->setPlainText(plat::FromAnsi(text));
    }
    setWindowTitle(plat::FromAnsi(memo->Title));
    UpdateTitleLook();
    // The title must be in place by now, because the width of a rolled-up note is measured from
    // it.
    ApplyGeometry(*memo);
    showDateLine(memo->Date);
    setChanged(false);
    return cached;
}

// Geometry ------------------------------------------------------------------------------

void TfrmMemo::showBody(bool shown) {
    // Rolled up, the note is its title bar alone; the layout would squeeze the rest into it.
    for (QWidget* part : { pnlDateTime, static_cast<QWidget*>(moContent), pnlMenu }) {
        part->setVisible(shown);
    }
}

int TfrmMemo::rolledUpWidth() const {
    const int title = QFontMetrics(edtCaption->font()).horizontalAdvance(edtCaption->text());
    // A title 80 pixels wide gives 80 + 16 + 16 + 16 = 128: the text, both images and a margin.
    return title + imgClose->width() + imgAlarm->width() + 16;
}

void TfrmMemo::ApplyGeometry(const TMemoHead& memo) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
    const QPoint place = MemoWindowPlace(desktop, memo.Left, memo.Top, memo.Width, CaptionHeight);
    RolledUp = memo.RolledUp;
    showBody(!RolledUp);
    if (RolledUp) {
        // With a stored width of 245 and a title needing 128, the note becomes 128 by 18 + 2 * 3 =
        // 24.
        const QSize size(std::min(memo.Width, rolledUpWidth()), CaptionHeight + 2 * Inset);
        setFixedSize(size);
        move(place);
    } else {
        // Lifts a fixed size left from a rolled-up state, which would otherwise hold the new
        // geometry to the small bar.
        setMinimumSize(20, 20);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // No larger than the desktop, whatever the file said.
        const QSize size = QSize(std::max(memo.Width, 20), std::max(memo.Height, 20))
                               .boundedTo(desktop.size().expandedTo(QSize(20, 20)));
        setGeometry(QRect(place, size));
    }
}

// While rolled up only the place is stored: the width and height in the memo stay those of the
// open note, which Unroll restores.
void TfrmMemo::StoreGeometry(TMemoHead& memo) const {
    memo.Left = x();
    memo.Top = y();
    if (!RolledUp) {
        memo.Width = width();
        memo.Height = height();
    }
}

// A new memo cannot roll up, since the full size is kept in Head.
void TfrmMemo::RollUp() {
    if (IsNew || Head == nullptr || RolledUp) {
        return;
    }
    // Must come before the resize and before RolledUp is set; afterwards the open size could no
    // longer be stored. A 245 by 222 note keeps those numbers while its window shrinks.
    StoreGeometry(*Head);
    showBody(false);
    const int w = std::min(width(), rolledUpWidth());
    setFixedSize(w, CaptionHeight + 2 * Inset);
    RolledUp = true;
    Head->RolledUp = true;
    moContent->setFocus();
}

void TfrmMemo::Unroll() {
    if (IsNew || Head == nullptr || !RolledUp) {
        return;
    }
    // The limits set by RollUp go first, or the resize below would have no effect.
    setMinimumSize(20, 20);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showBody(true);
    resize(std::max(Head->Width, 20), std::max(Head->Height, 20));
    RolledUp = false;
    Head->RolledUp = false;
    moContent->setFocus();
}

void TfrmMemo::ShowWithoutActivating() {
    // Has to be set before show(), so that a note appearing by itself does not take the keyboard
    // from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
}

// Does not touch the memo, which may be in the middle of its destruction; the caller has cleared
// the memo's Window before. Head goes first so that nothing run from here on reaches it.
void TfrmMemo::ReleaseMemo() {
    Head = nullptr;
    tmShake->stop();
    if (sound_) {
        sound_->StopSound();
        sound_.reset();
    }
    // Hidden rather than closed, because closeEvent refuses while the option dialog is open.
    hide();
    if (option_ != nullptr) {
        // The dialog's loop is still on the stack; the window goes once it has returned.
        releasePending_ = true;
        option_->reject();
        return;
    }
    // Deferred, since the call can come from within one of the window's own handlers.
    deleteLater();
}

bool TfrmMemo::HasOpenDialog() const {
    return option_ != nullptr;
}

// Look ----------------------------------------------------------------------------------

void TfrmMemo::SetColors(int32_t fontColor, int32_t backColor) {
    // The raw values are kept; paintEvent takes the background from here.
    fontColor_ = fontColor;
    backColor_ = backColor;
    const QColor back = plat::ColorFromValue(backColor);
    const QColor text = plat::ColorFromValue(fontColor);
    for (QWidget* widget : { static_cast<QWidget*>(this), static_cast<QWidget*>(moContent),
             pnlMenu, pnlCaption, pnlDateTime }) {
        Fill(widget, back, text);
    }
    // The read-only title borrows the caption's colours, so it is refreshed once the caption has
    // its new ones.
    UpdateTitleLook();
    // Counts as an edit by default; code that only loads a note calls setChanged(false)
    // afterwards.
    setChanged(true);
    update();
}

void TfrmMemo::SetAlpha(int alpha) {
    // The lower bound keeps a note visible: an Alpha of 0 becomes 55, an opacity of about 0.22.
    alpha_ = std::clamp(alpha, 55, 255);
    setWindowOpacity(alpha_ / 255.0);
}

void TfrmMemo::SetStayOnTop(bool onTop) {
    // A style change shows the window again, which a closing window must not do.
    if (closing_ || StaysOnTop() == onTop) {
        return;
    }
    // Changing a window flag hides a visible window, so its state is noted beforehand and a hidden
    // note stays hidden.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
    }
}

bool TfrmMemo::StaysOnTop() const {
    // Asks the window, not OnTop: an alarm raises the note for a while without changing the user's
    // setting.
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TfrmMemo::UpdateAlarmImage() {
    // Shows the window's own copy of the alarm, so a change to the header alone does not alter the
    // picture.
    imgAlarm->setPixmap(MemoImage(Alarm.Active ? imMemoAlarmOn : imMemoAlarmOff));
}

// To be called after each change of the read-only state or of the caption's palette, from which
// the colours are derived.
void TfrmMemo::UpdateTitleLook() {
    QPalette pal = edtCaption->palette();
    if (edtCaption->isReadOnly()) {
        edtCaption->setCursor(Qt::SizeAllCursor);
        pal.setColor(QPalette::Base, pnlCaption->palette().color(QPalette::Window));
        pal.setColor(QPalette::Text, pnlCaption->palette().color(QPalette::WindowText));
    } else {
        edtCaption->setCursor(Qt::IBeamCursor);
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
    }
    edtCaption->setPalette(pal);
}

void TfrmMemo::showDateLine(plat::TDateTime date) {
    lblDateTime->setText(DateLine(date));
}

void TfrmMemo::setChanged(bool changed) {
    // The enabled state itself is the mark of unsaved changes: FormKeyDown asks btnSave before it
    // saves.
    btnSave->setEnabled(changed);
    btnCancel->setEnabled(changed);
}

// Title and text ------------------------------------------------------------------------

std::string TfrmMemo::TitleText() const {
    // A title that cannot be encoded comes back empty, like a blank one. The placeholder is
    // returned as any other title.
    return plat::AnsiCodec::FromUnicode(edtCaption->text()).value_or(std::string());
}

void TfrmMemo::edtCaptionChange() {
    const QString title = edtCaption->text();
    // F2 clears the placeholder and edtCaptionExit puts it back; neither should offer Save.
    if (!title.isEmpty() && title != QLatin1String(MemoTitlePlaceholder)) {
        setChanged(true);
    }
}

// Ends the editing of the title when it loses the focus; a title left empty shows the placeholder
// again.
void TfrmMemo::edtCaptionExit() {
    edtCaption->setReadOnly(true);
    if (edtCaption->text().isEmpty()) {
        const QSignalBlocker title(edtCaption);
        edtCaption->setText(QString::fromLatin1(MemoTitlePlaceholder));
    }
    UpdateTitleLook();
}

void TfrmMemo::moContentChange() {
    const QString text = moContent->toPlainText();
    if (text.size() > MaxTextChars) {
        // Without the blocker, setting the text would call this handler again. The caret goes to
        // the end because setPlainText puts it at the start: 2990 characters plus a paste of 20
        // are cut from 3010 to 3000.
        const QSignalBlocker content(moContent);
        moContent->setPlainText(text.left(MaxTextChars));
        moContent->moveCursor(QTextCursor::End);
    }
    setChanged(true);
}

// Answers through the event: accepted means handled, and both callers go by that.
void TfrmMemo::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
        if (btnSave->isEnabled()) {
            btnSaveClick();
        }
        // Accepted even with nothing to save, so that the key does not reach the text control.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        edtCaption->setReadOnly(false);
        if (edtCaption->text() == QLatin1String(MemoTitlePlaceholder)) {
            edtCaption->clear();
        }
        UpdateTitleLook();
        edtCaption->setFocus();
        // As a title box takes the focus: typing replaces the title.
        edtCaption->selectAll();
        event->accept();
        return;
    }
    // Needed because a key event arrives accepted; without it every key would look handled.
    event->ignore();
}

// Alarm ---------------------------------------------------------------------------------

void TfrmMemo::StartAlarm() {
    // A new memo has no header to mark as ringing.
    if (Head == nullptr) {
        return;
    }
    Head->Alarming = true;
    // Unrolled before the shaking starts, so that the text and the Stop Alarm button can be seen.
    if (RolledUp) {
        Unroll();
    }
    // False means the note stands at its own place and the next step goes right.
    ShakePhase = false;
    tmShake->start();
    btnStopAlarm->setEnabled(true);
    // Keeps the option dialog from being opened while the alarm rings.
    btnOption->setEnabled(false);
    moContent->setReadOnly(true);
    // OnTop stays false here, which tells StopAlarm to lower the note again.
    if (!OnTop) {
        SetStayOnTop(true);
    }
    const TClientConfig* config = proc_.Config();
    if (config != nullptr && config->ArmSnd) {
        // A player from an earlier start is reused. A factory may also return none, and the alarm
        // then only shakes.
        if (!sound_) {
            sound_ = proc_.SoundFactory ? proc_.SoundFactory(config->ArmSndFile)
                                        : MakeMemoAlarmSound(config->ArmSndFile);
        }
        if (sound_) {
            sound_->PlaySoundLoop();
        }
    }
}

void TfrmMemo::StopAlarm() {
    // Makes the call harmless when nothing rings, so closeEvent can make it each time.
    if (Head == nullptr || !Head->Alarming) {
        return;
    }
    Head->Alarming = false;
    tmShake->stop();
    // Back where the user put it, so that the stored place does not drift with each alarm.
    if (ShakePhase) {
        // From 100 a tick leads to 105 with ShakePhase true; this extra step returns to 100.
        tmShakeTimer();
    }
    btnStopAlarm->setEnabled(false);
    btnOption->setEnabled(true);
    moContent->setReadOnly(false);
    if (!OnTop) {
        SetStayOnTop(false);
    }
    if (sound_) {
        sound_->StopSound();
        sound_.reset();
    }
    // A once alarm is spent after ringing, so both the window's copy and the header are switched
    // off, and the list and image follow. Repeating kinds stay active.
    if (Head->AlarmKind == 0) {
        Alarm.Active = false;
        Head->AlarmActive = false;
        proc_.RepaintList();
        UpdateAlarmImage();
    }
}

void TfrmMemo::tmShakeTimer() {
    // Steps relative to the current place, so a note dragged while ringing shakes where it was
    // dropped.
    move(x() + (ShakePhase ? -5 : 5), y());
    ShakePhase = !ShakePhase;
}

// Events --------------------------------------------------------------------------------

void TfrmMemo::closeEvent(QCloseEvent* event) {
    if (HasOpenDialog()) {
        event->ignore();
        return;
    }
    // Set before StopAlarm, whose SetStayOnTop(false) could otherwise show the window again.
    closing_ = true;
    if (Head != nullptr) {
        StoreGeometry(*Head);
        StopAlarm();
        // This is what TMemoHead::CloseWindow looks for to report success, and it frees the row
        // before the window is deleted.
        Head->SetWindow(nullptr);
        Head = nullptr;
    }
    event->accept();
}

void TfrmMemo::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event);
    if (!event->isAccepted()) {
        QWidget::keyPressEvent(event);
    }
}

void TfrmMemo::edtCaptionDblClick() {
    // Both calls ignore a new memo, so a double click on one does nothing.
    RolledUp ? Unroll() : RollUp();
}

void TfrmMemo::pnlMenuClick() {
    plat::RaiseWindow(*this);
}

void TfrmMemo::startMove(const QPoint& globalPos) {
    QWindow* handle = windowHandle();
    // Returns false where the platform offers no such move; only then do mouseMoveEvent and
    // mouseReleaseEvent carry the note.
    if (handle != nullptr && handle->startSystemMove()) {
        return;
    }
    // Without a window manager that moves windows, the note follows the pointer itself.
    moving_ = true;
    moveOffset_ = globalPos - pos();
    grabMouse();
}

// Receives presses on the border around pnlMain and those the children passed up. A rolled-up note
// has a fixed size, so its edges do nothing.
void TfrmMemo::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || RolledUp) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const TMemoEdge edge = MemoEdgeAt(at.x(), at.y(), width(), height());
    if (edge == TMemoEdge::Move) {
        startMove(event->globalPosition().toPoint());
    } else if (edge != TMemoEdge::None && windowHandle() != nullptr) {
        windowHandle()->startSystemResize(MemoSizingEdges(edge, at.x()));
    }
}

void TfrmMemo::mouseMoveEvent(QMouseEvent* event) {
    // Comes first: during a drag the cursor stays as it is, and only the global position counts,
    // which also holds for events handed over by eventFilter.
    if (moving_) {
        move(event->globalPosition().toPoint() - moveOffset_);
        return;
    }
    if (RolledUp) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    const QPoint at = event->position().toPoint();
    switch (MemoEdgeAt(at.x(), at.y(), width(), height())) {
    case TMemoEdge::SizeNWSE:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case TMemoEdge::SizeNESW:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case TMemoEdge::SizeHor:
        setCursor(Qt::SizeHorCursor);
        break;
    case TMemoEdge::SizeVer:
        setCursor(Qt::SizeVerCursor);
        break;
    case TMemoEdge::Move:
        setCursor(Qt::SizeAllCursor);
        break;
    case TMemoEdge::None:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void TfrmMemo::mouseReleaseEvent(QMouseEvent*) {
    if (moving_) {
        moving_ = false;
        // Pairs with grabMouse; without it the note would go on taking the mouse from the other
        // windows.
        releaseMouse();
    }
}

void TfrmMemo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), plat::ColorFromValue(backColor_));
    painter.setPen(FrameColor);
    // One pixel less each way, because drawRect draws its right and bottom lines just outside the
    // rectangle given.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmMemo::resizeEvent(QResizeEvent* event) {
    // A 245 by 222 window gives the panel 239 by 216 at 3,3. The full repaint below removes the
    // frame lines of the old size.
    pnlMain->setGeometry(rect().adjusted(Inset, Inset, -Inset, -Inset));
    QWidget::resizeEvent(event);
    update();
}

// True stops the event before the child sees it; false lets the child handle it as usual.
bool TfrmMemo::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        FormKeyDown(key);
        if (key->isAccepted()) {
            return true;
        }
        if (watched == edtCaption && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Taking the focus from the title also ends its editing, through the FocusOut case
            // below.
            moContent->setFocus();
            return true;
        }
        key->accept(); // the control's own handling follows
        break;
    }
    case QEvent::FocusOut:
        if (watched == edtCaption && !edtCaption->isReadOnly()) {
            edtCaptionExit();
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            break;
        }
        // A title being edited keeps its own mouse handling, so that text can be selected in it.
        if (watched == pnlCaption || (watched == edtCaption && edtCaption->isReadOnly())) {
            // The move starts once the pointer moves: a window manager's move takes the
            // pointer, and a double click's second press then never reached the title.
            captionPress_ = mouse->globalPosition().toPoint();
            return true;
        }
        if (watched == pnlMenu) {
            pnlMenuClick();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (moving_) {
            mouseMoveEvent(mouse);
            return true;
        }
        if (captionPress_ && (mouse->buttons() & Qt::LeftButton)
            && (mouse->globalPosition().toPoint() - *captionPress_).manhattanLength()
                >= QApplication::startDragDistance()) {
            // The note follows the pointer itself, from the point grabbed: a window
            // manager's move would start where the pointer is now, a step behind it.
            const QPoint pressed = *std::exchange(captionPress_, std::nullopt);
            moving_ = true;
            moveOffset_ = pressed - pos();
            grabMouse();
            move(mouse->globalPosition().toPoint() - moveOffset_);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // A press released before the drag distance was a plain click and must not start a move
        // later.
        captionPress_.reset();
        if (moving_) {
            mouseReleaseEvent(static_cast<QMouseEvent*>(event));
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == edtCaption || watched == pnlCaption) {
            // Forgets any press still noted, so that the folding is not followed by a drag.
            captionPress_.reset();
            edtCaptionDblClick();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
