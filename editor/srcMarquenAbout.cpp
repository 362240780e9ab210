/*
 * Builds the About box: a picture painted at run time above centred lines of text and an OK
 * button. The constructor creates the widgets and lays them out, then calls FormCreate, which sets
 * the remaining texts, fits the size and centres the box. That order matters, because the size
 * depends on the texts and on the larger font of the name.
 */
#include "editor/srcMarquenAbout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A quill over a page, drawn rather than shipped.
QPixmap ProductPicture() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x36, 0x7E, 0xF8), 2));
    p.drawRect(10, 6, 40, 52);
    // Ruled lines at y 16, 24, 32, 40 and 48, inside the page, which reaches from 6 to 58.
    for (int y = 16; y < 50; y += 8) {
        p.drawLine(16, y, 44, y);
    }
    p.setPen(QPen(QColor(0xF8, 0x7E, 0x36), 3));
    p.drawLine(36, 44, 58, 10);
    return pixmap;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    imgProduct = new QLabel(this);
    imgProduct->setPixmap(ProductPicture());
    imgProduct->setAlignment(Qt::AlignCenter);
    lblProductName = new QLabel(this);
    lblBuild = new QLabel(this);
    lblLine1 = new QLabel(QStringLiteral("The editor of the Vantorelle suite."), this);
    lblLine2 = new QLabel(QStringLiteral("Documents in the log document format."), this);
    for (QLabel* l : { imgProduct, lblProductName, lblBuild, lblLine1, lblLine2 }) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    QFont big = lblProductName->font();
    // Relative to the label's own font, so the name stays larger than the other lines when the
    // default font changes.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblProductName->setFont(big);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    layout->addWidget(btnOK, 0, Qt::AlignCenter);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

void TAboutBox::FormCreate() {
    lblProductName->setText(QStringLiteral("Vantorelle"));
    lblBuild->setText(QStringLiteral("Build : DA12-1619"));
    // Has to follow the texts, since the centring below uses the adjusted size.
    adjustSize();
    // Without a screen the box keeps its default position. A 300 by 200 box on a 1920 by 1080 area
    // gets its corner at about 810, 440.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}
