/*
 * Checks how an answer to the overwrite question carries over to later files, first on a bare
 * TOverwriteState and then through the TfrmOverwrite dialog. The first test plays a table of
 * batches, keeping one state per batch so that each answer can affect the files after it. The
 * second clicks real buttons from a callback while the question is up, and reuses one dialog so
 * that its choice persists between calls.
 */
#include "client/detail/srcOverwrite.h"

#include "platform/core/FileTime.h"
#include "platform/core/DateTime.h"
#include "tests/client/NetTransferSupport.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One batch of conflicts: the answer given at each question (-1 the close box), and what
// the batch made of each file.
struct Batch {
    const char* name;
    bool confirm;
    std::vector<int> answers;
    // One entry per file; its length sets how many files the batch runs.
    std::vector<bool> skipped;
    int questions;
};

} // namespace

TEST(Overwrite, ChoicesCarryOverTheBatchAsAnswered) {
    const Batch batches[] = {
        { "questions off", false, {}, { true, true }, 0 },
        { "skip, then overwrite to all", true, { ocSkip, ocOverwriteAll }, { true, false, false }, 2 },
        { "close box first skips and asks again", true, { -1, ocOverwrite }, { true, false }, 2 },
        { "close box after overwrite overwrites", true, { ocOverwrite, -1, ocSkipAll }, { false, false, true, true }, 3 },
    };
    for (const Batch& b : batches) {
        TOverwriteState state;
        state.Confirm = b.confirm;
        size_t next = 0;
        int questions = 0;
        // In the second row, file 0 takes ocSkip, file 1 takes ocOverwriteAll, and file 2 follows
        // without a question: three files, two questions.
        for (size_t file = 0; file < b.skipped.size(); ++file) {
            if (state.Asks()) {
                ++questions;
                // Stops the test before an unexpected extra question reads past the end of the
                // answers.
                ASSERT_LT(next, b.answers.size()) << b.name;
                // A -1 still uses up a question but leaves the state alone, so IsSkip() reports
                // the previous answer, or the initial skip if there was none.
                if (const int answer = b.answers[next++]; answer >= 0) {
                    state.Answer(static_cast<uint8_t>(answer));
                }
            }
            EXPECT_EQ(state.IsSkip(), b.skipped[file]) << b.name << " file " << file;
        }
        EXPECT_EQ(questions, b.questions) << b.name;
    }
}

TEST(GuiOverwrite, AsksWithBothFilesAndTakesTheButtonsTag) {
    TfrmOverwrite dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Confirm File Overwrite");
    EXPECT_TRUE(dialog.btnSkipAll->isDefault());
    EXPECT_EQ(dialog.Choice(), ocSkipAll);
    EXPECT_TRUE(dialog.Confirm());
    const int32_t oldDate = static_cast<int32_t>(*plat::DateTimeToDosDateTime(*plat::ParseDateText("20240410120000")));
    // DOS times count in two-second steps, so the odd 05 seconds here are expected back as 04.
    const int32_t newDate = static_cast<int32_t>(*plat::DateTimeToDosDateTime(*plat::ParseDateText("20240102030405")));
    std::vector<std::string> seen;
    // Set up before AskOverwrite, since the labels must be read and the button clicked while that
    // call is still running.
    nettest::WhenModalShows([&](QWidget*) {
        seen = { dialog.lblName->text().toStdString(), dialog.lblOldFileInfo->text().toStdString(),
            dialog.lblNewFileInfo->text().toStdString() };
        dialog.btnSkip->click();
    });
    dialog.AskOverwrite("notes.txt", 2048, oldDate, 10, newDate);
    EXPECT_EQ(seen, (std::vector<std::string> { "This folder already contains a file named 'notes.txt'",
                        "2 KB, modified: Wednesday, 10/Apr/24 12:00:00",
                        "1 KB, modified: Tuesday, 02/Jan/24 03:04:04" }));
    // A plain skip settles this file only, so Confirm() stays true and the next call asks again.
    EXPECT_TRUE(dialog.IsSkip());
    EXPECT_TRUE(dialog.Confirm());
    nettest::WhenModalShows([&](QWidget*) { dialog.btnOverWriteAll->click(); });
    dialog.AskOverwrite("notes.txt", 2048, oldDate, 10, newDate);
    EXPECT_EQ(dialog.Choice(), ocOverwriteAll);
    EXPECT_FALSE(dialog.Confirm());
    // No question any more: the call returns at once with the same answer.
    dialog.AskOverwrite("other.txt", 1, oldDate, 1, newDate);
    EXPECT_FALSE(dialog.IsSkip());
}
