#include "client/detail/srcDetailTabHelpers.h"

#include "platform/core/DateTimeQt.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLocale>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

QBoxLayout* TabPageLayout(QWidget* page) {
    if (auto* layout = qobject_cast<QBoxLayout*>(page->layout())) {
        return layout;
    }
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QToolButton* DetailToolButton(QWidget* parent, const QString& text, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint.isEmpty() ? text : hint);
    button->setAutoRaise(true);
    return button;
}

std::string DetailDateText(TDateTime value) {
    const double days = std::floor(value);
    const auto ms = static_cast<qint64>(std::llround((value - days) * 86400000.0));
    const QDateTime when(plat::ToQDate(value), QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(ms, 86399999))));
    return QLocale::c().toString(when, QStringLiteral("dd/MMM/yy hh:mm:ss")).toStdString();
}
