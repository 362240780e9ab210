#pragma once

class QDialog;
class QLayout;
class QSpinBox;
class QWidget;

namespace plat {

// A named box of whole pixels, for the dialogs that set a paragraph's sizes.
QSpinBox* PixelBox(QWidget* parent, const char* name, int min, int max);

// The dialog's body over its OK and Cancel buttons, which accept and reject it.
void LayOutWithOkCancel(QDialog& dialog, QLayout* body);

} // namespace plat
