#pragma once

class QWidget;

// A list that drops down from a button beside an edit box: shown with its right edge at the
// button's right edge and its top 3 pixels below the box, in front and focused; a second
// click hides it. The three share one parent.
void ToggleDropDownList(QWidget* list, const QWidget* box, const QWidget* button);
