#pragma once

#include "client/messaging/srcMemo.h"
#include "client/messaging/srcMemoLayout.h"
#include "client/messaging/srcMemoRequests.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TCmdPacket;
class TSockClient;
class TfrmMemoOption;

// The alarm's looping sound; the memo list gives the player.
class TMemoAlarmSound {
public:
    virtual ~TMemoAlarmSound() = default;
    virtual void PlaySoundLoop() = 0;
    virtual void StopSound() = 0;
};
using TMemoSoundFactory = std::function<std::unique_ptr<TMemoAlarmSound>(const std::string& path)>;

// Plays a ".wav" file through the sound layer.
std::unique_ptr<TMemoAlarmSound> MakeMemoAlarmSound(const std::string& path);

// A memo as a sticky note: a borderless tool window without a taskbar entry that rolls up
// to its title, saves to the main server and rings its alarm by shaking with a sound.
class TfrmMemo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMemo(TMemoProc& proc, QWidget* parent = nullptr);
    ~TfrmMemo() override;

    // A new memo in the middle of the work area (of the main window's screen).
    void InitNewMemo(const QRect& workArea);
    // Whether the cached text was used.
    bool ShowMemo(TMemoHead* memo, const std::string& userId, int32_t userNo);
    // Loads the text with (9,3) on a connection of the GUI thread (the sign-in's).
    bool FetchText(TSockClient& connection, TCmdPacket& packet);
    // The job that fetches the text on a connection of its own.
    void LoadTextJob();
    // A fetched text into the window and the cache (GUI thread).
    void ApplyFetchedText(const TMemoTextReply& reply, const std::string& userId, int32_t userNo);
    void BeforeLoadJob();
    void AfterLoadJob();

    void StartAlarm();
    void StopAlarm();
    void RollUp();
    void Unroll();
    void ApplyGeometry(const TMemoHead& memo);
    void StoreGeometry(TMemoHead& memo) const;
    void ShowWithoutActivating();
    // The memo is going: the window forgets it and goes.
    void ReleaseMemo();
    // Left open by a lost connection, as it was, for its user's sign-in again; then it goes on
    // with the memo of the new list (Adopt), or as a new one when the list has it no more.
    bool KeptOverLostSession() const { return kept_; }
    void Adopt(TMemoHead* memo);
    bool HasOpenDialog() const;

    void SetColors(int32_t fontColor, int32_t backColor);
    int32_t FontColor() const { return fontColor_; }
    int32_t BackColor() const { return backColor_; }
    // Applied within 55 to 255, so that a damaged value never makes the note invisible.
    void SetAlpha(int alpha);
    int Alpha() const { return alpha_; }
    void SetStayOnTop(bool onTop);
    bool StaysOnTop() const;
    void UpdateAlarmImage();
    void UpdateTitleLook();

    // Saving: a missing title with an empty text is refused; the job runs on the main
    // server. Whether a job was started.
    bool btnSaveClick();
    void btnCancelClick();
    // Before the sign-out or the program's end, which close the window without saving: with
    // unsaved changes, Cancel's question; false when the user keeps them.
    bool LetGo();
    void btnOptionClick();
    void btnStopAlarmClick() { StopAlarm(); }
    void imgCloseClick();
    void edtCaptionDblClick();
    void pnlMenuClick();
    void tmShakeTimer();

    // The title, colours, alpha, on-top flag and alarm of the window as a memo.
    void StoreToHead(TMemoHead& memo) const;
    std::string TitleText() const;

    TMemoHead* Head = nullptr;
    bool IsNew = false;
    bool CloseAfterSave = false;
    bool RolledUp = false;
    bool ShakePhase = false;
    bool OnTop = false;
    TMemoAlarm Alarm;

    QWidget* pnlMain;
    QWidget* pnlCaption;
    QLineEdit* edtCaption;
    QLabel* imgAlarm;
    QToolButton* imgClose;
    QWidget* pnlDateTime;
    QLabel* lblDateTime;
    QPlainTextEdit* moContent;
    QWidget* pnlMenu;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    QPushButton* btnOption;
    QPushButton* btnStopAlarm;
    QTimer* tmShake;

    // The dialog the options button shows; set while it is open.
    TfrmMemoOption* OptionDialog() const { return option_; }

    // The remembered stay-on-top style while every memo window steps down.
    bool SuspendedOnTop = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormKeyDown(QKeyEvent* event);
    void edtCaptionChange();
    void edtCaptionExit();
    void moContentChange();
    void setChanged(bool changed);
    bool askCloseWithoutSaving();
    void startMove(const QPoint& globalPos);
    void BeforeSaveJob();
    void AfterSaveJob(bool done);
    void applySaved(TMemoSaveRequest& save);
    void showDateLine(plat::TDateTime date);
    int rolledUpWidth() const;
    void showBody(bool shown);
    // The sign-in the window belongs to has ended: nothing of it is sent any more.
    void sessionEnded();
    bool ofEndedSession() const;
    void bindToSession();

    TMemoProc& proc_;
    int32_t fontColor_ = 0;
    int32_t backColor_ = 0;
    int alpha_ = 255;
    std::unique_ptr<TMemoAlarmSound> sound_;
    TfrmMemoOption* option_ = nullptr;
    // A move by hand where the desktop offers none.
    bool releasePending_ = false;
    bool closing_ = false;
    bool moving_ = false;
    // Where the typing went before a job locked the note, while the note was the active window.
    QPointer<QWidget> focusBeforeJob_;
    QPoint moveOffset_;
    // Where the left button went down on the title, until the move starts or it is released.
    std::optional<QPoint> captionPress_;
    int restoreWidth_ = 245;
    uint64_t sessionNo_ = 0; // the sign-in the window belongs to
    bool kept_ = false;
};
