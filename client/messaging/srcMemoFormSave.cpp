/*
 * Moves a memo window's text and settings between its widgets, its head, the text cache and the
 * server. Loading and saving each hand StartMemoJob a worker, a step that locks the note and a
 * step that unlocks it. The worker works only on a shared reply or request; the steps around it
 * touch the widgets and Head. The sign-in is checked again when a job ends, because it may have
 * ended meanwhile. The options dialog edits the window's own fields, which reach the head only
 * through a save.
 */
#include "client/messaging/srcMemoForm.h"

#include "client/messaging/srcMemoOption.h"
#include "client/messaging/srcMemoProc.h"
#include "client/messaging/srcMemoText.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/WindowFront.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <utility>

// Saving, loading and the options of a memo window.

bool TfrmMemo::FetchText(TSockClient& connection, TCmdPacket& packet) {
    // Runs on the caller's connection without a job, so the note isn't locked. The user comes from
    // that connection, where LoadTextJob asks proc_ instead.
    if (Head == nullptr) {
        return false;
    }
    const TMemoTextReply reply = FetchMemoText({ connection, packet }, Head->MemoNo);
    if (reply.Ok) {
        ApplyFetchedText(reply, connection.UserID, connection.UserNo);
    }
    return reply.Ok;
}

void TfrmMemo::ApplyFetchedText(
    const TMemoTextReply& reply, const std::string& userId, int32_t userNo) {
    if (Head == nullptr) {
        return;
    }
    // The head takes the server's date first, because SaveMemoText below is given the head along
    // with the text.
    Head->Date = reply.Date;
    {
        // With its signals blocked, filling the box does not count as typing by the user.
        const QSignalBlocker content(moContent);
        moContent->setPlainText(plat::FromAnsi(reply.Text));
    }
    SaveMemoText(proc_.MemoFolder(), *Head, reply.Text, userId, userNo);
    setChanged(false);
}

void TfrmMemo::LoadTextJob() {
    if (Head == nullptr || ofEndedSession()) {
        return;
    }
    // The number is copied so that the worker needs no access to Head, which may change while it
    // runs. The reply is shared by the worker and the last step and lives until both are gone.
    const int32_t memoNo = Head->MemoNo;
    auto reply = std::make_shared<TMemoTextReply>();
    StartMemoJob(
        this, Head->Title + " (" + "Loading..." + ")",
        [memoNo, reply](TSockThread* thread) {
            *reply = FetchMemoText(TMemoLink(thread), memoNo);
            return reply->Ok;
        },
        [this] { BeforeLoadJob(); },
        [this, reply](bool) {
            // AfterLoadJob runs whether or not the text is applied; otherwise a failed load would
            // leave the note and the pane locked.
            if (reply->Ok && !ofEndedSession()) {
                ApplyFetchedText(*reply, proc_.UserID(), proc_.UserNo());
            }
            AfterLoadJob();
        });
}

void TfrmMemo::BeforeLoadJob() {
    proc_.DisablePane();
    BeforeSaveJob();
}

void TfrmMemo::AfterLoadJob() {
    // False skips the part of AfterSaveJob that clears the changed mark and obeys CloseAfterSave,
    // so the end of a load does not close the note.
    AfterSaveJob(false);
    proc_.EnablePane();
}

// Reads the window and not Head, so it can fill the separate head of a save request. The alpha
// values the options dialog sets, 55 to 255, fit the byte, and the alarm start is decoded last,
// after SetAlarm has stored the new alarm.
void TfrmMemo::StoreToHead(TMemoHead& memo) const {
    memo.Title = TitleText();
    memo.FontColor = fontColor_;
    memo.BackColor = backColor_;
    memo.Alpha = static_cast<uint8_t>(alpha_);
    memo.OnTop = OnTop;
    memo.SetAlarm(Alarm);
    memo.DecodeAlarmStart();
}

// Saving --------------------------------------------------------------------------------

bool TfrmMemo::btnSaveClick() {
    if (ofEndedSession()) {
        // Kept over a lost connection: saved once its user is signed in again.
        if (kept_) {
            ShowMessageBox(
                QStringLiteral("Login Error"), QStringLiteral("Connect Fail"), MB_ICONSTOP);
        }
        return false;
    }
    // Title and text are both converted before anything else happens, so a memo that cannot be
    // stored is refused as a whole, with the window unchanged.
    const auto title = plat::AnsiCodec::FromUnicode(edtCaption->text());
    const auto text = plat::AnsiCodec::FromUnicode(moContent->toPlainText());
    if (!title || !text) {
        ShowMessageBox(QStringLiteral("The memo holds characters this system cannot store"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        return false;
    }
    // The placeholder counts as no title. With the text "Buy milk", a line break and "and eggs",
    // the memo is saved as "Buy milk".
    const bool missing = title->empty() || *title == MemoTitlePlaceholder;
    if (missing && text->empty()) {
        ShowMessageBox(QStringLiteral("Please write down memo"), QString::fromLatin1(CaptionError),
            MB_ICONSTOP);
        moContent->setFocus();
        return false;
    }
    if (missing) {
        // The derived title must be in the box before StoreToHead reads the window's title below.
        // The blocker keeps this from counting as an edit.
        const QSignalBlocker block(edtCaption);
        edtCaption->setText(plat::FromAnsi(MemoSaveTitle(*title, *text)));
    }
    auto save = std::make_shared<TMemoSaveRequest>();
    save->IsNew = IsNew || Head == nullptr;
    // The request owns a head of its own, so a failed save leaves the listed memo as it was. For a
    // known memo it starts as a copy of Head, which keeps the fields StoreToHead does not set.
    save->Memo = std::make_unique<TMemoHead>();
    if (!save->IsNew) {
        save->Memo->Assign(*Head);
    }
    StoreToHead(*save->Memo);
    save->Text = *text;
    save->Folder = proc_.MemoFolder();
    const bool started = StartMemoJob(
        this, "Save",
        [save](TSockThread* thread) { return SendMemoSave(TMemoLink(thread), *save); },
        [this] { BeforeSaveJob(); },
        [this, save](bool done) {
            // Saved under its own sign-in; the list it would join has gone with it.
            if (done && !ofEndedSession()) {
                applySaved(*save);
            }
            AfterSaveJob(done);
        });
    if (!started) {
        ShowMessageBox(QStringLiteral("Login Error"), QStringLiteral("Connect Fail"), MB_ICONSTOP);
    }
    return started;
}

void TfrmMemo::applySaved(TMemoSaveRequest& save) {
    if (save.IsNew) {
        // The plain pointer is taken before the move empties save.Memo. The geometry also goes in
        // first, so the memo enters the list with its place.
        TMemoHead* memo = save.Memo.get();
        StoreGeometry(*memo);
        proc_.InsertNewMemo(std::move(save.Memo));
        Head = memo;
        memo->SetWindow(this);
        IsNew = false;
    } else if (Head != nullptr) {
        // The listed object stays and only its contents change, so pointers to it remain good.
        Head->Assign(*save.Memo);
        proc_.RepaintList();
    }
    if (Head != nullptr) {
        showDateLine(Head->Date);
    }
}

void TfrmMemo::BeforeSaveJob() {
    // Must come before the panel is disabled, which takes the focus away. An inactive note
    // remembers null, and AfterSaveJob then leaves the activation alone.
    focusBeforeJob_ = isActiveWindow() ? focusWidget() : nullptr;
    pnlMain->setEnabled(false);
    SetStayOnTop(false);
    plat::RaiseWindow(*this);
    repaint();
}

void TfrmMemo::AfterSaveJob(bool done) {
    // A note that rang while its text loaded stays in front until the alarm is stopped.
    SetStayOnTop(Head != nullptr ? Head->OnTop || Head->Alarming : OnTop);
    if (done) {
        // Only a finished save clears the mark; after a failed one the changes still count as
        // unsaved and can be saved again.
        setChanged(false);
        if (CloseAfterSave) {
            pnlMain->setEnabled(true);
            if (Head != nullptr) {
                Head->CloseWindow();
            } else {
                close();
            }
            // Nothing of the window is touched once it has been told to close.
            return;
        }
    }
    // Enabled before the focus goes back, since Qt gives no focus to a disabled widget.
    pnlMain->setEnabled(true);
    // The locked note lost its focus, and a style change shows it again without activating
    // it: the next keys go where they went before the job.
    if (QWidget* focus = std::exchange(focusBeforeJob_, nullptr)) {
        plat::ActivateWindow(*this);
        focus->setFocus();
    }
    repaint();
}

void TfrmMemo::imgCloseClick() {
    if (btnSave->isEnabled()) {
        CloseAfterSave = true;
        btnSaveClick();
        return;
    }
    if (!HasOpenDialog()) {
        close();
    }
}

// Only OK lets the note go; every other answer keeps it open.
bool TfrmMemo::askCloseWithoutSaving() {
    return ShowMessageBox(QStringLiteral("Would you like to close without saving?"),
               QStringLiteral("Memo was modified"), MB_OKCANCEL | MB_ICONQUESTION)
        == IDOK;
}

void TfrmMemo::btnCancelClick() {
    if (askCloseWithoutSaving()) {
        close();
    }
}

bool TfrmMemo::LetGo() {
    // The enabled Save button is the sign of unsaved changes; without them there is no question.
    if (!btnSave->isEnabled()) {
        return true;
    }
    // The user sees which note he answers for; a rolled-up one shows its title.
    show();
    plat::RaiseWindow(*this);
    return askCloseWithoutSaving();
}

void TfrmMemo::btnOptionClick() {
    // exec runs an event loop of its own, in which this window can be destroyed. The dialog is its
    // child and goes with it, so after that neither may be touched.
    QPointer<TfrmMemo> self(this);
    auto* dialog = new TfrmMemoOption(this);
    option_ = dialog;
    dialog->LoadFromMemo(*this);
    proc_.SuspendMemoWindowsOnTop(true);
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (!self) {
        return;
    }
    option_ = nullptr;
    // An accepted dialog is ignored when the memo was released meanwhile. The dialog still exists
    // after exec, so its controls can be read.
    if (ok && !releasePending_) {
        setChanged(true);
        dialog->SaveToMemo(*this);
        // Checked before the picture is updated, so that the picture follows the alarm as the
        // check leaves it.
        CheckOnceAlarmActive(Alarm, proc_.Clock());
        UpdateAlarmImage();
    }
    proc_.SuspendMemoWindowsOnTop(false);
    delete dialog;
    if (releasePending_) {
        // Deferred, because this method is still running on the window.
        deleteLater();
        return;
    }
    // SaveToMemo only sets the OnTop field; this call puts it into effect.
    SetStayOnTop(OnTop);
}
