#include "tests/support/RichRoundTripAnswers.h"
#include "tests/support/RichRoundTrip.h"

#include "platform/ui/ParaBorderDialog.h"
#include "platform/ui/ParagraphDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace roundtrip {

namespace {

// The answers waiting for their dialogs.
std::vector<QPointer<QTimer>>& Waiting() {
    static std::vector<QPointer<QTimer>> waiting;
    return waiting;
}

// The dialog the next action opens gets the answer and is accepted, again while it stays
// open (a file dialog may not have read its folder yet).
template <class Dialog> void Answer(std::function<void(Dialog&)> answer) {
    auto* poll = new QTimer;
    Waiting().push_back(poll);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, answer, ticks] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (++*ticks > 3000) { // a hang guard of half a minute: the row then fails
            poll->stop();
            poll->setProperty("stuck", true);
            if (dialog) {
                static_cast<QDialog*>(dialog)->reject();
            }
            return;
        }
        if (!dialog) {
            if (poll->property("answered").toBool()) {
                poll->stop();
            }
            return; // not open yet, or closed
        }
        poll->setProperty("answered", true);
        answer(*dialog);
        static_cast<QDialog*>(dialog)->accept();
    });
    poll->start(10);
}

} // namespace

void AnswerInt(int value) {
    Answer<QInputDialog>([value](QInputDialog& d) { d.setIntValue(value); });
}

void AnswerText(const QString& text) {
    Answer<QInputDialog>([text](QInputDialog& d) { d.setTextValue(text); });
}

void AnswerColor(const QColor& color) {
    Answer<QColorDialog>([color](QColorDialog& d) { d.setCurrentColor(color); });
}

void AnswerParagraph(std::function<void(plat::TParagraphDialog&)> set) {
    Answer<plat::TParagraphDialog>(std::move(set));
}

void AnswerParaBorder(std::function<void(plat::TParaBorderDialog&)> set) {
    Answer<plat::TParaBorderDialog>(std::move(set));
}

void ChooseFile(const QString& path) {
    Answer<QFileDialog>([path](QFileDialog& d) {
        d.setDirectory(QFileInfo(path).absolutePath());
        d.selectFile(path);
        // Typed whole, as a person may: the folder's listing may not be read yet.
        if (auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setText(path);
        }
    });
}

bool DialogsAnswered() {
    bool all = true;
    for (const QPointer<QTimer>& poll : Waiting()) {
        all = all
            && (!poll
                || (poll->property("answered").toBool() && !poll->property("stuck").toBool()));
        delete poll.data();
    }
    Waiting().clear();
    return all;
}

} // namespace roundtrip
