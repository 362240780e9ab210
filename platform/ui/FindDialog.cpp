#include "platform/ui/FindDialog.h"

#include "platform/ui/FindOptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Find"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Fi&nd what:"), this));
    edtFind = new QLineEdit(this);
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
