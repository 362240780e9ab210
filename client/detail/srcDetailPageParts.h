#pragma once

#include "foundation/Unit_Strm.h"

#include <string>

class QBoxLayout;
class QWidget;

// The layout a tab controller adds its controls to: the page's own vertical one, or a new
// one without margins.
QBoxLayout* TabPageLayout(QWidget* page);
// "dd/MMM/yy hh:nn:ss" as the detail tabs show dates, month names in English.
std::string DetailDateText(TDateTime value);
