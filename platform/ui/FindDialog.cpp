#include "platform/ui/FindDialog.h"

#include "platform/ui/FindOptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Find"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    row->addWidget(findLabel);
    edtFind = new QLineEdit(this);
    findLabel->setBuddy(edtFind); // the '&' marks Alt+N, not a character to show
    row->addWidget(edtFind, 1);
    left->addLayout(row);
    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    chkWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    chkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    checks->addWidget(chkWholeWord);
    checks->addWidget(chkMatchCase);
    options->addLayout(checks);
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* dirLayout = new QHBoxLayout(direction);
    rbUp = new QRadioButton(QStringLiteral("&Up"), direction);
    rbDown = new QRadioButton(QStringLiteral("&Down"), direction);
    rbDown->setChecked(true);
    dirLayout->addWidget(rbUp);
    dirLayout->addWidget(rbDown);
    options->addWidget(direction);
    left->addLayout(options);
    layout->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    btnFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    btnFindNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(btnFindNext, &QPushButton::clicked, this, [this] {
        if (!FindText().isEmpty()) {
            emit Find();
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtFind, &QLineEdit::textChanged, this,
        [this](const QString& text) { btnFindNext->setEnabled(!text.isEmpty()); });
    btnFindNext->setEnabled(false);
}

QString TFindDialog::FindText() const {
    return edtFind->text();
}

void TFindDialog::SetFindText(const QString& text) {
    edtFind->setText(text);
}

unsigned TFindDialog::Options() const {
    return frFindNext | (rbDown->isChecked() ? frDown : 0u)
        | (chkMatchCase->isChecked() ? frMatchCase : 0u)
        | (chkWholeWord->isChecked() ? frWholeWord : 0u);
}

QPoint FindDialogPlace(const QRect& dialog, const QRect& found, const QRect& screen) {
    if (!dialog.intersects(found)) {
        return dialog.topLeft();
    }
    constexpr int Gap = 8;
    QRect moved = dialog;
    moved.moveTop(found.bottom() + 1 + Gap);
    if (moved.bottom() > screen.bottom()) {
        moved.moveBottom(found.top() - 1 - Gap);
        if (moved.top() < screen.top()) {
            return dialog.topLeft(); // no room either way: better over the text than off screen
        }
    }
    return moved.topLeft();
}

void TFindDialog::KeepClearOf(const QTextEdit& view) {
    if (!isVisible()) {
        return;
    }
    QTextCursor start = view.textCursor();
    start.setPosition(start.selectionStart());
    const QRect local = view.cursorRect(start).united(view.cursorRect());
    const QRect found(view.viewport()->mapToGlobal(local.topLeft()), local.size());
    const QScreen* where = screen();
    const QRect area = where ? where->availableGeometry() : frameGeometry();
    const QPoint place = FindDialogPlace(frameGeometry(), found, area);
    if (place != frameGeometry().topLeft()) {
        move(place);
    }
}
