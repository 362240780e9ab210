/*
 * Asks the user for one line of text in a modal form. Callers set the prompt and perhaps a start
 * value, and read GetValue after mrOk. The OK button and the release of Enter in the edit both run
 * btnOkClick, which writes the decoded text back into the edit, so GetValue then returns the
 * decoded form. Escape and Cancel both set mrCancel.
 */
#include "client/session/srcInput.h"

#include "client/session/srcErrMsgBox.h"
#include "foundation/Unit_EncDec.h"
#include "platform/core/AnsiCodec.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Decoding works on the code-page bytes the value stands for; a value the code page
// cannot hold stays as typed (no name made of it can be sent anyway).
QString DecodedValue(const QString& text) {
    // One escape yields one byte, so a multi-byte character needs all its escapes decoded before
    // the bytes are turned back into text.
    const std::optional<std::string> bytes = plat::AnsiCodec::FromUnicode(text);
    return bytes ? plat::AnsiCodec::ToUnicode(PercentDecode(*bytes)) : text;
}

} // namespace

TfrmInput::TfrmInput(TMyModalParentForm* parentForm)
    : TMyModalForm(parentForm)
    , lblTitle(new QLabel(QStringLiteral("Name :"), this))
    , edtValue(new QLineEdit(this))
    , btnOk(new QPushButton(QStringLiteral("OK"), this))
    , btnCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Title"));
    setFixedSize(353, 102);
    // Keeps a prompt that contains markup characters from being shown as rich text.
    lblTitle->setTextFormat(Qt::PlainText);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(edtValue);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmInput::btnOkClick);
    SetButtonModalResult(btnCancel, mrCancel);
    // Key events go to the control that has the focus, so the form filters all three to see
    // Escape.
    for (QWidget* control : { static_cast<QWidget*>(edtValue), static_cast<QWidget*>(btnOk),
             static_cast<QWidget*>(btnCancel) }) {
        control->installEventFilter(this);
    }
    FormCreate();
}

void TfrmInput::FormCreate() {
    AllowEmpty = false;
}

void TfrmInput::SetTitle(const QString& text) {
    lblTitle->setText(text);
}

void TfrmInput::SetTitle(const QString& caption, const QString& prompt) {
    setWindowTitle(caption);
    SetTitle(prompt);
}

QString TfrmInput::GetValue() const {
    return edtValue->text();
}

void TfrmInput::SetValue(const QString& text) {
    edtValue->setText(text);
}

void TfrmInput::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        SetModalResult(mrCancel);
    }
}

void TfrmInput::btnOkClick() {
    // Decoding comes before the empty test: "a%20b" becomes "a b" and is accepted. Spaces alone
    // are not empty and pass.
    edtValue->setText(DecodedValue(edtValue->text()));
    if (AllowEmpty || !edtValue->text().isEmpty()) {
        SetModalResult(mrOk);
        return;
    }
    ShowMessageBox(QStringLiteral("Please Insert Value"), QString::fromLatin1(CaptionError),
        MB_OK | MB_ICONSTOP);
}

void TfrmInput::edtValueKeyUp(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btnOkClick();
    }
}

bool TfrmInput::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        FormKeyDown(static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::KeyRelease && watched == edtValue) {
        edtValueKeyUp(static_cast<QKeyEvent*>(event));
    }
    return TMyModalForm::eventFilter(watched, event);
}

void TfrmInput::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event);
    TMyModalForm::keyPressEvent(event);
}

void TfrmInput::showEvent(QShowEvent* event) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // For an available area of 1920 by 1040 at the origin the centres are (959, 519) and (176,
        // 50), so the form moves to (783, 469).
        move(screen->availableGeometry().center() - rect().center());
    }
    TMyModalForm::showEvent(event);
}
