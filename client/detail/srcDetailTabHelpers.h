#pragma once

#include "foundation/Unit_Strm.h"

#include <QString>

#include <string>

class QBoxLayout;
class QToolButton;
class QWidget;

// The layout a tab controller adds its controls to: the page's own vertical one, or a new
// one without margins.
QBoxLayout* TabPageLayout(QWidget* page);
// A flat tool button of the window's tool pages; its hint is the text unless given.
QToolButton* DetailToolButton(QWidget* parent, const QString& text, const QString& hint = {});
// "dd/MMM/yy hh:nn:ss" as the detail tabs show dates, month names in English.
std::string DetailDateText(TDateTime value);
