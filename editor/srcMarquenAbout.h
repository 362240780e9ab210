/*
 * Declares a dialog with public widgets, which outside code can reach; its private FormCreate
 * completes the constructor's work.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The editor's About box.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* imgProduct;
    QLabel* lblProductName;
    QLabel* lblBuild;
    QLabel* lblLine1;
    QLabel* lblLine2;
    QPushButton* btnOK;

private:
    void FormCreate();
};
