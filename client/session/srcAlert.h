#pragma once

#include "platform/core/DateTime.h"

#include <QDialog>
#include <QFrame>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TAlerts;
class TStreamData;

// The screen edge that holds the taskbar, which alerts slide in from.
enum TTaskbarEdge : int { tbLeft = 0, tbTop = 1, tbRight = 2, tbBottom = 3 };

struct TTaskbarInfo {
    TTaskbarEdge Edge = tbBottom;
    QRect Rect; // empty when the desktop reserves no strip
};

// The taskbar is the strip the desktop keeps out of the available area; with none, the
// bottom edge with no thickness.
TTaskbarInfo TaskbarFromScreen(const QRect& screen, const QRect& available);

struct TAlertSlot {
    int Col = -1;
    int Row = -1;
    bool operator==(const TAlertSlot&) const = default;
};

// Counts of alerts in each slot of a grid over the screen, one cell per alert size.
class TAlertGrid {
public:
    static constexpr int AlertWidth = 172;
    static constexpr int AlertHeight = 112;

    TAlertGrid(int screenWidth, int screenHeight);

    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    std::int16_t Count(TAlertSlot slot) const;
    // The first free slot in the search order of the edge; the edge's default slot when
    // every slot is in use (or the grid has none).
    TAlertSlot FindSlot(TTaskbarEdge edge) const;
    void Take(TAlertSlot slot);
    void Release(TAlertSlot slot);
    void Reset();

private:
    bool contains(TAlertSlot slot) const;

    int cols_;
    int rows_;
    std::vector<std::vector<std::int16_t>> counts_;
};

// Top left of the grid for the taskbar edge, in the screen's coordinates.
QPoint AlertGridOrigin(const QRect& screen, const TTaskbarInfo& taskbar, int cols, int rows);
// Where an alert at the slot lies.
QRect AlertRect(const QPoint& origin, TAlertSlot slot);

using TAlertClickHandler = std::function<void(TStreamData* data)>;

// One desktop alert: title, text and time of creation; slides in from the taskbar edge and
// out again after five seconds.
class TAlertMsg : public QFrame {
    Q_OBJECT
    friend class TAlerts;

public:
    TAlertMsg(TAlerts* manager, const void* owner, TAlertClickHandler handler, TStreamData* data);
    ~TAlertMsg() override;

    // The alert's own record, made on first use; it also becomes the click handler's data.
    TStreamData* GetData();
    void SetTexts(const QString& title, const QString& text);
    void ShowAt(const QRect& rect, TTaskbarEdge edge);
    void CloseAlert(bool animate);
    void DetachOwner();

    const void* Owner() const { return owner_; }
    TAlertSlot Slot() const { return slot_; }
    void SetSlot(TAlertSlot slot) { slot_ = slot; }
    int SlideDirection() const { return slideDirection_; }
    QLabel* TitleLabel() const { return lblTitle_; }
    QLabel* TextLabel() const { return lblText_; }
    QLabel* TimeLabel() const { return lblTime_; }
    // The text label's click: the handler first (while an owner still has one), then close.
    void TextClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLinkStyle(bool on);
    void slide(bool in, const std::function<void()>& finished);

    int slideDirection_ = tbBottom;
    const void* owner_;
    TAlertClickHandler handler_;
    std::unique_ptr<TStreamData> ownData_;
    TAlerts* manager_;
    TAlertSlot slot_;
    QTimer* timer_;
    QLabel* lblTitle_;
    QLabel* lblText_;
    QLabel* lblTime_;
    QLabel* imgClose_;
    QLabel* imgBack_;
    TStreamData* data_;
    // The text label answers clicks when the alert was made with a handler; a detached
    // owner takes the handler away, but a click still closes the alert.
    bool textClickable_ = false;
    bool closing_ = false;
    bool clicked_ = false;
};

// The desktop alerts of the main window.
class TAlerts {
public:
    // The grid and the taskbar come from the primary screen at creation.
    TAlerts();
    TAlerts(const QRect& screen, const QRect& available);
    ~TAlerts();
    TAlerts(const TAlerts&) = delete;
    TAlerts& operator=(const TAlerts&) = delete;

    TAlertMsg* AddAlert(const void* owner, const QString& title, const QString& text,
        TAlertClickHandler handler = {}, TStreamData* data = nullptr);
    void DetachOwner(const void* owner);
    void Clear();

    const TAlertGrid& Grid() const { return grid_; }
    int AlertCount() const { return static_cast<int>(alerts_.size()); }

private:
    friend class TAlertMsg;
    // The alert has closed: its slot is freed and it goes once its event has finished.
    void removeAlert(TAlertMsg* alert);

    QRect screen_;
    TTaskbarInfo taskbar_;
    TAlertGrid grid_;
    std::vector<TAlertMsg*> alerts_;
};

// "Server Message": one notice pushed by the server, with its date. Frees itself on close.
class TfrmSvrMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSvrMsg(QWidget* parent = nullptr);

    void ShowMessageText(const QString& text, plat::TDateTime when);

    QPlainTextEdit* mmMsg;
    QPushButton* btnClose;
};

// The memo's three lines: the date in the short date and long time form, 92 dashes, the text.
QString ServerMessageText(const QString& text, plat::TDateTime when);
