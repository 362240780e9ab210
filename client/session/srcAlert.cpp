#include "client/session/srcAlert.h"

#include "client/session/srcClientConfig.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcConfFile.h"
#include "platform/ui/WindowFront.h"

#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int W = TAlertGrid::AlertWidth;
constexpr int H = TAlertGrid::AlertHeight;
constexpr int SlideMs = 200;
constexpr int ShowMs = 5000;

QPixmap skinPicture(std::string (TConfFiles::*getter)() const) {
    if (!ClientConfig || !ClientConfig->ConfFiles) {
        return {};
    }
    const QString path = QString::fromStdString((ClientConfig->ConfFiles.get()->*getter)());
    return QFile::exists(path) ? QPixmap(path) : QPixmap();
}

// The offset an alert slides along when it arrives from the edge.
QPoint slideOffset(int edge) {
    switch (edge) {
    case tbLeft:
        return { -W, 0 };
    case tbTop:
        return { 0, -H };
    case tbRight:
        return { W, 0 };
    default:
        return { 0, H };
    }
}

} // namespace

TTaskbarInfo TaskbarFromScreen(const QRect& screen, const QRect& available) {
    if (available.left() > screen.left()) {
        return { tbLeft,
            QRect(screen.left(), screen.top(), available.left() - screen.left(), screen.height()) };
    }
    if (available.top() > screen.top()) {
        return { tbTop,
            QRect(screen.left(), screen.top(), screen.width(), available.top() - screen.top()) };
    }
    if (available.right() < screen.right()) {
        const int width = screen.right() - available.right();
        return { tbRight, QRect(screen.right() + 1 - width, screen.top(), width, screen.height()) };
    }
    const int height = std::max(0, screen.bottom() - available.bottom());
    return { tbBottom, QRect(screen.left(), screen.bottom() + 1 - height, screen.width(), height) };
}

TAlertGrid::TAlertGrid(int screenWidth, int screenHeight)
    : cols_(std::max(0, screenWidth / W))
    , rows_(std::max(0, screenHeight / H)) {
    Reset();
}

bool TAlertGrid::contains(TAlertSlot slot) const {
    return slot.Col >= 0 && slot.Col < cols_ && slot.Row >= 0 && slot.Row < rows_;
}

std::int16_t TAlertGrid::Count(TAlertSlot slot) const {
    return contains(slot) ? counts_[slot.Row][slot.Col] : 0;
}

TAlertSlot TAlertGrid::FindSlot(TTaskbarEdge edge) const {
    const int lastCol = cols_ - 1;
    const int lastRow = rows_ - 1;
    // (outer index, inner index) -> slot, walked in the edge's order.
    auto search = [&](int outerCount, int innerCount, auto slotAt) -> std::optional<TAlertSlot> {
        for (int outer = 0; outer < outerCount; ++outer) {
            for (int inner = 0; inner < innerCount; ++inner) {
                const TAlertSlot slot = slotAt(outer, inner);
                if (Count(slot) == 0) {
                    return slot;
                }
            }
        }
        return std::nullopt;
    };
    std::optional<TAlertSlot> found;
    TAlertSlot fallback;
    switch (edge) {
    case tbLeft:
        fallback = { 0, lastRow };
        found = search(rows_, cols_, [&](int o, int i) { return TAlertSlot { i, lastRow - o }; });
        break;
    case tbTop:
        fallback = { lastCol, 0 };
        found = search(cols_, rows_, [&](int o, int i) { return TAlertSlot { lastCol - o, i }; });
        break;
    case tbRight:
        fallback = { lastCol, lastRow };
        found = search(rows_, cols_, [&](int o, int i) {
            return TAlertSlot { lastCol - i, lastRow - o };
        });
        break;
    case tbBottom:
        fallback = { lastCol, lastRow };
        found = search(cols_, rows_, [&](int o, int i) {
            return TAlertSlot { lastCol - o, lastRow - i };
        });
        break;
    }
    return found.value_or(fallback);
}

void TAlertGrid::Take(TAlertSlot slot) {
    if (contains(slot)) {
        ++counts_[slot.Row][slot.Col];
    }
}

void TAlertGrid::Release(TAlertSlot slot) {
    if (contains(slot) && counts_[slot.Row][slot.Col] > 0) {
        --counts_[slot.Row][slot.Col];
    }
}

void TAlertGrid::Reset() {
    counts_.assign(rows_, std::vector<std::int16_t>(cols_, 0));
}

QPoint AlertGridOrigin(const QRect& screen, const TTaskbarInfo& taskbar, int cols, int rows) {
    const int left = screen.left();
    const int top = screen.top();
    const int right = left + screen.width();
    const int bottom = top + screen.height();
    switch (taskbar.Edge) {
    case tbLeft:
        return { taskbar.Rect.left() + taskbar.Rect.width(), bottom - rows * H };
    case tbTop:
        return { right - cols * W, taskbar.Rect.top() + taskbar.Rect.height() };
    case tbRight:
        return { right - taskbar.Rect.width() - cols * W, bottom - rows * H };
    default:
        return { right - cols * W, bottom - taskbar.Rect.height() - rows * H };
    }
}

QRect AlertRect(const QPoint& origin, TAlertSlot slot) {
    return { origin.x() + slot.Col * W, origin.y() + slot.Row * H, W, H };
}

TAlertMsg::TAlertMsg(
    TAlerts* manager, const void* owner, TAlertClickHandler handler, TStreamData* data)
    : QFrame(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus)
    , owner_(owner)
    , handler_(std::move(handler))
    , manager_(manager)
    , timer_(new QTimer(this))
    , lblTitle_(new QLabel(this))
    , lblText_(new QLabel(this))
    , lblTime_(new QLabel(this))
    , imgClose_(new QLabel(this))
    , imgBack_(new QLabel(this))
    , data_(data) {
    textClickable_ = static_cast<bool>(handler_);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(W, H);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(250, 209, 161));
    setPalette(pal);

    imgBack_->setGeometry(0, 0, W, H);
    imgBack_->setScaledContents(true);
    imgBack_->setPixmap(skinPicture(&TConfFiles::GetAlertBackgroundPath));
    imgBack_->lower();

    // Server and contact text: never read as markup.
    for (QLabel* label : { lblTitle_, lblText_, lblTime_ }) {
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TranslucentBackground);
    }
    lblTitle_->move(5, 2);
    lblTitle_->setFixedHeight(20);
    lblTitle_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = lblTitle_->font();
    bold.setBold(true);
    lblTitle_->setFont(bold);
    QPalette titlePal = lblTitle_->palette();
    titlePal.setColor(QPalette::WindowText, QColor(248, 126, 54));
    lblTitle_->setPalette(titlePal);

    lblText_->setGeometry(5, 22, W - 5, H - 45);
    lblText_->setAlignment(Qt::AlignCenter);
    lblText_->setWordWrap(true);

    lblTime_->setGeometry(5, H - 20, W - 10, 20);
    lblTime_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTime_->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));

    imgClose_->setGeometry(152, 5, 14, 14);
    imgClose_->setScaledContents(true);
    imgClose_->setCursor(Qt::PointingHandCursor);
    const QPixmap close = skinPicture(&TConfFiles::GetAlertCloseImagePath);
    if (close.isNull()) {
        imgClose_->setText(QStringLiteral("x"));
        imgClose_->setAlignment(Qt::AlignCenter);
    } else {
        imgClose_->setPixmap(close);
    }
    imgClose_->installEventFilter(this);
    lblText_->installEventFilter(this);
    setLinkStyle(false);

    timer_->setInterval(ShowMs);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { CloseAlert(true); });
}

TAlertMsg::~TAlertMsg() = default;

TStreamData* TAlertMsg::GetData() {
    if (!ownData_) {
        ownData_ = std::make_unique<TStreamData>();
    }
    data_ = ownData_.get();
    return data_;
}

void TAlertMsg::SetTexts(const QString& title, const QString& text) {
    lblTitle_->setText(title);
    lblTitle_->adjustSize();
    lblText_->setText(text);
}

void TAlertMsg::DetachOwner() {
    owner_ = nullptr;
    handler_ = nullptr;
    setLinkStyle(false);
}

void TAlertMsg::setLinkStyle(bool on) {
    QFont font = lblText_->font();
    font.setUnderline(on);
    lblText_->setFont(font);
    QPalette pal = lblText_->palette();
    pal.setColor(
        QPalette::WindowText, on ? QColor(Qt::blue) : palette().color(QPalette::WindowText));
    lblText_->setPalette(pal);
    lblText_->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool TAlertMsg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgClose_ && event->type() == QEvent::MouseButtonRelease) {
        CloseAlert(false);
        return true;
    }
    if (watched == lblText_ && textClickable_) {
        switch (event->type()) {
        case QEvent::Enter:
            setLinkStyle(static_cast<bool>(handler_));
            break;
        case QEvent::Leave:
            setLinkStyle(false);
            break;
        case QEvent::MouseButtonRelease:
            TextClicked();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TAlertMsg::TextClicked() {
    // Still on the screen while it slides out, the alert still answers a click, and once.
    if (clicked_ || !isVisible()) {
        return;
    }
    clicked_ = true;
    if (owner_ != nullptr && handler_) {
        // A copy: the handler may detach this alert's owner while it runs.
        const TAlertClickHandler handler = handler_;
        handler(data_);
    }
    CloseAlert(false);
}

void TAlertMsg::slide(bool in, const std::function<void()>& finished) {
    const QPoint home = pos();
    const QPoint away = home + slideOffset(slideDirection_);
    auto* animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(SlideMs);
    animation->setStartValue(in ? away : home);
    animation->setEndValue(in ? home : away);
    connect(animation, &QPropertyAnimation::finished, this, [animation, finished] {
        animation->deleteLater();
        finished();
    });
    animation->start();
}

void TAlertMsg::ShowAt(const QRect& rect, TTaskbarEdge edge) {
    setGeometry(rect);
    slideDirection_ = edge;
    show();
    plat::RaiseWindow(*this);
    // The five seconds count from the end of the slide; a click may close it before.
    slide(true, [this] {
        if (!closing_) {
            timer_->start();
        }
    });
}

void TAlertMsg::CloseAlert(bool animate) {
    if (closing_) {
        return;
    }
    closing_ = true;
    timer_->stop();
    auto finish = [this] {
        hide();
        if (manager_ != nullptr) {
            manager_->removeAlert(this);
        } else {
            deleteLater();
        }
    };
    if (animate) {
        slide(false, finish);
    } else {
        finish();
    }
}

TAlerts::TAlerts()
    : TAlerts(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                               : QRect(0, 0, 1024, 768),
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                         : QRect(0, 0, 1024, 768)) { }

TAlerts::TAlerts(const QRect& screen, const QRect& available)
    : screen_(screen)
    , taskbar_(TaskbarFromScreen(screen, available))
    , grid_(screen.width(), screen.height()) { }

TAlerts::~TAlerts() {
    for (TAlertMsg* alert : alerts_) {
        alert->manager_ = nullptr;
        delete alert;
    }
}

TAlertMsg* TAlerts::AddAlert(const void* owner, const QString& title, const QString& text,
    TAlertClickHandler handler, TStreamData* data) {
    auto* alert = new TAlertMsg(this, owner, std::move(handler), data);
    alert->SetTexts(title, text);
    alerts_.push_back(alert);
    const TAlertSlot slot = grid_.FindSlot(taskbar_.Edge);
    grid_.Take(slot);
    alert->SetSlot(slot);
    const QPoint origin = AlertGridOrigin(screen_, taskbar_, grid_.Cols(), grid_.Rows());
    alert->ShowAt(AlertRect(origin, slot), taskbar_.Edge);
    return alert;
}

void TAlerts::DetachOwner(const void* owner) {
    for (TAlertMsg* alert : alerts_) {
        if (alert->Owner() == owner) {
            alert->DetachOwner();
        }
    }
}

void TAlerts::Clear() {
    // Deferred: Clear may run from inside an alert's own click handler.
    for (TAlertMsg* alert : alerts_) {
        alert->manager_ = nullptr;
        alert->closing_ = true;
        alert->hide();
        alert->deleteLater();
    }
    alerts_.clear();
    grid_.Reset();
}

void TAlerts::removeAlert(TAlertMsg* alert) {
    const auto it = std::find(alerts_.begin(), alerts_.end(), alert);
    if (it == alerts_.end()) {
        return;
    }
    grid_.Release(alert->Slot());
    alerts_.erase(it);
    alert->manager_ = nullptr;
    alert->deleteLater();
}

QString ServerMessageText(const QString& text, plat::TDateTime when) {
    const plat::DateTimeParts p = plat::DecodeDateTime(when);
    const QDateTime moment(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
    const QLocale locale;
    const QString date = locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(moment.time(), QLocale::LongFormat);
    return date + QLatin1Char('\n') + QString(92, QLatin1Char('-')) + QLatin1Char('\n') + text;
}

TfrmSvrMsg::TfrmSvrMsg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
    , mmMsg(new QPlainTextEdit(this))
    , btnClose(new QPushButton(QStringLiteral("Close"), this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Server Message"));
    setFixedSize(421, 282);
    mmMsg->setGeometry(10, 10, 401, 225);
    mmMsg->setReadOnly(true);
    mmMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnClose->setGeometry(173, 245, 75, 27);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

namespace {

// The dashes line is as wide as the memo was made for; where this desktop's dashes are wider,
// they are drawn closer together, so the line never wraps into a stray piece.
void FitSeparatorLine(QPlainTextEdit& memo) {
    const QTextBlock line = memo.document()->findBlockByNumber(1);
    // The memo's own geometry: its viewport is laid out only once it is shown.
    const qreal room = memo.width() - 2 * memo.frameWidth()
        - memo.verticalScrollBar()->sizeHint().width() - 2 * memo.document()->documentMargin()
        - memo.cursorWidth() - 2;
    const qreal width = QFontMetricsF(memo.font()).horizontalAdvance(line.text());
    if (!line.isValid() || width <= room || line.text().isEmpty()) {
        return;
    }
    QTextCharFormat format;
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing((room - width) / line.text().size());
    QTextCursor cursor(line);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
}

} // namespace

void TfrmSvrMsg::ShowMessageText(const QString& text, plat::TDateTime when) {
    // A plain-text memo: the server's words are shown as they came.
    mmMsg->setPlainText(ServerMessageText(text, when));
    FitSeparatorLine(*mmMsg);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
}
