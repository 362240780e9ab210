/*
 * Checks searching in the container tree from marking to reading the reply. The first two tests
 * set criteria on a search option, evaluate it, mark the full tree and then prune it; marking has
 * to come first, as the marks decide what stays. One compares the surviving names and marks, the
 * other counts matches in a displayed copy. The third feeds handmade record bytes to the reply
 * reader.
 */
#include "client/tasks/srcSearchCtrl.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "foundation/TaskRights.h"
#include "foundation/srcPrjDataTask.h"
#include "tests/client/ConfigRecordBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace recbytes;

namespace {

// Two projects:
//   works(1): office(2) > plan(3) > roof(4), office > desk(5); garden(6)
//   depot(1): shelf(2)
class SearchTree {
public:
    SearchTree() {
        // Container numbers repeat across projects: office and shelf are both 2. A log pair
        // therefore carries the project number too, so { 20, 2 } keeps shelf and not office.
        works_.PrjNo = works_.MainPrjNo = 10;
        depot_.PrjNo = depot_.MainPrjNo = 20;
        TTaskFullNode* w = add(nullptr, works_, 1, "works");
        TTaskFullNode* office = add(w, works_, 2, "office");
        TTaskFullNode* plan = add(office, works_, 3, "plan");
        add(plan, works_, 4, "roof");
        add(office, works_, 5, "desk");
        add(w, works_, 6, "garden");
        add(add(nullptr, depot_, 1, "depot"), depot_, 2, "shelf");
    }

    // Joins the surviving names, parent before child, with * for a match and + for a node inside a
    // matching subtree. A node kept only as path gets no sign.
    std::string Kept() {
        std::string names;
        proc.FullTree().ForEach([&](TTaskFullNode* n) {
            names += (names.empty() ? "" : " ") + n->Record()->Name
                + (n->StateIndex == tnsMatch ? "*" : n->StateIndex == tnsInsideMatch ? "+" : "");
            return true;
        });
        return names;
    }

    TTaskTreeProc proc;

private:
    // A null parent makes a root. The tree takes over the record, and only desk is left without
    // rights, which the log pair case relies on.
    TTaskFullNode* add(TTaskFullNode* parent, TPrjSvc& svc, int32_t no, const char* name) {
        auto record = std::make_unique<TTaskInfo>(&svc);
        record->No = no;
        record->Name = name;
        record->Rights = std::string(name) == "desk" ? std::string(NoRights) : std::string(AllRights);
        return proc.AddFullNode(parent, std::move(record), false);
    }

    TPrjSvc works_;
    TPrjSvc depot_;
};

} // namespace

TEST(SearchView, MarkingAndPruningKeepMatchesWithTheirPaths) {
    struct Case {
        const char* name;
        TStringList keywords;
        bool sub;
        std::vector<std::pair<int32_t, int32_t>> logPairs; // log criteria when not empty
        const char* kept;
    };
    // For keyword o, the names works, office, roof and depot match themselves, while plan, desk,
    // garden and shelf get + through an ancestor. With log pairs alone, { 10, 5 } drops out
    // because desk may not be read, and { 99, 1 } fits no project. In the last case shelf is
    // listed but lacks the keyword.
    const Case cases[] = {
        { "sub off keeps the path only", { "plan" }, false, {}, "works office plan*" },
        { "sub on keeps the subtree marked 2", { "plan" }, true, {}, "works office plan* roof+" },
        { "a match inside a matching subtree stays a match", { "o" }, true, {},
            "works* office* plan+ roof* desk+ garden+ depot* shelf+" },
        { "no match drops every project", { "nothing" }, false, {}, "" },
        { "a project without a match goes, root included", { "shelf" }, false, {},
            "depot shelf*" },
        // Log criteria only: exactly the listed containers the user may read.
        { "log pairs decide alone", {}, false, { { 10, 4 }, { 10, 5 }, { 20, 2 }, { 99, 1 } },
            "works office plan roof* depot shelf*" },
        { "container criteria still apply with log pairs", { "roof" }, false,
            { { 10, 4 }, { 20, 2 } }, "works office plan roof*" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pruning removes nodes, so each case needs a tree of its own.
        SearchTree tree;
        TSearchPrjOption option("alice");
        option.TaskOption.Keywords = c.keywords;
        option.TaskOption.IncludeDescendants = c.sub;
        if (!c.logPairs.empty()) {
            option.LogOption.Keywords = { "memo" };
        }
        option.Evaluate();
        for (auto [prj, task] : c.logPairs) {
            option.Results().Add(prj, task);
        }
        option.MarkTree(tree.proc.FullTree());
        PruneFullTree(tree.proc.FullTree());
        EXPECT_EQ(tree.Kept(), c.kept);
    }
}

TEST(SearchView, CountMatchesMarksTheDisplayedMatchesAndFindsTheFirst) {
    SearchTree tree;
    TSearchPrjOption option("alice");
    // One of the keywords is enough: office contains o but not shelf.
    option.TaskOption.Keywords = { "o", "shelf" };
    option.TaskOption.IncludeDescendants = false;
    option.Evaluate();
    option.MarkTree(tree.proc.FullTree());
    PruneFullTree(tree.proc.FullTree());

    TTaskTreeModel displayed(2);
    std::map<std::string, TTaskViewNode*> nodes;
    std::function<void(TTaskFullNode*, TTaskViewNode*)> copy
        = [&](TTaskFullNode* from, TTaskViewNode* to) {
              for (TTaskFullNode* c = from->FirstChild(); c; c = c->NextSibling()) {
                  // The copies start plain, so a match mark seen later was set by CountMatches.
                  TTaskViewNode* n = displayed.AddNode(to, c->Record(), tnsPlain, false);
                  nodes[c->Record()->Name] = n;
                  copy(c, n);
              }
          };
    // Only the first project is shown, from below its root.
    TTaskFullNode* works = tree.proc.FullTree().FirstRoot();
    copy(works, nullptr);
    TTaskViewNode* first = nullptr;
    displayed.BeginUpdate();
    // Office and roof make 2. Works matches as well but is not displayed, and plan is only the
    // path to roof.
    EXPECT_EQ(CountMatches(displayed.EditTree(), first), 2);
    displayed.EndUpdate();
    EXPECT_EQ(first, nodes.at("office"));
    EXPECT_EQ(nodes.at("plan")->StateIndex, tnsPlain);
    EXPECT_EQ(nodes.at("roof")->StateIndex, tnsMatch);

    TTaskTreeModel none(2);
    none.BeginUpdate();
    // first still points to office here, and an empty tree has to reset it to null.
    EXPECT_EQ(CountMatches(none.EditTree(), first), 0);
    none.EndUpdate();
    EXPECT_EQ(first, nullptr);
}

TEST(SearchView, ReplyReaderStopsAtWhatTheRecordHolds) {
    struct Case {
        const char* name;
        std::string body;
        int pairs;
        std::vector<int32_t> projects;
    };
    const std::string project = Sub(Str("x"));
    // Counts are only upper limits: 9 counted pairs with one held give 1, and a million counted
    // projects with one held give just project 10. A project number without its record adds
    // nothing, and negative counts read as zero.
    const Case cases[] = {
        { "whole", Int(2, "TASK_CNT") + Int(10) + Int(4) + Int(20) + Int(2) + Int(2, "PRJ_CNT")
                + Int(10) + project + Int(20) + project,
            2, { 10, 20 } },
        { "more pairs counted than held", Int(9, "TASK_CNT") + Int(10) + Int(4), 1, {} },
        { "more projects counted than held",
            Int(0, "TASK_CNT") + Int(1000000, "PRJ_CNT") + Int(10) + project, 0, { 10 } },
        { "a project number without its record", Int(0, "TASK_CNT") + Int(1, "PRJ_CNT") + Int(10),
            0, {} },
        { "negative counts", Int(-5, "TASK_CNT") + Int(-1, "PRJ_CNT"), 0, {} },
        { "empty", "", 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::MemoryStream bytes;
        bytes.Write(c.body);
        bytes.Rewind();
        TStreamData params(bytes);
        const TSearchReply reply = ReadSearchReply(params);
        EXPECT_EQ(reply.Found.Count(), c.pairs);
        std::vector<int32_t> numbers;
        for (const auto& [no, record] : reply.Projects) {
            numbers.push_back(no);
        }
        EXPECT_EQ(numbers, c.projects);
    }
}
