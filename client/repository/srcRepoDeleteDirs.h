#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Asks whether the directories the filter hides go with the selected ones.
class TfrmDeleteRepoSubDirs : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDeleteRepoSubDirs(QWidget* owner);
    void SetHiddenDirs(const std::vector<std::string>& lines);

    QLabel* lblHiddenDirs;
    QPlainTextEdit* memoDirs;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
