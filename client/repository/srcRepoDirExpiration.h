#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TRepoDirNode;
class TRepoDirTree;
class TRepoUIProc;
class TSockThread;

// The choice of a number of days: 0-11 for the fixed ones, 12 "Custom" for any other.
int ExpirationChoiceOfDays(int32_t days);
// The days of a fixed choice; -1 for "Custom" or out of range.
int32_t ExpirationDaysOfChoice(int index);
// What the log shows: the choice's text, "Custom" with its days in brackets.
std::string ExpirationText(int index, int32_t days);

// "Directory Expiration": one expiration for the selected server directories.
class TfrmRepoDirExpiration : public QDialog {
    Q_OBJECT
public:
    TfrmRepoDirExpiration(QWidget* owner, TRepoUIProc& ui);

    // Collects the selected (Selected) directories that grant MD, each without what lies
    // below it; false when there is none.
    bool Prepare();
    void ShowDays(int32_t days);
    void cbLogExpirationChange();
    // The job's worker; days and text are read on the GUI thread before it starts.
    void ChangeExpirationJob(TSockThread* thread, int32_t days, const std::string& text);

    int32_t Days() const;
    std::string Text() const;
    const std::vector<TRepoDirNode*>& Collected() const { return nodes_; }

    QComboBox* cbLogExpiration;
    QSpinBox* seLogExpiration;
    QLabel* lblLogExpirationDays;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    TRepoUIProc& ui_;
    std::vector<TRepoDirNode*> nodes_;
};
