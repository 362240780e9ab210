#pragma once

#include <QColor>
#include <QString>

// The dialogs the next action opens, answered as a person answers them; whether each opened
// is DialogsAnswered().
namespace roundtrip {

void AnswerInt(int value);

void AnswerText(const QString& text);

void AnswerColor(const QColor& color);

// The file dialog the next action opens chooses path.
void ChooseFile(const QString& path);

} // namespace roundtrip
