#pragma once

#include <QColor>
#include <QString>

#include <functional>

namespace plat {
class TParaBorderDialog;
class TParagraphDialog;
} // namespace plat

// The dialogs the next action opens, answered as a person answers them; whether each opened
// is DialogsAnswered().
namespace roundtrip {

void AnswerInt(int value);

void AnswerText(const QString& text);

void AnswerColor(const QColor& color);

// The paragraph dialogs the next action opens, their controls set by set.
void AnswerParagraph(std::function<void(plat::TParagraphDialog&)> set);
void AnswerParaBorder(std::function<void(plat::TParaBorderDialog&)> set);

// The file dialog the next action opens chooses path.
void ChooseFile(const QString& path);

} // namespace roundtrip
