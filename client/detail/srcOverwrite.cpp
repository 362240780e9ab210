/*
 * Asks whether a download may replace an existing file and remembers the answer for the conflicts
 * that follow. One dialog object serves a whole batch: AskOverwrite fills in both sides and waits,
 * a button stores its tag in the shared state, and the caller then reads IsSkip or Choice. After a
 * "to All" answer AskOverwrite returns without showing anything, and the stored choice goes on
 * applying.
 */
#include "client/detail/srcOverwrite.h"

#include "foundation/Unit_Utils.h"
#include "platform/core/DateTime.h"
#include "platform/core/FileTime.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

void TOverwriteState::Answer(uint8_t tag) {
    Choice = tag;
    // The single-file answers leave Confirm alone, so it is never switched back on here; that
    // takes SetConfirm.
    if (tag == ocOverwriteAll || tag == ocSkipAll) {
        Confirm = false;
    }
}

std::string OverwriteFileInfo(int64_t size, int32_t dosDate) {
    std::string when;
    // The cast matters for dates from 2044 on, whose year sets the top bit and makes the signed
    // value negative. A value that is no valid date leaves the text after "modified: " empty. A
    // valid one reads like "Friday, 05/Mar/21 14:07:30".
    if (const auto value = plat::DosDateTimeToDateTime(static_cast<uint32_t>(dosDate))) {
        const plat::DateTimeParts p = plat::DecodeDateTime(*value);
        const QDateTime moment(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
        // English names whatever the desktop's language, as the rest of the client's texts.
        when = QLocale::c().toString(moment, QStringLiteral("dddd, dd/MMM/yy hh:mm:ss")).toStdString();
    }
    return FormatByteSize(size) + ", modified: " + when;
}

TfrmOverwrite::TfrmOverwrite(QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Confirm File Overwrite"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    const auto label = [this, layout](const QString& text) {
        auto* l = new QLabel(text, this);
        // Plain text keeps a file name that contains markup characters from being rendered as rich
        // text.
        l->setTextFormat(Qt::PlainText);
        layout->addWidget(l);
        return l;
    };
    lblName = label(QString());
    label(QStringLiteral("Would you like to overwrite the existing file"));
    lblOldFileInfo = label(QString());
    label(QStringLiteral("with this one?"));
    lblNewFileInfo = label(QString());
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto button = [this, buttons](const char* text, uint8_t tag) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        // The tag is the TOverwriteChoice value, and the shared click handler reads it back, so
        // the buttons need no handlers of their own.
        b->setProperty("tag", tag);
        // Without this a focused button would take over the default, and Enter would no longer
        // mean "Skip to All".
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, b] { btnOverWriteClick(b); });
        return b;
    };
    btnOverWrite = button("Overwrite", ocOverwrite);
    btnOverWriteAll = button("Overwrite to All", ocOverwriteAll);
    btnSkip = button("Skip", ocSkip);
    btnSkipAll = button("Skip to All", ocSkipAll);
    btnSkipAll->setDefault(true);
    setFixedSize(sizeHint());
}

void TfrmOverwrite::btnOverWriteClick(QPushButton* button) {
    state_.Answer(static_cast<uint8_t>(button->property("tag").toUInt()));
    accept();
}

void TfrmOverwrite::AskOverwrite(
    const std::string& fileName, int64_t oldSize, int32_t oldDate, int64_t newSize, int32_t newDate) {
    if (!state_.Asks()) {
        return;
    }
    lblName->setText(QStringLiteral("This folder already contains a file named '%1'")
                         .arg(QString::fromStdString(fileName)));
    lblOldFileInfo->setText(QString::fromStdString(OverwriteFileInfo(oldSize, oldDate)));
    lblNewFileInfo->setText(QString::fromStdString(OverwriteFileInfo(newSize, newDate)));
    // Closed by its close box, the dialog keeps the last answer and asks again next time.
    exec();
}
