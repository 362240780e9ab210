/*
 * Checks the address history behind the Back and Forward buttons. Visit makes an address current
 * and pushes the former one onto the back part; GoBack and GoForward move one entry between the
 * parts and return the address to open. The tests compare the menus' captions with number ranges,
 * and also cover visits that add nothing, the limit on the entries kept and what a menu item
 * carries.
 */
#include "client/session/srcAddrStack.h"

#include "platform/ui/ImageList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// The default image 3 is one of the five icons that the fixture loads, numbered 0 to 4.
TAddrInfo AddrEntry(const std::string& name, int image = 3) {
    return TAddrInfo { QString::fromStdString(name), QStringLiteral("wqn:\\1.") + name.c_str(),
        image };
}

std::vector<std::string> Captions(const QMenu* menu) {
    std::vector<std::string> captions;
    for (const QAction* item : menu->actions()) {
        // Read from the entry and not from the item's text, because the text has its ampersands
        // doubled.
        captions.push_back(TAddrStack::ItemEntry(item).Caption.toStdString());
    }
    return captions;
}

// The numbers from `from` to `to` as names, counting up or down.
std::vector<std::string> Range(int from, int to) {
    std::vector<std::string> names;
    // The direction comes from the two bounds: 11 to 1 counts down, as the back menu lists its
    // newest entry first. Equal bounds give one name.
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) {
        names.push_back(std::to_string(i));
    }
    return names;
}

class GuiAddrStack : public ::testing::Test {
protected:
    GuiAddrStack()
        : images(16, 16)
        , stack(&owner, &images) {
        for (int i = 0; i < 5; ++i) {
            QPixmap pm(16, 16);
            pm.fill(QColor::fromHsv(i * 60, 255, 255));
            images.Add(pm);
        }
    }
    void VisitAll(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            stack.Visit(AddrEntry(name));
        }
    }
    std::string Current() const { return stack.Current().Caption.toStdString(); }

    // The stack is given pointers to the owner and the images, so both are declared before it and
    // destroyed after it.
    QWidget owner;
    plat::ImageList images;
    TAddrStack stack;
};

TEST_F(GuiAddrStack, BackAndForwardOverTwelveAddresses) {
    VisitAll(Range(1, 12));
    EXPECT_EQ("12", Current());
    EXPECT_EQ(Range(11, 1), Captions(stack.BackMenu()));
    EXPECT_FALSE(stack.CanGoForward());

    EXPECT_EQ(QStringLiteral("wqn:\\1.11"), stack.GoBack());
    stack.GoBack();
    stack.GoBack();
    EXPECT_EQ("9", Current());
    EXPECT_EQ(Range(8, 1), Captions(stack.BackMenu()));
    EXPECT_EQ(Range(10, 12), Captions(stack.ForwardMenu()));

    EXPECT_EQ(QStringLiteral("wqn:\\1.10"), stack.GoForward());
    EXPECT_EQ(Range(9, 1), Captions(stack.BackMenu()));
    EXPECT_EQ(Range(11, 12), Captions(stack.ForwardMenu()));

    // A new address after going back drops the forward part.
    stack.Visit(AddrEntry("new"));
    EXPECT_EQ("new", Current());
    EXPECT_EQ(Range(10, 1), Captions(stack.BackMenu()));
    EXPECT_FALSE(stack.CanGoForward());
}

// Visiting the current address again adds nothing, and neither does an entry without a caption or
// without an address.
TEST_F(GuiAddrStack, VisitsThatAddNoEntry) {
    VisitAll({ "A", "A" });
    EXPECT_FALSE(stack.CanGoBack());

    stack.Visit(TAddrInfo { QString(), QStringLiteral("wqn:\\1.9"), 0 });
    stack.Visit(TAddrInfo { QStringLiteral("B"), QString(), 0 });
    EXPECT_EQ("A", Current());
    EXPECT_FALSE(stack.CanGoBack());

    // While the main window navigates, the showing window only replaces the entry.
    stack.BeginNavigation();
    stack.Visit(AddrEntry("B"));
    stack.EndNavigation();
    EXPECT_EQ("B", Current());
    EXPECT_FALSE(stack.CanGoBack());

    // Nothing to go to: nothing moves.
    EXPECT_TRUE(stack.GoBack().isEmpty());
    EXPECT_EQ("B", Current());
    EXPECT_FALSE(stack.CanGoForward());
}

// After 22 visits the back menu holds 21 down to 2, which is twenty entries, and 1 has fallen out.
// Of the 25 steps back 20 have an effect; the rest find nothing and leave 2 current.
TEST_F(GuiAddrStack, MenusKeepTheTwentyMostRecent) {
    VisitAll(Range(1, 22));
    EXPECT_EQ(Range(21, 2), Captions(stack.BackMenu()));
    for (int i = 0; i < 25; ++i) {
        stack.GoBack();
    }
    EXPECT_EQ("2", Current());
    EXPECT_EQ(Range(3, 22), Captions(stack.ForwardMenu()));
}

TEST_F(GuiAddrStack, MenuItemsShowTheEntryAndReportTheirClick) {
    QAction* clicked = nullptr;
    stack.OnBackClick = [&](QAction* item) { clicked = item; };
    stack.Visit(TAddrInfo { QStringLiteral("R&D"), QStringLiteral("wqn:\\1.P2"), 2 });
    stack.Visit(AddrEntry("next"));
    QAction* item = stack.BackMenu()->actions().value(0);
    ASSERT_NE(nullptr, item);
    // A single ampersand in a Qt menu text marks a shortcut letter, so it is doubled to be shown.
    EXPECT_EQ(QStringLiteral("R&&D"), item->text());
    EXPECT_EQ(QStringLiteral("wqn:\\1.P2"), item->toolTip());
    EXPECT_FALSE(item->icon().isNull());
    EXPECT_EQ(2, TAddrStack::ItemEntry(item).ImageIndex);

    item->trigger();
    // Lets queued events run first, so a click reported through the event loop is seen as well.
    QApplication::processEvents();
    EXPECT_EQ(item, clicked);

    // Clearing drops the current entry too, not just the two menus.
    stack.Clear();
    EXPECT_FALSE(stack.CanGoBack());
    EXPECT_TRUE(stack.Current().Address.isEmpty());
}

} // namespace
