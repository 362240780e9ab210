#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The slogan shown under the product name on the sign-in page and in the About box.
inline constexpr const char* ProductSlogan = "Every task in its place";
// The wire protocol the client speaks, shown in the About box's version.
inline constexpr int AboutProtocolVersion = 132;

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
};
