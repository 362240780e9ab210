#pragma once

#include <QDialog>

class QListWidget;

namespace plat {

// The choice of the interface language: the languages the surface ships, the current one
// selected; a double click or OK chooses.
class TLanguageDialog : public QDialog {
    Q_OBJECT
public:
    TLanguageDialog(const QStringList& languages, const QString& current, QWidget* parent = nullptr);
    QString Chosen() const;
    QListWidget* List() const { return list_; }

private:
    QListWidget* list_;
};

} // namespace plat
