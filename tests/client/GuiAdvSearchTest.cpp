/*
 * Checks the advanced search dialog in its search, project, coordination and log forms. A test
 * fills an option, creates the dialog from it through one of the Create functions, works the
 * controls and reads the result into a fresh option. The fixture supplies a client configuration
 * in a temporary folder, a class file for the class list and three projects. Beyond that round
 * trip, the tests cover which controls a form enables, when OK refuses, and that cancelling leaves
 * the caller's option alone.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcMyModalForm.h"
#include "client/tasks/srcAdvSearch.h"
#include "client/tasks/srcChangedDateOption.h"
#include "client/tasks/srcSearchPrjList.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskGantDate.h"
#include "client/tasks/srcTaskIcons.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/srcConfFile.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/DateTime.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/DateTimeOf.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <tuple>

using namespace testsupport;
using namespace recbytes;

namespace {

// Two classes after the no-class entry: "Design" and "Review".
std::string ClassFileBytes() {
    const std::string groups = Int(0, "CNT");
    // The count has to match the classes that follow, and a class takes four strings here. The
    // first is the name shown in the list and the second its tooltip, such as "Design" and
    // "Drawings".
    const std::string classes = Int(2, "CNT") + Str("Design") + Str("Drawings") + Str("")
        + Str("") + Str("Review") + Str("Checks") + Str("") + Str("");
    return Sub(groups) + Sub(classes) + Sub(Int(0));
}

std::vector<std::string> MemoLines(const QPlainTextEdit& memo) {
    std::vector<std::string> lines;
    // Empty parts are skipped, so a blank line or a closing line break does not show up as an
    // extra entry.
    for (const QString& line : memo.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

class GuiAdvSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog reads this global, so it must be set before a test creates one. TearDown
        // resets it while the temporary folder still exists, because the fixture's members are
        // destroyed after that.
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        // The path is asked from the configuration, so the dialog finds the class file where it
        // looks for it. The folder has to be made before the file can be written.
        const std::string path = ClientConfig->GetClassIDFile();
        ForceFolders(path.substr(0, path.rfind('/')));
        ASSERT_TRUE(WriteFileBytes(path, ClassFileBytes()));
        // The order matters: the selection tests go by index, with the disabled project at 1
        // between two enabled ones.
        for (const auto& [no, name, enabled] :
            { std::tuple { 3, "Alpha", true }, std::tuple { 5, "Closed", false },
                std::tuple { 8, "Gamma", true } }) {
            auto project = std::make_unique<TSearchPrjData>();
            project->PrjNo = project->MainPrjNo = no;
            project->Name = name;
            project->Enabled = enabled;
            projects_.Add(std::move(project));
        }
        root_.Name = "Alpha";
    }
    void TearDown() override { ClientConfig.reset(); }

    // Returns null when no row has exactly this name; the tests use it for names that the class
    // file contains.
    static QTreeWidgetItem* ClassRow(TfrmAdvSearch& d, const char* name) {
        const auto rows = d.lvClassID->findItems(QString::fromLatin1(name), Qt::MatchExactly);
        return rows.isEmpty() ? nullptr : rows.first();
    }

    TempDir dir_;
    TMyModalParentForm owner_;
    TSearchPrjList projects_;
    TTaskInfo root_;
};

} // namespace

// Kind 8 is the date range and goes with the two pickers, while the other kinds belong to the
// combo box. The controls of the part not in use are disabled.
TEST_F(GuiAdvSearch, ChangedDateKindsAndTheRangeOfWholeDays) {
    struct Case {
        const char* name;
        uint8_t kind;
    };
    const Case cases[] = { { "anytime", 0 }, { "last hour", 1 }, { "past 7 Days", 6 },
        { "past 30 Days", 7 }, { "between", 8 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSearchPrjOption option("alice");
        option.LogOption.ChangedKind = c.kind;
        option.LogOption.ChangedFrom = DateTimeOf(2024, 2, 10, 13);
        option.LogOption.ChangedTo = DateTimeOf(2024, 2, 12, 9);
        auto d = TfrmAdvSearch::CreateForLog(&owner_, option.LogOption);
        EXPECT_EQ(d->cmbLog->isEnabled(), c.kind != 8);
        EXPECT_EQ(d->dtpLogStart->isEnabled(), c.kind == 8);
        TSearchLogOption read("alice");
        d->ReadLogOption(read);
        EXPECT_EQ(read.ChangedKind, c.kind);
        if (c.kind == 8) {
            EXPECT_EQ(read.ChangedFrom, DateTimeOf(2024, 2, 10));
            // The times of day are dropped and the last day counts in full: a range up to 12
            // February at 9:00 reads back as just before midnight of the 13th. The tolerance is
            // one and a half milliseconds, written as a fraction of a day.
            EXPECT_NEAR(read.ChangedTo, DateTimeOf(2024, 2, 13), 1.5 / 86400000.0);
            EXPECT_LT(read.ChangedTo, DateTimeOf(2024, 2, 13));
        } else {
            // The option held a date, but for a kind without a range it is not read back.
            EXPECT_EQ(read.ChangedFrom, 0);
        }
    }
}

TEST_F(GuiAdvSearch, ChangedDateBindingLoadsNowForKindsAndResets) {
    auto d = TfrmAdvSearch::CreateForLog(&owner_, TSearchLogOption("alice"));
    TChangedDateOption& dates = d->LogDates();
    // Fixes today's date and must be set before LoadFrom, which puts that date in both pickers
    // when the kind is not a range.
    dates.Now = [] { return DateTimeOf(2023, 7, 4, 15); };
    TSearchLogOption option("alice");
    option.ChangedKind = 3;
    dates.LoadFrom(option);
    EXPECT_TRUE(d->rdoLog1->isChecked());
    EXPECT_EQ(d->cmbLog->currentIndex(), 3);
    EXPECT_EQ(d->dtpLogStart->date(), QDate(2023, 7, 4));
    EXPECT_EQ(d->dtpLogEnd->date(), QDate(2023, 7, 4));
    d->rdoLog2->click();
    EXPECT_EQ(dates.GetKind(), 8);
    EXPECT_FALSE(d->cmbLog->isEnabled());
    EXPECT_TRUE(d->dtpLogEnd->isEnabled());
    // Goes back to kind 0, any time, which gives the combo box back and disables the pickers
    // again.
    dates.Reset();
    EXPECT_EQ(dates.GetKind(), 0);
    EXPECT_TRUE(d->cmbLog->isEnabled());
    EXPECT_FALSE(d->dtpLogStart->isEnabled());
}

TEST_F(GuiAdvSearch, ContainerCriteriaComeBackFromLoadThenRead) {
    TSearchPrjOption option("alice");
    TSearchTaskOption& in = option.TaskOption;
    in.Keywords = { "plan", "50%" };
    in.People = { "${me}", "bob" };
    in.CoordinatorKeywords = { "carol" };
    in.PlaceKeywords = { "phase" };
    in.UnreadOnly = true;
    in.IncludeDescendants = false;
    in.VirtualCriterion = vcNoVirtual;
    in.GanttDatesOn = true;
    in.GanttFrom = DateTimeOf(2024, 1, 1);
    in.GanttTo = DateTimeOf(2024, 3, 31);
    // Must be on for the class names to survive, because the dialog offers classes with status
    // icons only.
    in.StatusIcons = true;
    in.IconNumbers = { 2, 7 };
    // Written in lower case on purpose: the class file has "Review", so the row is found only if
    // case is ignored.
    in.ClassNames = { "review" };
    in.ChangedKind = 8;
    in.ChangedFrom = DateTimeOf(2024, 4, 1);
    in.ChangedTo = DateTimeOf(2024, 4, 2);

    auto d = TfrmAdvSearch::CreateForSearch(&owner_, projects_, option);
    // Typed in mixed case: read back lower-cased and trimmed.
    d->memTaskName->appendPlainText(QStringLiteral("  Draft  \n\n"));
    // A fresh option, so a value found in it must have come from the controls and not from the
    // input.
    TSearchTaskOption out("alice");
    d->ReadTaskOption(out);
    // The percent sign comes back plain here; in the log criteria it is escaped.
    EXPECT_EQ(out.Keywords, (TStringList { "plan", "50%", "draft" }));
    EXPECT_EQ(out.People, (TStringList { "${me}", "bob" }));
    EXPECT_EQ(out.CoordinatorKeywords, (TStringList { "carol" }));
    EXPECT_EQ(out.PlaceKeywords, (TStringList { "phase" }));
    EXPECT_TRUE(out.UnreadOnly);
    EXPECT_FALSE(out.IncludeDescendants);
    EXPECT_EQ(out.VirtualCriterion, vcNoVirtual);
    EXPECT_TRUE(out.GanttDatesOn);
    EXPECT_EQ(out.GanttFrom, DateTimeOf(2024, 1, 1));
    EXPECT_EQ(out.GanttTo, DateTimeOf(2024, 3, 31));
    EXPECT_TRUE(out.StatusIcons);
    EXPECT_EQ(out.IconNumbers, (std::vector<int32_t> { 2, 7 }));
    // Ticked ignoring case, read back as the class file spells it.
    EXPECT_EQ(out.ClassNames, (TStringList { "Review" }));
    EXPECT_EQ(out.ChangedKind, 8);
    EXPECT_EQ(out.ChangedFrom, DateTimeOf(2024, 4, 1));
}

TEST_F(GuiAdvSearch, ClassesAndIconsFollowTheIconKind) {
    TSearchPrjOption option("alice");
    option.TaskOption.StatusIcons = false;
    option.TaskOption.IconNumbers = { 4 };
    // Given although supportive icons are chosen; the dialog should drop it, and reading back
    // finds no class.
    option.TaskOption.ClassNames = { "Design" };
    auto d = TfrmAdvSearch::CreateForProject(&owner_, root_, option);
    ASSERT_EQ(d->lvClassID->topLevelItemCount(), 2);
    EXPECT_EQ(d->lvClassID->topLevelItem(0)->toolTip(0).toStdString(), "Drawings");
    // Supportive: no classes offered, none ticked.
    EXPECT_FALSE(d->lvClassID->isEnabled());
    EXPECT_FALSE(d->btnToggleClassID->isEnabled());
    // Without a check state Qt draws no box at all, which differs from a box that is not ticked.
    EXPECT_FALSE(ClassRow(*d, "Design")->data(0, Qt::CheckStateRole).isValid());
    TSearchTaskOption out("alice");
    d->ReadTaskOption(out);
    EXPECT_FALSE(out.StatusIcons);
    EXPECT_EQ(out.IconNumbers, (std::vector<int32_t> { 4 }));
    EXPECT_TRUE(out.ClassNames.empty());

    // Switching to status icons opens the class list and turns the icon frame to its status page.
    d->rdoStatusIcon->click();
    EXPECT_TRUE(d->lvClassID->isEnabled());
    EXPECT_EQ(d->frIconsTask->GetIconPage(), TfrTaskIcons::StatusPage);
    // One call ticks both classes, and reading again into the same option replaces the empty list
    // from before.
    d->btnToggleClassIDClick();
    EXPECT_EQ(ClassRow(*d, "Design")->checkState(0), Qt::Checked);
    EXPECT_TRUE(ClassRow(*d, "Review")->font(0).bold());
    d->ReadTaskOption(out);
    EXPECT_EQ(out.ClassNames, (TStringList { "Design", "Review" }));
}

// Log keywords and authors keep a percent sign as \% in the option and show it plain in the box.
// So "50\%" appears as "50%", and a typed " Bob%x " is trimmed, lower-cased and stored as
// "bob\%x".
TEST_F(GuiAdvSearch, LogCriteriaEscapePercentAndShowItAgain) {
    TSearchLogOption in("alice");
    in.Keywords = { "50\\%", "budget" };
    in.People = { "${me}" };
    in.LogNo = 12;
    in.KeyScope = lksTitle;
    in.PriorityIcons = { 1, 3 };
    auto d = TfrmAdvSearch::CreateForLog(&owner_, in);
    EXPECT_EQ(MemoLines(*d->memLogKeyword), (std::vector<std::string> { "50%", "budget" }));
    EXPECT_TRUE(d->chkUseLogNo->isChecked());
    EXPECT_TRUE(d->seLogNo->isEnabled());
    EXPECT_EQ(d->seLogNo->value(), 12);
    d->memLogAuthor->appendPlainText(QStringLiteral(" Bob%x "));
    TSearchLogOption out("alice");
    d->ReadLogOption(out);
    EXPECT_EQ(out.Keywords, (TStringList { "50\\%", "budget" }));
    EXPECT_EQ(out.People, (TStringList { "${me}", "bob\\%x" }));
    EXPECT_EQ(out.LogNo, 12);
    EXPECT_EQ(out.KeyScope, lksTitle);
    EXPECT_EQ(out.PriorityIcons, (std::vector<int32_t> { 1, 3 }));

    // Unticking the box stores 0, meaning no log number, even though the spin box had 12.
    d->chkUseLogNo->click();
    d->ReadLogOption(out);
    EXPECT_EQ(out.LogNo, 0);
    EXPECT_FALSE(d->seLogNo->isEnabled());
}

TEST_F(GuiAdvSearch, MeButtonsAppendTheMeLine) {
    auto d = TfrmAdvSearch::CreateForSearch(&owner_, projects_, TSearchPrjOption("alice"));
    for (auto [button, memo] : { std::pair { d->btnAddMeOwner, d->memTaskOwner },
             std::pair { d->btnAddMeCoordinator, d->memTaskCoordinator },
             std::pair { d->btnAddMeLogAuthor, d->memLogAuthor } }) {
        // The text already there shows that the button adds a line of its own and does not replace
        // or extend "bob".
        memo->setPlainText(QStringLiteral("bob"));
        button->click();
        EXPECT_EQ(MemoLines(*memo), (std::vector<std::string> { "bob", "${me}" }));
    }
}

// The place keywords have a different box in each form: coordination shows them as project names
// and leaves the parent name empty and disabled. A project search lists just its own project,
// selected and locked so that it cannot be changed.
TEST_F(GuiAdvSearch, ModesShowTheirControls) {
    TSearchPrjOption option("alice");
    option.TaskOption.PlaceKeywords = { "north" };
    auto coordinate = TfrmAdvSearch::CreateForCoordinate(&owner_, option);
    EXPECT_EQ(coordinate->pcProject->currentWidget(), coordinate->tabPrjNames);
    EXPECT_EQ(MemoLines(*coordinate->memPrjNames), (std::vector<std::string> { "north" }));
    EXPECT_TRUE(coordinate->memParentName->toPlainText().isEmpty());
    for (QWidget* w : std::initializer_list<QWidget*> { coordinate->rdoSupportIcon,
             coordinate->lblParentTask, coordinate->memParentName, coordinate->chkShowSub }) {
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    }
    TSearchTaskOption read("alice");
    // What is typed in the project names box comes back as place keywords, through the same field
    // that filled it.
    coordinate->memPrjNames->setPlainText(QStringLiteral("South"));
    coordinate->ReadTaskOption(read);
    EXPECT_EQ(read.PlaceKeywords, (TStringList { "south" }));

    auto project = TfrmAdvSearch::CreateForProject(&owner_, root_, option);
    EXPECT_EQ(project->pcProject->currentWidget(), project->tabPrjList);
    EXPECT_TRUE(project->memParentName->isEnabled());
    ASSERT_EQ(project->lvProjects->topLevelItemCount(), 1);
    EXPECT_EQ(project->lvProjects->topLevelItem(0)->text(0).toStdString(), "Alpha");
    EXPECT_EQ(project->lvProjects->topLevelItem(0)->text(1).toStdString(), "Enabled");
    EXPECT_TRUE(project->lvProjects->topLevelItem(0)->isSelected());
    EXPECT_FALSE(project->lvProjects->isEnabled());
    EXPECT_FALSE(project->chkAllPrj->isEnabled());

    auto log = TfrmAdvSearch::CreateForLog(&owner_, option.LogOption);
    // Both must be shown first: a child counts as visible only when its window is, and the heights
    // compared below are those of laid-out windows.
    log->show();
    project->show();
    EXPECT_FALSE(log->pnlTask->isVisible());
    EXPECT_TRUE(log->pnlTaskLog->isVisible());
    // The log form leaves out the container part, so it is shorter by exactly that panel's height.
    EXPECT_EQ(log->height(), project->height() - project->pnlTask->height());
    EXPECT_EQ(project->windowTitle().toStdString(), "Advanced Search");
}

TEST_F(GuiAdvSearch, DisabledProjectsNeverStaySelected) {
    // Project 1 is disabled, so the dialog must ignore the selection stored for it and keep the
    // one of project 2.
    projects_.GetItem(1)->Selected = true;
    projects_.GetItem(2)->Selected = true;
    auto d = TfrmAdvSearch::CreateForSearch(&owner_, projects_, TSearchPrjOption("alice"));
    ASSERT_EQ(d->lvProjects->topLevelItemCount(), 3);
    // Gives one character for a row, x when selected, so "..x" means that just the third project
    // is.
    const auto selected = [&] {
        std::string s;
        for (int i = 0; i < 3; ++i) {
            s += d->ProjectRowSelected(i) ? 'x' : '.';
        }
        return s;
    };
    EXPECT_EQ(selected(), "..x");
    // Selecting the disabled row from code has no lasting effect either.
    d->lvProjects->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(selected(), "..x");
    // The box selects the enabled projects and passes over the disabled one; a second click clears
    // them.
    d->chkAllPrj->click();
    EXPECT_EQ(selected(), "x.x");
    // Writes the rows back to the project list, which also removes the selection that the disabled
    // project came with.
    d->StoreProjectSelection();
    EXPECT_TRUE(projects_.GetItem(0)->Selected);
    EXPECT_FALSE(projects_.GetItem(1)->Selected);
    d->chkAllPrj->click();
    EXPECT_EQ(selected(), "...");
}

// A search needs a selected project and at least one criterion. Text of blanks and line breaks is
// not a criterion, while a single changed choice, such as virtual containers only or a ticked log
// number, is enough.
TEST_F(GuiAdvSearch, OkRefusesWithoutProjectsOrCriteriaAndStaysOpen) {
    struct Case {
        const char* name;
        bool selectProject;
        std::function<void(TfrmAdvSearch&)> input;
        // The text of the expected message box. With a null pointer the row expects no box and a
        // result of mrOk.
        const char* box; // none: closes with OK
    };
    const auto none = [](TfrmAdvSearch&) { };
    const Case cases[] = {
        { "no project", false, [](TfrmAdvSearch& d) { d.memTaskName->setPlainText("x"); },
            "Please select project(s) to search" },
        { "no criteria", true, none, "Please input search keywords" },
        { "blank lines only", true,
            [](TfrmAdvSearch& d) { d.memTaskName->setPlainText("  \n "); },
            "Please input search keywords" },
        { "a name", true, [](TfrmAdvSearch& d) { d.memTaskName->setPlainText("x"); }, nullptr },
        { "virtual only", true, [](TfrmAdvSearch& d) { d.rdoVirtualOnly->setChecked(true); },
            nullptr },
        { "changed between", true, [](TfrmAdvSearch& d) { d.rdoTask2->click(); }, nullptr },
        { "a log number", true, [](TfrmAdvSearch& d) { d.chkUseLogNo->setChecked(true); },
            nullptr },
        { "a log kind", true, [](TfrmAdvSearch& d) { d.cmbLog->setCurrentIndex(2); }, nullptr },
        { "gantt dates", true,
            [](TfrmAdvSearch& d) { d.frTaskGantDate->chkTaskGantDate->setChecked(true); },
            nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each row, so that a criterion from one case cannot satisfy the next.
        auto d = TfrmAdvSearch::CreateForSearch(&owner_, projects_, TSearchPrjOption("alice"));
        if (c.selectProject) {
            d->lvProjects->topLevelItem(0)->setSelected(true);
        }
        c.input(*d);
        nettest::BoxAnswerer boxes;
        d->btnOK->click();
        if (c.box) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, c.box);
            EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
            EXPECT_EQ(d->ModalResult(), mrNone);
        } else {
            EXPECT_TRUE(boxes.Boxes().empty());
            EXPECT_EQ(d->ModalResult(), mrOk);
        }
    }
    // The other forms differ: coordination closes with a place keyword and no project chosen, and
    // the log form closes with no criterion at all.
    TSearchPrjOption option("alice");
    option.TaskOption.PlaceKeywords = { "north" };
    auto coordinate = TfrmAdvSearch::CreateForCoordinate(&owner_, option);
    coordinate->btnOK->click();
    EXPECT_EQ(coordinate->ModalResult(), mrOk);
    auto log = TfrmAdvSearch::CreateForLog(&owner_, option.LogOption);
    log->btnOK->click();
    EXPECT_EQ(log->ModalResult(), mrOk);
}

// The option sets values that differ from a cleared dialog in both the container and the log part,
// so a control that Clear missed would show up when the option is read back.
TEST_F(GuiAdvSearch, ClearEmptiesBothPartsAndCancelLeavesTheOption) {
    TSearchPrjOption option("alice");
    option.TaskOption.Keywords = { "plan" };
    option.TaskOption.IncludeDescendants = false;
    option.TaskOption.VirtualCriterion = vcOnlyVirtual;
    option.TaskOption.ClassNames = { "design" };
    option.TaskOption.IconNumbers = { 2 };
    option.LogOption.Keywords = { "memo" };
    option.LogOption.LogNo = 4;
    option.LogOption.KeyScope = lksBody;
    option.LogOption.ChangedKind = 5;
    projects_.GetItem(0)->Selected = true;
    auto d = TfrmAdvSearch::CreateForSearch(&owner_, projects_, option);
    d->btnClear->click();
    EXPECT_FALSE(d->ProjectRowSelected(0));
    TSearchPrjOption read("alice");
    d->ReadOption(read);
    // Evaluate runs on the option just read, before IsActive is asked whether a criterion is left.
    read.Evaluate();
    EXPECT_FALSE(read.IsActive());
    EXPECT_TRUE(read.TaskOption.IncludeDescendants);
    EXPECT_EQ(read.LogOption.KeyScope, lksTitleBody);
    // The spin box returns to 1, while the number itself is switched off and reads as none.
    EXPECT_EQ(d->seLogNo->value(), 1);

    // Queued beforehand because ShowPseudoModal does not return until the dialog closes; the click
    // comes from the event loop running inside it.
    QTimer::singleShot(0, d.get(), [&] { d->btnCancel->click(); });
    EXPECT_EQ(d->ShowPseudoModal(), mrCancel);
    // Clear emptied the controls, yet the option passed in still has its keyword and log number,
    // since nothing was read back into it.
    EXPECT_EQ(option.TaskOption.Keywords, (TStringList { "plan" }));
    EXPECT_EQ(option.LogOption.LogNo, 4);
}
