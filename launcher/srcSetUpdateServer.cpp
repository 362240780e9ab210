#include "launcher/srcSetUpdateServer.h"

#include "platform/core/AnsiCodec.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <climits>

TfrmUpdateServer::TfrmUpdateServer(QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Connection Setting"));
    setFixedSize(342, 190);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto* line1
        = new QLabel(QStringLiteral("Cannot connect Vantorelle Main Service Server!"), this);
    line1->setGeometry(16, 12, 310, 16);
    auto* line2
        = new QLabel(QStringLiteral("Please check the Vantorelle Server address and port."), this);
    line2->setGeometry(16, 32, 310, 16);

    auto* lblServer = new QLabel(QStringLiteral("Server :"), this);
    lblServer->setGeometry(16, 64, 50, 21);
    etServer = new QLineEdit(this);
    etServer->setGeometry(72, 64, 228, 21);
    btnSvrSel = new QToolButton(this);
    btnSvrSel->setArrowType(Qt::DownArrow);
    btnSvrSel->setAutoRaise(true); // flat
    btnSvrSel->setGeometry(300, 64, 21, 21);

    auto* lblPort = new QLabel(QStringLiteral("Port :"), this);
    lblPort->setGeometry(16, 96, 50, 21);
    sePort = new QSpinBox(this);
    sePort->setRange(INT_MIN, INT_MAX); // no minimum or maximum of its own
    sePort->setGeometry(72, 96, 80, 21);

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 136, 326, 4);

    btnOK = new QPushButton(QStringLiteral("&Ok"), this);
    btnOK->setGeometry(166, 152, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setGeometry(254, 152, 75, 25);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    lvSvrList = new QListWidget(this);
    lvSvrList->resize(267, 86);
    lvSvrList->hide();
    connect(btnSvrSel, &QToolButton::clicked, this, &TfrmUpdateServer::btnSvrSelClick);
    connect(lvSvrList, &QListWidget::itemClicked, this, &TfrmUpdateServer::lvSvrListClick);
}

void TfrmUpdateServer::LoadSettings(const TSvrInfo& server, const TServerHistory& history) {
    etServer->setText(plat::AnsiCodec::ToUnicode(server.Host));
    sePort->setValue(server.Port);
    lvSvrList->clear();
    for (const std::string& entry : history.Items()) {
        lvSvrList->addItem(plat::AnsiCodec::ToUnicode(entry));
    }
}

TSvrInfo TfrmUpdateServer::EnteredServer() const {
    TSvrInfo server;
    server.Host = plat::AnsiCodec::FromUnicode(etServer->text()).value_or("");
    server.Port = sePort->value();
    return server;
}

void TfrmUpdateServer::btnSvrSelClick() {
    if (lvSvrList->isVisible()) {
        lvSvrList->hide();
        return;
    }
    const QRect button = btnSvrSel->geometry();
    lvSvrList->move(button.right() + 1 - lvSvrList->width(), etServer->geometry().bottom() + 1 + 3);
    lvSvrList->show();
    lvSvrList->raise();
    lvSvrList->setFocus();
}

void TfrmUpdateServer::lvSvrListClick() {
    PickServer();
}

void TfrmUpdateServer::PickServer() {
    QListWidgetItem* item = lvSvrList->currentItem();
    if (item == nullptr) {
        return;
    }
    TSvrInfo server;
    ParseHostPort(plat::AnsiCodec::FromUnicode(item->text()).value_or(""), server);
    etServer->setText(plat::AnsiCodec::ToUnicode(server.Host));
    sePort->setValue(server.Port);
    lvSvrList->hide();
}
