#pragma once

#include <QHash>
#include <QWidget>

class QAction;
class QActionEvent;

namespace plat {

class FlowLayout;

// A tool bar whose buttons go on in a further row where the width runs out, so that every
// button of it stays in sight, however long the captions of its buttons; the calls of a
// tool bar that its hosts use.
class ToolRow : public QWidget {
public:
    explicit ToolRow(const QString& title, QWidget* parent = nullptr);

    QAction* addWidget(QWidget* widget);
    QAction* insertWidget(QAction* before, QWidget* widget);
    // The button or control that stands for the action; nullptr for another action.
    QWidget* widgetForAction(QAction* action) const;

protected:
    void actionEvent(QActionEvent* event) override;

private:
    // The controls in the order of the actions.
    void arrange();

    FlowLayout* layout_;
    QHash<QAction*, QWidget*> widgets_;
};

} // namespace plat
