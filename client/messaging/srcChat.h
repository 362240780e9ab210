#pragma once

#include "client/messaging/srcMsgQueueItem.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSound;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSlider;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBuddyProc;
class TMessengerUser;
class TRichView;

// One member of a conversation; User is none while signed out.
class TParticipant {
public:
    explicit TParticipant(int32_t userNo)
        : UserNo(userNo) { }
    ~TParticipant() { SetUser(nullptr); }
    TParticipant(const TParticipant&) = delete;
    TParticipant& operator=(const TParticipant&) = delete;
    // Moves the open-conversation count of the contacts along.
    void SetUser(TMessengerUser* user);

    int32_t UserNo;
    TMessengerUser* User = nullptr;
};

// The members of one conversation over its list view, and the conversation's day logs.
class TParticipants {
public:
    TParticipants(QTreeWidget& view, TBuddyProc& buddies);
    ~TParticipants();

    void Clear();
    TParticipant& Add(TMessengerUser* user);
    void Remove(int index);
    int Count() const { return static_cast<int>(items_.size()); }
    TParticipant& Get(int index) const { return *items_.at(static_cast<size_t>(index)); }
    int IndexOf(int32_t userNo) const;
    std::vector<int32_t> Numbers() const;

    bool SameUsers(const std::vector<TMessengerUser*>& users) const;
    bool SameParticipants(const TMsgQueueItem& item) const;
    void FillQueueItem(TMsgQueueItem& item, uint16_t msgType) const;
    std::string GetCaption() const;
    // The rows of that user: a presence push changes no one else's.
    void RefreshImages(int32_t userNo);
    void Relink();
    void Unlink();
    // The contact list was built anew: each linked participant's new contact counts this
    // conversation again.
    void RecountContacts();

    void SetLogDay(double when);
    // False when a day file could not be written; the others are still tried.
    bool AppendToLog(const std::string& header, const std::string& text, double when);
    const std::string& LogBase() const { return LogBase_; }
    double LogDay = 0;

private:
    void refreshRow(int index);

    QTreeWidget& view_;
    TBuddyProc& buddies_;
    std::vector<std::unique_ptr<TParticipant>> items_;
    std::string LogBase_;
};

// The times of one conversation; 0 is unset.
struct TCmdDates {
    void Reset() { *this = TCmdDates(); }
    void SetSent(double now) {
        SentAt = now;
        TypingSentAt = 0;
        Exchanged = true;
    }
    void SetReceived(double now) {
        ReceivedAt = now;
        Exchanged = true;
    }

    bool Exchanged = false;
    double ReceivedAt = 0;
    TMessengerUser* ReceivedFrom = nullptr;
    double LastMessageAt = 0;
    TMessengerUser* LastSender = nullptr;
    double TypingAt = 0;
    TMessengerUser* TypingUser = nullptr;
    double TypingSentAt = 0;
    double SentAt = 0;

    // Where "now" comes from; tests set their own.
    static std::function<double()> Clock;
    static double Now();
};

// More than ten whole seconds from then to now.
bool MoreThanTenSeconds(double then, double now);

// One conversation window.
class TfrmChat : public QWidget {
    Q_OBJECT
public:
    explicit TfrmChat(TBuddyProc& buddies);
    ~TfrmChat() override;

    void SetParticipants(const std::vector<TMessengerUser*>& users);
    void HandleChatPacket(TMsgQueueItem& item);
    void EnableConversation();
    void DisableConversation();
    void DetachController() { buddies_ = nullptr; }

    void ShowMinimizedInactive();
    void ShowNormalFocused();
    // Restores the window and brings it forward (the alert's click, "Show Messages").
    void BringToFront();

    void SendText();
    void SendTypingNotice();
    int SendQueueItem(bool report);
    // The contacts selected in the contact tree, dropped on the window.
    void InviteSelectedContacts();
    void AddInvitedUsers(
        const std::vector<TMessengerUser*>& users, TMessengerUser* inviter, double when);
    // text is what goes out and into the day logs; typed, when given, is what the person typed,
    // shown as typed where the code page turned a character of it into "?".
    void AddMessage(const std::string& text, const TMessengerUser* user, int style, double when,
        const QString& typed = {});
    void AddNotice(const std::string& text, const std::string& details, int style, double when);
    void FlashCheck();
    void PlayMessageSound();
    void tmSecTimer();

    TParticipants& Participants() { return *participants_; }
    TCmdDates& Dates() { return Dates_; }
    TMsgQueueItem& OutItem() { return *OutItem_; }
    bool Unseen() const { return Unseen_; }
    // Messages shown in the conversation since it was last reset.
    int MessageCount() const { return MessageCount_; }
    bool AlertPending() const { return AlertPending_; }
    QString StatusText() const;
    // The player the message sound goes through; tests set their own.
    static std::function<void(const QString& file)> SoundPlayer;

    QTreeWidget* lvChatUsers;
    QCheckBox* cbOnTop;
    QSlider* tbTransparent;
    QTabBar* tsConversation;
    QStackedWidget* nbcConversation;
    TRichView* rvConv;
    QWidget* gpSend;
    QPlainTextEdit* memoChat;
    QToolButton* imgSend;
    QStatusBar* sbStatus;
    QLabel* sbPanel;
    QTimer* tmSec;
    QMenu* popConv;

    // Text style and paragraph indexes of the sheet.
    int snNormal = 0, snLink = 1, snOwnHeader = 2, snOtherHeader = 3, snError = 4, snNotice = 5;
    int pnPlain = 0, pnBody = 1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeAtScreenCentre();
    void Reset();
    void InitStyles();
    bool FormCloseQuery();
    void ShowText(TMsgQueueItem& item);
    void HandleInvite(TMsgQueueItem& item);
    void HandleExit();
    void HandleTyping();
    void HandleUndeliverable(TMsgQueueItem& item);
    void ShowLastMessageTime();
    void rvConvJump(const QString& target);
    void appendText(const std::string& text, int style, int para, bool newPara,
        const std::string& target = {}, bool utf16 = false);
    void appendTyped(
        const QString& text, int style, int para, bool newPara, const std::string& target = {});
    void finishAppend();
    void updateCaption();
    void restoreSenderImage();

    TBuddyProc* buddies_;
    std::unique_ptr<TParticipants> participants_;
    std::unique_ptr<TMsgQueueItem> OutItem_;
    TCmdDates Dates_;
    bool Unseen_ = false;
    int MessageCount_ = 0;
    bool AlertPending_ = true;
    bool blink_ = false;
    bool scrollFrozen_ = false;
    std::unique_ptr<CSound> sound_;
};
