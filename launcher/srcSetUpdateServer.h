#pragma once

#include "foundation/srcConfFile.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

// "Connection Setting": asked when the saved main server does not answer.
class TfrmUpdateServer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpdateServer(QWidget* parent = nullptr);

    // The server into the edit and the spin box, every history entry into the list.
    void LoadSettings(const TSvrInfo& server, const TServerHistory& history);
    // What the user entered; the host in the wire's code page (empty when it cannot hold it).
    TSvrInfo EnteredServer() const;

    void btnSvrSelClick();
    void lvSvrListClick();
    void PickServer();

    QLineEdit* etServer;
    QToolButton* btnSvrSel;
    QSpinBox* sePort;
    QListWidget* lvSvrList;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
