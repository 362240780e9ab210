#include "client/messaging/srcChat.h"

#include "client/messaging/srcBuddy.h"
#include "client/messaging/srcChatHost.h"
#include "client/messaging/srcChatText.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcWindowPlace.h"
#include "document/RVCodePages.h"
#include "document/RVItem.h"
#include "document/RichView.h"
#include "foundation/AppAddress.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/FormScale.h"
#include "platform/ui/RichTextStyles.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/Sound.h"
#include "platform/ui/WindowState.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

std::function<void(const QString& file)> TfrmChat::SoundPlayer;

namespace {

std::string userName(const TMessengerUser* user) {
    return user ? user->Name : std::string();
}

} // namespace

TfrmChat::TfrmChat(TBuddyProc& buddies)
    : QWidget(nullptr, Qt::Window)
    , buddies_(&buddies) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Conversation"));
    resize(plat::FormScaleOf(*this).Size(319, 487));
    setAcceptDrops(true);

    auto* top = new QWidget(this);
    lvChatUsers = new QTreeWidget(top);
    lvChatUsers->setHeaderHidden(true);
    lvChatUsers->setRootIsDecorated(false);
    lvChatUsers->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lvChatUsers->setToolTip(QStringLiteral("Drop here to invite someone to join this conversation"));
    lvChatUsers->setAcceptDrops(false);
    cbOnTop = new QCheckBox(QStringLiteral("Always Top"), top);
    tbTransparent = new QSlider(Qt::Horizontal, top);
    tbTransparent->setRange(0, 10);
    tbTransparent->setValue(10);
    auto* side = new QVBoxLayout;
    side->addWidget(cbOnTop);
    side->addWidget(tbTransparent);
    side->addStretch();
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(lvChatUsers, 1);
    topLayout->addLayout(side);

    auto* middle = new QWidget(this);
    tsConversation = new QTabBar(middle);
    tsConversation->addTab(QStringLiteral("Messages"));
    nbcConversation = new QStackedWidget(middle);
    rvConv = new TRichView(nbcConversation);
    rvConv->document()->setDocumentMargin(10);
    rvConv->setStyleSheet(QStringLiteral("TRichView { background: rgb(249,245,238); }"));
    rvConv->setContextMenuPolicy(Qt::CustomContextMenu);
    nbcConversation->addWidget(rvConv);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(0);
    middleLayout->addWidget(tsConversation);
    middleLayout->addWidget(nbcConversation, 1);

    gpSend = new QWidget(this);
    memoChat = new QPlainTextEdit(gpSend);
    memoChat->installEventFilter(this);
    memoChat->setAcceptDrops(false);
    imgSend = new QToolButton(gpSend);
    imgSend->setText(QStringLiteral("Send"));
    auto* sendLayout = new QHBoxLayout(gpSend);
    sendLayout->setContentsMargins(0, 0, 0, 0);
    sendLayout->addWidget(memoChat, 1);
    sendLayout->addWidget(imgSend);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(middle);
    splitter->addWidget(gpSend);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 60, 340, 70 });

    sbStatus = new QStatusBar(this);
    sbStatus->setSizeGripEnabled(false);
    sbPanel = new QLabel(sbStatus);
    sbPanel->setTextFormat(Qt::PlainText);
    sbStatus->addWidget(sbPanel, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->addWidget(splitter, 1);
    layout->addWidget(sbStatus);

    popConv = new QMenu(this);
    QAction* piCopy = popConv->addAction(QStringLiteral("Copy"), this, [this] { rvConv->copy(); });
    piCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    QAction* piSelectAll = popConv->addAction(QStringLiteral("Select All"), this, [this] {
        rvConv->selectAll();
        rvConv->setFocus();
        rvConv->viewport()->update();
    });
    piSelectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    popConv->addSeparator();
    QAction* miFreezescrolling = popConv->addAction(QStringLiteral("Freeze scrolling"));
    miFreezescrolling->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    miFreezescrolling->setCheckable(true);
    for (QAction* action : popConv->actions()) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    connect(rvConv, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { popConv->popup(rvConv->viewport()->mapToGlobal(at)); });
    connect(rvConv, &TRichView::Jump, this, &TfrmChat::rvConvJump);

    tmSec = new QTimer(this);
    tmSec->setInterval(1000);
    connect(tmSec, &QTimer::timeout, this, &TfrmChat::tmSecTimer);
    connect(imgSend, &QToolButton::clicked, this, &TfrmChat::SendText);
    connect(cbOnTop, &QCheckBox::toggled, this, [this](bool on) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show();
    });
    connect(tbTransparent, &QSlider::valueChanged, this,
        [this](int position) { setWindowOpacity((position * 20 + 55) / 255.0); });
    connect(tsConversation, &QTabBar::currentChanged, nbcConversation,
        &QStackedWidget::setCurrentIndex);

    placeAtScreenCentre();
    participants_ = std::make_unique<TParticipants>(*lvChatUsers, buddies);
    OutItem_ = std::make_unique<TMsgQueueItem>();
    scrollFrozen_ = false;
    connect(miFreezescrolling, &QAction::toggled, this, [this](bool on) { scrollFrozen_ = on; });
}

TfrmChat::~TfrmChat() {
    tmSec->stop();
    if (buddies_) {
        if (TChatHost* host = buddies_->Host()) {
            host->DetachAlerts(this);
        }
        buddies_->UnregisterConversation(this);
    }
    if (sound_) {
        sound_->StopSound();
    }
    restoreSenderImage();
}

void TfrmChat::InitStyles() {
    TRVStyle& style = rvConv->Style();
    style.TextStyles.Clear();
    style.ParaStyles.Clear();
    auto add = [&style](int32_t color, bool link) {
        TFontInfo& font = style.TextStyles.Add();
        font.FontName = "Tahoma";
        font.Size = 9;
        font.Color = color;
        if (link) {
            font.Jump = true;
            font.Style = SetOf({ fsUnderline });
            font.Color = static_cast<int32_t>(plat::JumpTextColor);
            font.HoverColor = static_cast<int32_t>(plat::JumpTextColor);
            font.HoverBackColor = static_cast<int32_t>(plat::JumpHoverBackColor);
        }
        return style.TextStyles.Count() - 1;
    };
    snNormal = add(0x000000, false);
    snLink = add(0x000000, true);
    snOwnHeader = add(0x000080, false);
    snOtherHeader = add(0xFF0000, false);
    snError = add(0x0000FF, false);
    snNotice = add(0x808000, false);
    style.ParaStyles.Add();
    pnPlain = 0;
    TParaInfo& body = style.ParaStyles.Add();
    body.LeftIndent = 10;
    pnBody = 1;
}

void TfrmChat::Reset() {
    AlertPending_ = true;
    Unseen_ = false;
    MessageCount_ = 0;
    participants_->Clear();
    sound_.reset();
    rvConv->Clear();
    InitStyles();
    memoChat->clear();
    tbTransparent->setValue(10);
    Dates_.Reset();
    sbPanel->clear();
}

void TfrmChat::SetParticipants(const std::vector<TMessengerUser*>& users) {
    Reset();
    for (TMessengerUser* user : users) {
        if (user) {
            participants_->Add(user);
        }
    }
    updateCaption();
    if (buddies_) {
        buddies_->RegisterConversation(this);
    }
    tmSec->start();
}

void TfrmChat::updateCaption() {
    setWindowTitle(plat::FromAnsi(participants_->GetCaption()));
}

// At the screen's centre with the whole frame on its work area: left to the window
// manager, a conversation opened where room was left, its bottom below the screen.
void TfrmChat::placeAtScreenCentre() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    QRect client(QPoint(), size().expandedTo(minimumSizeHint()));
    client.moveCenter(area.center());
    setGeometry(FrameWhollyOn(client, ExpectedFrameMargins(*this), area));
}

void TfrmChat::ShowMinimizedInactive() {
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    showMinimized();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void TfrmChat::ShowNormalFocused() {
    showNormal();
    plat::RestoreAndActivate(*this);
    memoChat->setFocus();
}

void TfrmChat::BringToFront() {
    plat::RestoreAndActivate(*this);
}

bool TfrmChat::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memoChat && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            SendText();
            return true;
        }
        if (!key->text().isEmpty()) {
            SendTypingNotice();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmChat::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && memoChat->isEnabled()) {
        memoChat->setFocus();
    }
    QWidget::changeEvent(event);
}

void TfrmChat::SendText() {
    if (!buddies_) {
        return;
    }
    QString typed = memoChat->toPlainText();
    if (typed.isEmpty()) {
        return;
    }
    TChatHost* host = buddies_->Host();
    TSockClient* main = host ? host->MainConnection() : nullptr;
    if (!main || !main->IsConnected()) {
        return;
    }
    // Each line ends with CR LF. The text goes out in the code page: a character it cannot
    // hold becomes "?" and the others stay; this window shows it as typed.
    typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = typed.split(QLatin1Char('\n'));
    std::string text;
    QString shown;
    for (const QString& line : lines) {
        text += WideToAnsi(line.toStdU16String()) + "\r\n";
        shown += line + QStringLiteral("\r\n");
    }
    const double now = TCmdDates::Now();
    AlertPending_ = false;
    memoChat->clear();
    AddMessage(text, buddies_->LoginUser(), snOwnHeader, now, shown);
    participants_->FillQueueItem(*OutItem_, cmtText);
    OutItem_->Data->WriteLongString(text);
    SendQueueItem(true);
    Dates_.SetSent(now);
}

void TfrmChat::SendTypingNotice() {
    const double now = TCmdDates::Now();
    if (!Dates_.Exchanged
        || (Dates_.TypingSentAt != 0 && !MoreThanTenSeconds(Dates_.TypingSentAt, now))) {
        return;
    }
    participants_->FillQueueItem(*OutItem_, cmtTyping);
    SendQueueItem(false);
    Dates_.TypingSentAt = now;
}

int TfrmChat::SendQueueItem(bool report) {
    int result = -41;
    if (OutItem_->RecipientCount() > 0) {
        result = trDisconnected;
        if (buddies_) {
            TCmdPacket packet(ChatMainCmd, OutItem_->MsgType);
            OutItem_->SaveToStream(packet.GetParams());
            result = buddies_->SendChatPacket(packet);
        }
    }
    if (report && result != trOk) {
        const char* text = result == -41
            ? "The message could not be delivered to recipient(s) who is offline"
            : result == trDisconnected ? "!! Cannot connect to the server !!"
                                       : "Cannot send a message";
        AddNotice(text, {}, snError, TCmdDates::Now());
    }
    return result;
}

void TfrmChat::InviteSelectedContacts() {
    if (!buddies_) {
        return;
    }
    QTreeWidget& tree = buddies_->Contacts().Tree().view();
    if (tree.selectedItems().isEmpty()) {
        return;
    }
    participants_->FillQueueItem(*OutItem_, cmtInvite);
    std::vector<TMessengerUser*> invited;
    for (QTreeWidgetItem* node : tree.selectedItems()) {
        const auto* contact = dynamic_cast<const TMyBuddy*>(MessengerNodeOf(node));
        TMessengerUser* user = contact ? contact->User : nullptr;
        if (user && contact->State == bsApproved && user->IsOnline()
            && participants_->IndexOf(user->Number) < 0
            && std::find(invited.begin(), invited.end(), user) == invited.end()) {
            invited.push_back(user);
        }
    }
    if (invited.empty()) {
        return;
    }
    OutItem_->Data->WriteIntegerByName(static_cast<int32_t>(invited.size()), "CNT");
    for (const TMessengerUser* user : invited) {
        OutItem_->Data->WriteInteger(user->Number);
    }
    if (!Dates_.Exchanged || SendQueueItem(true) == trOk) {
        AddInvitedUsers(invited, buddies_->LoginUser(), TCmdDates::Now());
    }
}

void TfrmChat::AddInvitedUsers(
    const std::vector<TMessengerUser*>& users, TMessengerUser* inviter, double when) {
    std::string details;
    for (TMessengerUser* user : users) {
        if (participants_->IndexOf(user->Number) >= 0) {
            continue;
        }
        participants_->Add(user);
        details += " - " + user->Name + "\r\n";
    }
    if (details.empty()) {
        return;
    }
    AddNotice(userName(inviter) + " invites the below Contact(s)", details, snNotice, when);
    updateCaption();
}

void TfrmChat::dragEnterEvent(QDragEnterEvent* event) {
    if (buddies_ && event->source() == &buddies_->Contacts().Tree().view()) {
        event->acceptProposedAction();
    }
}

void TfrmChat::dragMoveEvent(QDragMoveEvent* event) {
    if (buddies_ && event->source() == &buddies_->Contacts().Tree().view()) {
        event->acceptProposedAction();
    }
}

void TfrmChat::dropEvent(QDropEvent* event) {
    if (buddies_ && event->source() == &buddies_->Contacts().Tree().view()) {
        event->acceptProposedAction();
        InviteSelectedContacts();
    }
}

bool TfrmChat::FormCloseQuery() {
    if (!Dates_.Exchanged) {
        return true;
    }
    participants_->FillQueueItem(*OutItem_, cmtExit);
    if (OutItem_->RecipientCount() <= 1) {
        return true;
    }
    TChatHost* host = buddies_ ? buddies_->Host() : nullptr;
    if (!host
        || !host->Confirm(QStringLiteral("Would you like to exit Conversation?"),
            QStringLiteral("Exit"))) {
        return false;
    }
    OutItem_->Data->Clear();
    SendQueueItem(false);
    return true;
}

void TfrmChat::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmChat::HandleChatPacket(TMsgQueueItem& item) {
    const int index = participants_->IndexOf(item.SenderNo);
    if (index < 0) {
        return;
    }
    Dates_.SetReceived(TCmdDates::Now());
    Dates_.ReceivedFrom = participants_->Get(index).User;
    if (!Dates_.ReceivedFrom) {
        return;
    }
    item.Data->Rewind();
    switch (item.MsgType) {
    case cmtText:
        ShowText(item);
        break;
    case cmtInvite:
        HandleInvite(item);
        break;
    case cmtExit:
        HandleExit();
        break;
    case cmtTyping:
        HandleTyping();
        break;
    case cmtUndeliverable:
        HandleUndeliverable(item);
        break;
    default:
        break;
    }
}

void TfrmChat::restoreSenderImage() {
    if (Dates_.LastSender && Dates_.LastSender->Contact) {
        Dates_.LastSender->Contact->Refresh();
    }
    blink_ = false;
}

void TfrmChat::ShowText(TMsgQueueItem& item) {
    Dates_.LastMessageAt = Dates_.ReceivedAt;
    Dates_.TypingAt = 0;
    if (Dates_.LastSender != Dates_.ReceivedFrom) {
        restoreSenderImage();
    }
    Dates_.LastSender = Dates_.ReceivedFrom;
    const std::string text = item.Data->ReadLongString();
    AddMessage(text, Dates_.LastSender, snOtherHeader, Dates_.LastMessageAt);
    ShowLastMessageTime();
    PlayMessageSound();
    const bool fresh = AlertPending_ && isMinimized();
    if ((fresh || !isActiveWindow()) && !Unseen_) {
        Unseen_ = true;
        FlashCheck();
    }
    if (!isVisible()) {
        setVisible(true);
    }
    const TClientConfig* config = buddies_ ? buddies_->Config() : nullptr;
    TChatHost* host = buddies_ ? buddies_->Host() : nullptr;
    if (config && config->MsgAlert && fresh && host) {
        AlertPending_ = false;
        const QString body
            = plat::FromAnsi(userName(Dates_.LastSender) + "\r\n\r\n" + ShortenText(text, 28));
        host->Alert(this, QStringLiteral("Message"), body, [this](TStreamData*) { BringToFront(); });
    }
}

void TfrmChat::HandleInvite(TMsgQueueItem& item) {
    TStreamData& data = *item.Data;
    const int32_t count = data.ReadIntegerByName("CNT");
    std::vector<TMessengerUser*> users;
    ReadCountedEntries(
        data, count, [&data] { return data.ReadInteger(); },
        [this, &users](int32_t userNo) {
            if (TMessengerUser* user = buddies_ ? buddies_->Users().FindUser(userNo) : nullptr) {
                users.push_back(user);
            }
        });
    AddInvitedUsers(users, Dates_.ReceivedFrom, Dates_.ReceivedAt);
}

void TfrmChat::HandleExit() {
    AddNotice(userName(Dates_.ReceivedFrom) + " exits", {}, snNotice, Dates_.ReceivedAt);
    const int index = participants_->IndexOf(Dates_.ReceivedFrom->Number);
    if (Dates_.LastSender == Dates_.ReceivedFrom) {
        restoreSenderImage();
        Dates_.LastSender = nullptr;
    }
    if (Dates_.TypingUser == Dates_.ReceivedFrom) {
        Dates_.TypingUser = nullptr;
    }
    Dates_.ReceivedFrom = nullptr;
    if (index >= 0) {
        participants_->Remove(index);
    }
    updateCaption();
}

void TfrmChat::HandleTyping() {
    Dates_.TypingAt = Dates_.ReceivedAt;
    Dates_.TypingUser = Dates_.ReceivedFrom;
    sbPanel->setText(plat::FromAnsi(userName(Dates_.TypingUser) + " is typing a message..."));
}

void TfrmChat::HandleUndeliverable(TMsgQueueItem& item) {
    const std::string header = "The following message could not be delivered to recipient(s)";
    std::string details;
    for (const int32_t userNo : item.Recipients()) {
        const int index = participants_->IndexOf(userNo);
        if (index >= 0 && participants_->Get(index).User) {
            details += " - " + participants_->Get(index).User->Name + "\r\n";
        }
    }
    details += item.Data->ReadLongString();
    AddNotice(header, details, snError, Dates_.ReceivedAt);
    participants_->AppendToLog(header, details, Dates_.ReceivedAt);
}

void TfrmChat::appendTyped(
    const QString& text, int style, int para, bool newPara, const std::string& target) {
    // A tab is an item of its own, and so is each piece between: one the code page holds goes
    // in as its bytes, any other as UTF-16.
    const QStringList pieces = text.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            appendText("\t", style, para, newPara, target);
            newPara = false;
        }
        const std::u16string units = pieces[i].toStdU16String();
        if (units.empty() && (i > 0 || pieces.size() > 1)) {
            continue;
        }
        const std::string bytes = WideToAnsi(units);
        if (AnsiToWide(bytes) == units) {
            appendText(bytes, style, para, newPara, target);
        } else {
            appendText(Utf16UnitsToBytes(units), style, para, newPara, target, true);
        }
        newPara = false;
    }
}

void TfrmChat::appendText(const std::string& text, int style, int para, bool newPara,
    const std::string& target, bool utf16) {
    TCustomRVData& data = rvConv->Model().RVData;
    auto push = [&](std::unique_ptr<TCustomRVItemInfo> item) {
        item->ParaNo = para;
        item->Set(ContinuesPara, !newPara && data.ItemCount() > 0);
        newPara = false;
        data.Items.push_back(std::move(item));
    };
    auto pushText = [&](std::string piece) {
        auto item = std::make_unique<TRVTextItemInfo>(style);
        item->ItemText = std::move(piece);
        if (!target.empty()) {
            item->Tag = target;
        }
        item->Set(Utf16Text, utf16);
        push(std::move(item));
    };
    if (utf16) {
        pushText(text);
        return;
    }
    // A tab inside a text item shows as a replacement box: it goes in as a tab item.
    size_t start = 0;
    for (size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', start)) {
        if (tab > start) {
            pushText(text.substr(start, tab - start));
        }
        auto item = std::make_unique<TRVTabItemInfo>();
        item->TextStyleNo = style;
        push(std::move(item));
        start = tab + 1;
    }
    if (start < text.size() || start == 0) {
        pushText(text.substr(start));
    }
}

void TfrmChat::finishAppend() {
    rvConv->FormatTail(!scrollFrozen_);
}

void TfrmChat::AddMessage(const std::string& text, const TMessengerUser* user, int style,
    double when, const QString& typed) {
    const std::string header = userName(user) + " [" + ChatTimeText(when) + "]:";
    appendText(header, style, pnPlain, true);
    bool newPara = true;
    // The typed text cut where the sent one is: its separators are the same ASCII characters.
    const bool asTyped = !typed.isEmpty() && plat::FromAnsi(text) != typed;
    const QByteArray utf8 = asTyped ? typed.toUtf8() : QByteArray();
    const std::vector<TChatRun> runs = asTyped
        ? SplitChatText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())))
        : SplitChatText(text);
    for (const TChatRun& run : runs) {
        const auto add = [&](int textStyle, const std::string& target) {
            if (asTyped) {
                appendTyped(QString::fromStdString(run.text), textStyle, pnBody, newPara,
                    target.empty() ? target
                                   : WideToAnsi(QString::fromStdString(target).toStdU16String()));
            } else {
                appendText(run.text, textStyle, pnBody, newPara, target);
            }
        };
        switch (run.kind) {
        case TChatRun::NewPara:
            newPara = true;
            continue;
        case TChatRun::Link:
            add(snLink, run.target);
            break;
        case TChatRun::Plain:
            add(snNormal, {});
            break;
        }
        newPara = false;
    }
    appendText({}, snNormal, pnPlain, true);
    finishAppend();
    ++MessageCount_;
    participants_->AppendToLog(header, text, when);
}

void TfrmChat::AddNotice(
    const std::string& text, const std::string& details, int style, double when) {
    appendText("[" + ChatTimeText(when) + "] " + text, style, pnPlain, true);
    size_t start = 0;
    while (start < details.size()) {
        size_t end = details.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = details.size();
        }
        if (end > start) {
            appendText(details.substr(start, end - start), style, pnPlain, true);
        }
        start = end + 1;
    }
    appendText({}, snNormal, pnPlain, true);
    finishAppend();
}

void TfrmChat::rvConvJump(const QString& target) {
    const std::string address = target.toStdString();
    if (IsAppAddress(address)) {
        if (buddies_ && buddies_->Host()) {
            buddies_->Host()->GoToAddress(address);
        }
        return;
    }
    // Only what the word test made a link is opened; anything else is ignored.
    if (IsChatUrl(address) || IsChatEmail(address)) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(ChatLinkUrl(address))));
    }
}

void TfrmChat::tmSecTimer() {
    FlashCheck();
    if (Dates_.TypingAt != 0 && MoreThanTenSeconds(Dates_.TypingAt, TCmdDates::Now())) {
        Dates_.TypingAt = 0;
        ShowLastMessageTime();
    }
}

void TfrmChat::ShowLastMessageTime() {
    if (Dates_.LastMessageAt == 0) {
        sbPanel->clear();
    } else {
        sbPanel->setText(QStringLiteral("Last Message received on %1")
                             .arg(QString::fromStdString(ChatDateTimeText(Dates_.LastMessageAt))));
    }
}

QString TfrmChat::StatusText() const {
    return sbPanel->text();
}

void TfrmChat::FlashCheck() {
    if (!Unseen_) {
        return;
    }
    if (isActiveWindow() && !isMinimized()) {
        Unseen_ = false;
        restoreSenderImage();
        return;
    }
    QApplication::alert(this, 1000);
    TMyBuddy* contact = Dates_.LastSender ? Dates_.LastSender->Contact : nullptr;
    if (contact) {
        blink_ = !blink_;
        if (blink_) {
            contact->SetImageIndex(7);
        } else {
            contact->Refresh();
        }
    }
}

void TfrmChat::PlayMessageSound() {
    const TClientConfig* config = buddies_ ? buddies_->Config() : nullptr;
    if (!config || !config->MsgSnd) {
        return;
    }
    if (config->SuspendMsgSnd && isActiveWindow()) {
        return;
    }
    const QString file = plat::FromAnsi(config->MsgSndFile);
    if (!IsWaveFile(file)) {
        return;
    }
    if (SoundPlayer) {
        SoundPlayer(file);
        return;
    }
    if (!sound_) {
        sound_ = std::make_unique<CSound>(file);
    }
    sound_->PlaySoundOnce();
}

void TfrmChat::EnableConversation() {
    participants_->Relink();
    // A window kept over the sign-out (one a lost connection left minimised, say) announces
    // the new session's first text as a new conversation's, with its alert.
    AlertPending_ = true;
    Dates_.Reset();
    tmSec->start();
    memoChat->setEnabled(true);
    imgSend->setVisible(true);
    updateCaption();
}

void TfrmChat::DisableConversation() {
    restoreSenderImage();
    Dates_.Reset();
    tmSec->stop();
    memoChat->setEnabled(false);
    imgSend->setVisible(false);
    participants_->Unlink();
    Unseen_ = false;
}
