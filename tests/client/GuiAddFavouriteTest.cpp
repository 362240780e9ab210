/*
 * Checks how a favourite link is made, edited and described. A link reaches the dialog through
 * SetLink for editing, or through Link() followed by SetNewLink for adding, and ControlsToLink
 * writes the controls back to it. Three free functions are tested without a dialog: one tidies
 * filter lines, one fills a link from a dropped tree entry and one builds the hint text. Tests
 * that press OK with an empty name use BoxAnswerer to catch the message box and read its text.
 */
#include "client/favourites/srcAddFavourite.h"
#include "client/favourites/srcFavouriteProc.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The filters are already in stored form, signed and in lower case, so the dialog should show them
// unchanged, one to a line.
TFavouriteLink ContainerLink(bool notice, bool noticeSub) {
    TFavouriteLink link;
    link.LinkNo = 20;
    link.GroupNo = 4;
    link.MainPrjNo = 1;
    link.PrjNo = 1;
    link.TaskNo = 3;
    link.Kind = fkContainer;
    link.Name = "Sketch";
    link.Hierarchy = "Apollo\\Sketch\\";
    link.NoPath = "0|3|";
    link.NoticeChanges = notice;
    link.NoticeSubChanges = noticeSub;
    link.Filters = { "+bob", "-carol" };
    return link;
}

} // namespace

// A line is trimmed and lower-cased, gets a plus when it has no sign, and is dropped when blank.
// Only the outer spaces go: " -  Eve " becomes "-  eve", with the two spaces after the sign kept.
TEST(AddFavourite, FilterLinesAreStoredNormalised) {
    struct Case {
        QStringList lines;
        TStringList stored;
    };
    for (const Case& c : {
             Case { { QStringLiteral("  Bob  ") }, { "+bob" } },
             Case { { QStringLiteral("-Carol"), QStringLiteral("+Dave") }, { "-carol", "+dave" } },
             Case { { QString(), QStringLiteral("   "), QStringLiteral("x") }, { "+x" } },
             Case { { QStringLiteral(" -  Eve ") }, { "-  eve" } },
             Case { {}, {} },
         }) {
        SCOPED_TRACE(c.lines.join(QLatin1Char('/')).toStdString());
        EXPECT_EQ(NormaliseFavouriteFilters(c.lines), c.stored);
    }
}

TEST(AddFavourite, TheChangesBoxRulesTheRest) {
    TMyModalParentForm parent;
    TfrmAddFavourite dialog(&parent);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("My Favourites"));
    dialog.SetLink(ContainerLink(true, true));
    EXPECT_FALSE(dialog.IsAddMode());
    // The address shown is the one the link computes itself, so a second link with the same values
    // serves as the expected one.
    EXPECT_EQ(
        dialog.etLinkAddr->text(), QString::fromStdString(ContainerLink(true, true).GetAddress()));
    EXPECT_EQ(dialog.memFilter->toPlainText(), QStringLiteral("+bob\n-carol"));
    EXPECT_TRUE(dialog.chkChanges->isEnabled());
    EXPECT_TRUE(dialog.chkSubChanges->isEnabled());
    EXPECT_TRUE(dialog.memFilter->isEnabled());
    EXPECT_TRUE(dialog.btnMe->isEnabled());
    // The button adds the literal line +${me}, not a user's name.
    dialog.btnMe->click();
    EXPECT_EQ(dialog.memFilter->toPlainText(), QStringLiteral("+bob\n-carol\n+${me}"));

    dialog.chkChanges->click();
    EXPECT_FALSE(dialog.chkSubChanges->isEnabled());
    EXPECT_FALSE(dialog.memFilter->isEnabled());
    EXPECT_FALSE(dialog.btnMe->isEnabled());
    EXPECT_TRUE(dialog.chkSubChanges->isChecked()) << "the box keeps its tick";
    dialog.ControlsToLink();
    EXPECT_FALSE(dialog.Link().NoticeChanges);
    // The tick and the stored value part here: the sub-changes box still shows its tick, but what
    // is stored takes the disabled changes box into account. The filters are stored although their
    // box is disabled.
    EXPECT_FALSE(dialog.Link().NoticeSubChanges) << "stored off all the same";
    EXPECT_EQ(dialog.Link().Filters, (TStringList { "+bob", "-carol", "+${me}" }));

    // A repository link has no change notices, so the changes box itself is disabled along with
    // everything that depends on it.
    TFavouriteLink directory;
    directory.Kind = fkRepository;
    directory.Name = "Scans";
    directory.Hierarchy = "Scans\\";
    dialog.SetLink(directory);
    EXPECT_FALSE(dialog.chkChanges->isEnabled());
    EXPECT_FALSE(dialog.memFilter->isEnabled());
    EXPECT_FALSE(dialog.btnMe->isEnabled());
}

TEST(AddFavourite, AnEmptyNameIsRefusedAndTheDialogStays) {
    // Created ahead of the click so that it is in place when the message box comes up.
    nettest::BoxAnswerer boxes;
    TMyModalParentForm parent;
    TfrmAddFavourite dialog(&parent);
    // In add mode the link is put in place first, and SetNewLink then loads the controls from it.
    // Calling them the other way round would show the previous link.
    dialog.Link() = ContainerLink(false, false);
    dialog.SetNewLink();
    EXPECT_TRUE(dialog.IsAddMode());
    dialog.etName->clear();
    dialog.btnOK->click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Please Insert Name");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    // A result of mrNone is what keeps the dialog open after the refusal.
    EXPECT_EQ(dialog.ModalResult(), mrNone);
}

// Enter, of the main keys or the keypad, where the person types presses OK, whose refusal
// of the empty name shows; in the filter box it breaks the line, and on Cancel it cancels.
TEST(AddFavourite, EnterPressesOKButInTheFilterBox) {
    struct Case {
        const char* focus;
        int boxes;
        int result;
    };
    // Qt reports the two keys with different codes, and the keypad one with its own modifier, so a
    // handler that knows just one of them would fail half of the cases.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> enters[] = {
        { Qt::Key_Return, Qt::NoModifier },
        { Qt::Key_Enter, Qt::KeypadModifier },
    };
    for (const auto& [key, modifiers] : enters) {
        for (const Case& c : {
                 Case { "etName", 1, mrNone },
                 Case { "chkChanges", 1, mrNone },
                 Case { "memFilter", 0, mrNone },
                 Case { "btnCancel", 0, mrCancel },
             }) {
            SCOPED_TRACE(testing::Message() << c.focus << ", " << testsupport::KeyName(key));
            nettest::BoxAnswerer boxes;
            TMyModalParentForm parent;
            TfrmAddFavourite dialog(&parent);
            dialog.Link() = ContainerLink(true, true);
            dialog.SetNewLink();
            // The empty name makes a press of OK visible: it shows as one message box and a result
            // of mrNone. Without it, OK would close the dialog.
            dialog.etName->clear();
            auto* focus = dialog.findChild<QWidget*>(QString::fromLatin1(c.focus));
            ASSERT_NE(focus, nullptr);
            const QString filters = dialog.memFilter->toPlainText();
            focus->setFocus();
            QTest::keyClick(focus, key, modifiers);
            EXPECT_EQ(boxes.Boxes().size(), size_t(c.boxes));
            EXPECT_EQ(dialog.ModalResult(), c.result);
            // The text must change when the filter box had the focus and stay the same otherwise,
            // so both directions are checked at once.
            EXPECT_EQ(dialog.memFilter->toPlainText() != filters, focus == dialog.memFilter);
        }
    }
}

// For a directory the root address is cut from the front, %20 becomes a space and a closing
// backslash is added, which leaves "Docs\My Scans\". A container's hierarchy and number path get
// their closing separator in the same way.
TEST(AddFavourite, ADropMakesTheLinkOfItsSource) {
    TFavouriteDropSource container { TFavouriteDropSource::ContainerTree, 1, 2, 5, "Sketch",
        "Apollo\\Design\\Sketch", "0|4|5", {}, {}, {} };
    TFavouriteDropSource directory { TFavouriteDropSource::DirectoryTree, 1, 2, 0, {}, {}, {},
        "Scans", "wqr:\\1.P2\\Apollo\\Docs\\My%20Scans", "wqr:\\1.P2\\Apollo\\" };
    struct Case {
        const char* what;
        TFavouriteDropSource source;
        uint8_t kind;
        std::string name;
        std::string hierarchy;
        std::string noPath;
    };
    TFavouriteDropSource nothing = container;
    nothing.TaskNo = 0;
    TFavouriteDropSource noDirectory = directory;
    noDirectory.DirAddress.clear();
    TFavouriteDropSource rootEnded = directory;
    // An address that already ends in a backslash must not get a second one.
    rootEnded.DirAddress += "\\";
    for (const Case& c : {
             Case { "container", container, fkContainer, "Sketch", "Apollo\\Design\\Sketch\\",
                 "0|4|5|" },
             Case { "directory", directory, fkRepository, "Scans", "Docs\\My Scans\\", "" },
             Case { "directory ending in \\", rootEnded, fkRepository, "Scans", "Docs\\My Scans\\",
                 "" },
             Case { "no container", nothing, fkNone, "", "", "" },
             Case { "no directory", noDirectory, fkNone, "", "", "" },
         }) {
        SCOPED_TRACE(c.what);
        TFavouriteLink link;
        // The group is the drop target's choice and not part of the source, so filling the link
        // has to leave it alone.
        link.GroupNo = 9;
        FillDropLink(c.source, link);
        EXPECT_EQ(link.Kind, c.kind);
        EXPECT_EQ(link.Name, c.name);
        EXPECT_EQ(link.Hierarchy, c.hierarchy);
        EXPECT_EQ(link.NoPath, c.noPath);
        EXPECT_EQ(link.GroupNo, 9);
        EXPECT_EQ(link.TaskNo, c.kind == fkContainer ? 5 : 0);
        // A source without a container number or directory address leaves the link with no kind
        // and project number 0.
        EXPECT_EQ(link.PrjNo, c.kind == fkNone ? 0 : 2);
    }
}

TEST(AddFavourite, TheLinkHintListsItsFilters) {
    TFavouriteLink link = ContainerLink(true, true);
    // The second filter is indented by nine spaces, the length of "Filter : ", so the filters line
    // up.
    EXPECT_EQ(LinkHintText(link),
        "Name : Sketch\r\nAddress : " + link.GetAddress()
            + "\r\nHierarchy : Apollo\\Sketch\\\r\nFilter : +bob\r\n         -carol\r\n\r\n(Double "
              "Click to Open)");
    // Without filters the whole Filter line goes, not just its value.
    link.Filters.clear();
    EXPECT_EQ(LinkHintText(link),
        "Name : Sketch\r\nAddress : " + link.GetAddress()
            + "\r\nHierarchy : Apollo\\Sketch\\\r\n\r\n(Double Click to Open)");
}
