/*
 * Draws a small fixed-size dialog with the product name, slogan, client version and build. The
 * constructor places its children at fixed pixel positions, taking the picture and the labels from
 * the two local helpers. Qt's parent links own the widgets, so nothing here deletes them. The
 * position is worked out at show time.
 */
#include "client/mainwindow/srcAboutBox.h"

#include "client/session/srcClientConfig.h"
#include "foundation/srcConfFile.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

QPixmap aboutPicture() {
    // A new pixmap's content is undefined, so it is filled before painting.
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(54, 126, 248));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
    painter.setPen(QPen(Qt::white, 4));
    // The two strokes meet at (24, 36) and form a white V.
    painter.drawLine(QPointF(12, 14), QPointF(24, 36));
    painter.drawLine(QPointF(24, 36), QPointF(36, 14));
    return picture;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // By default a label guesses the format, and text resembling markup would be rendered as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString AboutVersionText(const QString& clientVersion) {
    return QStringLiteral("Version : ") + clientVersion + QStringLiteral(" (p")
        + QString::number(ProtocolVersion) + QLatin1Char(')');
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(272, 200);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(252, 248, 236));
    setPalette(pal);

    auto* panel = new QFrame(this);
    panel->setGeometry(8, 8, 256, 145);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* picture = new QLabel(panel);
    picture->setGeometry(8, 8, 48, 48);
    picture->setPixmap(aboutPicture());

    // The global configuration exists only between the main window's FormCreate and FormDestroy;
    // outside that a temporary TConfFiles gives the version.
    const std::string version = ClientConfig && ClientConfig->ConfFiles
        ? ClientConfig->ConfFiles->GetVersion()
        : TConfFiles().GetVersion();
    ProductName = plainLabel(QStringLiteral("Vantorelle"), panel);
    QFont big = ProductName->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    ProductName->setFont(big);
    // 8 + 48 for the picture + 8 puts the text at 64; 64 + 184 leaves 8 of the panel's 256.
    ProductName->setGeometry(64, 8, 184, 30);
    Slogan = plainLabel(QString::fromLatin1(ProductSlogan), panel);
    Slogan->setGeometry(64, 38, 184, 20);
    Version = plainLabel(AboutVersionText(QString::fromStdString(version)), panel);
    Version->setGeometry(8, 84, 240, 20);
    Build = plainLabel(QStringLiteral("Build : EB03-1037"), panel);
    Build->setGeometry(8, 108, 240, 20);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(98, 162, 75, 27);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { done(1); });
}

void TAboutBox::showEvent(QShowEvent* event) {
    // On the screen, not over the main window, which the dialog would otherwise pick.
    if (!event->spontaneous()) {
        // Spontaneous shows, such as a restore by the window system, skip this and keep the user's
        // placement.
        QScreen* on = parentWidget() != nullptr ? parentWidget()->screen() : screen();
        if (on != nullptr) {
            QRect frame = frameGeometry();
            frame.moveCenter(on->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    // Comes after move(), which marks the dialog as placed, so QDialog does not centre it over its
    // parent.
    QDialog::showEvent(event);
}
