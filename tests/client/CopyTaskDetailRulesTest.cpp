/*
 * Checks how container nodes turn into copied lines and how those lines turn into RTF. The fixture
 * builds a parent and a child container and wraps them as nodes at chosen levels. Each node then
 * goes through CopyNodeLine together with the top level of the whole set, which makes indentation
 * relative. A line keeps its indentation, text and link apart, and the RTF test starts from such
 * lines written by hand.
 */
#include "client/tasks/srcCopyTaskDetailRules.h"
#include "foundation/srcPrjData.h"
#include "foundation/srcPrjDataTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The two containers of the dialog's example, in project 2 of main project 1.
struct Example {
    // Declared before the tasks because both are constructed with its address.
    TPrjSvc project;
    TTaskInfo parent { &project };
    TTaskInfo child { &project };

    Example() {
        project.MainPrjNo = 1;
        project.PrjNo = 2;
        // The tuples hold pointers, so the loop fills the members themselves although it copies
        // each tuple.
        for (auto [task, name, no] : { std::tuple { &parent, "ContainerParent", 10 },
                 std::tuple { &child, "ContainerChild", 25 } }) {
            task->Name = name;
            task->No = no;
            task->OwnerID = "OwnerID";
            task->CoordinatorID = "CoordinatorID";
            task->StatusIconMode = true;
            task->ClassID = "TYPE";
            task->LogCount = 4;
        }
    }
    // The path is chosen by comparing addresses, so pass the fixture's own tasks: a copy of the
    // parent would get the child's path.
    TCopyLineNode node(const TTaskInfo& task, int level) const {
        return { level, &task, true,
            &task == &parent ? "ContainerParent" : "ContainerParent\\ContainerChild", {} };
    }
    std::vector<TCopyLine> lines(
        const TCopyNameOptions& options, std::vector<TCopyLineNode> nodes) const {
        std::vector<TCopyLine> out;
        for (const TCopyLineNode& n : nodes) {
            // The top level comes from all nodes, not from this one: at levels 2 and 4 the top is
            // 2, and the child is indented by two steps, four spaces.
            out.push_back(CopyNodeLine(options, n, TopLevelOf(nodes)));
        }
        return out;
    }
};

// Links are turned off before the change runs, so a case gets them only by asking.
TCopyNameOptions With(void (*change)(TCopyNameOptions&)) {
    TCopyNameOptions o;
    o.Hyperlink = false;
    change(o);
    return o;
}

TEST(CopyNodeLine, ItemsJoinedBySeparatorIndentedByLevel) {
    const Example e;
    const auto both = [&e](int parentLevel, int childLevel) {
        return std::vector<TCopyLineNode> { e.node(e.parent, parentLevel),
            e.node(e.child, childLevel) };
    };
    const struct {
        const char* name;
        TCopyNameOptions options;
        std::vector<TCopyLineNode> nodes;
        std::vector<std::string> lines; // indentation and text
    } cases[] = {
        { "defaults: the name, indented", With([](auto&) {}), both(0, 1),
            { "ContainerParent", "  ContainerChild" } },
        { "number and name by a hyphen", With([](auto& o) {
             // The number shown is 1.10, from MainPrjNo 1 and the container's No 10; PrjNo 2 does
             // not appear in it.
             o.Number = true;
             o.Separator = "-";
         }),
            both(0, 1), { "1.10-ContainerParent", "  1.25-ContainerChild" } },
        { "empty separator joins the items", With([](auto& o) {
             o.Number = true;
             o.Separator = "";
         }),
            both(0, 1), { "1.10ContainerParent", "  1.25ContainerChild" } },
        { "deeper nodes only: the shallowest is not indented", With([](auto&) {}), both(2, 4),
            { "ContainerParent", "    ContainerChild" } },
        { "no indentation", With([](auto& o) { o.Indentation = false; }), both(0, 1),
            { "ContainerParent", "ContainerChild" } },
        { "every item in order", With([](auto& o) {
             // The order of these assignments has no effect on the output, which follows a fixed
             // order of items. Name is on by default and lands between number and log count.
             o.Address = o.Hierarchy = o.Type = o.Number = o.LogCount = o.Owner = o.Coordinator
                 = true;
             o.Separator = "|";
         }),
            both(0, 0),
            { "wqn:\\1.10|ContainerParent|TYPE|1.10|ContainerParent|(4)|OwnerID|CoordinatorID",
                "wqn:\\1.25|ContainerParent\\ContainerChild|TYPE|1.25|ContainerChild|(4)|OwnerID|"
                "CoordinatorID" } },
        { "nothing ticked", With([](auto& o) { o.Name = false; }), both(0, 1), { "", "  " } },
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const TCopyLine& l : e.lines(c.options, c.nodes)) {
            got.push_back(l.Indent + l.Text);
            // Holds even where Address is ticked: that puts the address in the text and does not
            // make a link.
            EXPECT_TRUE(l.Link.empty()) << c.name;
        }
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(CopyNodeLine, SupportiveIconsKeepTheirPlaceAndCoordinationCopiesHaveNoHierarchy) {
    Example e;
    // With this off the type's text is left out but its separator stays, hence the two hyphens in
    // a row.
    e.parent.StatusIconMode = false;
    TCopyNameOptions o = With([](auto& o) {
        o.Type = o.Hierarchy = true;
        o.Separator = "-";
    });
    EXPECT_EQ(CopyNodeLine(o, e.node(e.parent, 0), 0).Text, "ContainerParent--ContainerParent");
    TCopyLineNode copy = e.node(e.child, 0);
    // Here the hierarchy goes together with its separator, so just one hyphen is left.
    copy.TreeContainer = false;
    EXPECT_EQ(CopyNodeLine(o, copy, 0).Text, "TYPE-ContainerChild");
}

TEST(CopyNodeLine, LinksGoToTheContainersAddressAndMembersShowTheirCaption) {
    const Example e;
    // Plain defaults instead of With, which leaves the hyperlink on.
    TCopyNameOptions o;
    const TCopyLine linked = CopyNodeLine(o, e.node(e.child, 1), 0);
    EXPECT_EQ(linked, (TCopyLine { "  ", "ContainerChild", "wqn:\\1.25" }));

    // A member node has no task, so its caption stands in for the items: number and owner add
    // nothing, and there is no link.
    TCopyLineNode member;
    member.Level = 2;
    member.Caption = "bob (Bob Brown)";
    o.Number = o.Owner = true;
    EXPECT_EQ(CopyNodeLine(o, member, 1), (TCopyLine { "  ", "bob (Bob Brown)", "" }));
}

TEST(CopyLinesRtf, LinkedLinesAreHyperlinkFieldsAndTextIsEscaped) {
    const std::string rtf
        = CopyLinesRtf({ { "", "A{b}\\c", "" }, { "  ", "Caf\xe9", "wqn:\\1.25" } });
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
    EXPECT_NE(rtf.find("Normal text;"), std::string::npos);
    EXPECT_NE(rtf.find("Jump;"), std::string::npos);
    EXPECT_NE(rtf.find("\\red244\\green88\\blue0;"), std::string::npos);
    EXPECT_NE(rtf.find("\\cf1 A\\{b\\}\\\\c\\par"), std::string::npos) << rtf;
    // The single backslash of the address becomes four, doubled once for the field instruction and
    // again for RTF. The indentation stays outside the field, so it is not underlined.
    EXPECT_NE(rtf.find("\\cf1   {\\field{\\*\\fldinst HYPERLINK \"wqn:\\\\\\\\1.25\"}"
                       "{\\fldrslt{\\cs1\\f0\\fs22\\ul\\cf2 Caf\\'e9}}}\\par"),
        std::string::npos)
        << rtf;
    // Equal first and last positions mean a single occurrence, as the check above has already
    // found one.
    EXPECT_EQ(rtf.find("HYPERLINK"), rtf.rfind("HYPERLINK")) << "only the linked line";
    EXPECT_EQ(rtf.back(), '}');
}

} // namespace
