#include "client/repository/srcRepoDeleteDirs.h"

#include "platform/core/AnsiCodec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDeleteRepoSubDirs::TfrmDeleteRepoSubDirs(QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Delete Hidden Sub-directories"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    lblHiddenDirs = new QLabel(this);
    lblHiddenDirs->setTextFormat(Qt::PlainText);
    memoDirs = new QPlainTextEdit(this);
    memoDirs->setReadOnly(true);
    memoDirs->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoDirs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoDirs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* question = new QLabel(QStringLiteral("Would you like to delete above directories as well?"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addWidget(lblHiddenDirs);
    layout->addWidget(memoDirs);
    layout->addWidget(question);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 300);
}

void TfrmDeleteRepoSubDirs::SetHiddenDirs(const std::vector<std::string>& lines) {
    lblHiddenDirs->setText(QStringLiteral("%1 Hidden directories are found.").arg(lines.size()));
    memoDirs->clear();
    for (const std::string& line : lines) {
        memoDirs->appendPlainText(plat::AnsiCodec::ToUnicode(line));
    }
}
