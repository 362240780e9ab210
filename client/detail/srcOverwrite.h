#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

// The answers of the overwrite question, numbered as the buttons' tags.
enum TOverwriteChoice : uint8_t { ocOverwrite = 0, ocOverwriteAll = 1, ocSkip = 2, ocSkipAll = 3 };

// What one download batch has answered so far. A fresh batch skips without asking once the
// caller turns the questions off.
struct TOverwriteState {
    uint8_t Choice = ocSkipAll;
    bool Confirm = true;

    // Whether the next conflict shows the question.
    bool Asks() const { return Confirm; }
    // A button's tag; the "to All" answers end the questions.
    void Answer(uint8_t tag);
    bool IsSkip() const { return Choice == ocSkip || Choice == ocSkipAll; }
};

// "Confirm File Overwrite": asked once per conflicting file of a download batch.
class TfrmOverwrite : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOverwrite(QWidget* owner);

    // Dates are DOS date-times, sizes bytes. Returns at once while no question is wanted.
    void AskOverwrite(const std::string& fileName, int64_t oldSize, int32_t oldDate, int64_t newSize,
        int32_t newDate);
    bool IsSkip() const { return state_.IsSkip(); }
    uint8_t Choice() const { return state_.Choice; }
    bool Confirm() const { return state_.Confirm; }
    void SetConfirm(bool confirm) { state_.Confirm = confirm; }

    void btnOverWriteClick(QPushButton* button);

    QLabel* lblName;
    QLabel* lblOldFileInfo;
    QLabel* lblNewFileInfo;
    QPushButton* btnOverWrite;
    QPushButton* btnOverWriteAll;
    QPushButton* btnSkip;
    QPushButton* btnSkipAll;

private:
    TOverwriteState state_;
};

// "<size>, modified: <date>" of one side of the question.
std::string OverwriteFileInfo(int64_t size, int32_t dosDate);
