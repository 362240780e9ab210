#pragma once

#include "client/session/srcSessionConst.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The slogan shown under the product name on the sign-in page and in the About box.
inline constexpr const char* ProductSlogan = "Every task in its place";
// "Version : " + the client version + " (p132)".
QString AboutVersionText(const QString& clientVersion);

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProductName;
    QLabel* Slogan;
    QLabel* Version;
    QLabel* Build;
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* event) override;
};
