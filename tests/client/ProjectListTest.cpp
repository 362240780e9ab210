#include "client/session/srcClientConfig.h"
#include "client/tasks/srcPrjList.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataPages.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TaskIcons.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/peer/SampleProjectList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <filesystem>
#include <fstream>

using namespace recbytes;
using testsupport::Hex;

namespace {

std::unique_ptr<TStreamData> RecordOf(const std::string& bytes) {
    auto record = std::make_unique<TStreamData>();
    record->Stream().Write(bytes);
    record->Rewind();
    return record;
}

TEST(ProjectList, RequestNamesTheDeletionDatePageAndRows) {
    TStreamData params;
    WriteProjectListRequest(params, 0, 3, 20);
    TStreamData date;
    date.WriteDateTimeByName(0, "DEL_DATE");
    EXPECT_EQ(Hex(params.Stream().Bytes()),
        Hex(date.Stream().Bytes() + Int(3, "PAGE") + Word(20, "ROWS")));
}

TEST(ProjectList, ReplyGivesTheRowsAndTheDeletedPairs) {
    const auto rows = peer::SampleProjectList(3);
    auto reply
        = RecordOf(peer::ProjectListReply(45, rows, "20240315102030", { { 12, 12 }, { 15, 12 } }));
    TProjectListReply got;
    ASSERT_TRUE(ReadProjectListReply(*reply, got));
    EXPECT_EQ(got.Total, 45);
    ASSERT_EQ(got.Items.size(), 3u);
    EXPECT_EQ(got.Items[1]->Name, "Apollo Lander");
    EXPECT_EQ(got.Items[1]->MainPrjNo, 1);
    EXPECT_TRUE(got.Items[1]->IsSubProject());
    EXPECT_FALSE(got.Items[2]->Enabled);
    EXPECT_GT(got.Items[0]->StartDate, 0);
    EXPECT_GT(got.DelDate, 0);
    EXPECT_EQ(got.Deleted, (std::vector<std::pair<int32_t, int32_t>> { { 12, 12 }, { 15, 12 } }));
}

TEST(ProjectList, RepliesThatCountMoreThanTheyHoldAreRefused) {
    const std::string item = peer::ProjectListItemRecord(peer::SampleProjectList(1)[0]);
    const std::string deleted
        = Sub(peer::RecordWriter().Integer(3, "CNT").Integer(1).Integer(1).Bytes(), "DELETED");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "rows beyond the records", Int(9, "TOTAL") + Int(2, "ROWS") + Sub(item) },
        { "negative rows", Int(9, "TOTAL") + Int(-1, "ROWS") },
        { "a row that is no record", Int(9, "TOTAL") + Int(1, "ROWS") + Int(5) },
        { "deleted pairs beyond the list", Int(9, "TOTAL") + Int(1, "ROWS") + Sub(item) + deleted },
    };
    for (const auto& c : cases) {
        auto reply = RecordOf(c.bytes);
        TProjectListReply got;
        EXPECT_FALSE(ReadProjectListReply(*reply, got)) << c.name;
    }
}

// The rows: Apollo (1) with children 2 and 6, Mars (7) with child 8, Venus (9).
struct ListRows {
    std::vector<TPrjData> data;
    std::vector<const TPrjData*> rows;
    ListRows() {
        for (auto [no, main, order, sub] :
            std::vector<std::tuple<int, int, int, int>> { { 1, 1, 1, 0 }, { 2, 1, 1, 1 },
                { 6, 1, 1, 2 }, { 7, 7, 2, 0 }, { 8, 7, 2, 1 }, { 9, 9, 3, 0 } }) {
            TPrjData p;
            p.PrjNo = no;
            p.MainPrjNo = main;
            p.PrjOrder = order;
            p.SubPrjOrder = sub;
            data.push_back(p);
        }
        for (const TPrjData& p : data) {
            rows.push_back(&p);
        }
    }
};

TEST(ProjectList, MovesStayAmongMainProjectsOrAmongOneProjectsChildren) {
    const ListRows r;
    const struct {
        int index;
        bool up;
        int target;
    } cases[] = {
        { 1, true, -1 }, // the first child of Apollo
        { 2, true, 1 },
        { 2, false, -1 }, // a main project follows
        { 3, true, 0 }, // Mars skips Apollo's children
        { 0, false, 3 },
        { 3, false, 5 },
        { 5, false, -1 },
        { 0, true, -1 },
        { 4, true, -1 }, // the row above is Mars itself
        { 7, true, -1 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindProjectMoveTarget(r.rows, c.index, c.up), c.target)
            << c.index << (c.up ? " up" : " down");
    }
    EXPECT_TRUE(IsSameProjectLevel(r.data[0], r.data[3]));
    EXPECT_TRUE(IsSameProjectLevel(r.data[1], r.data[2]));
    EXPECT_FALSE(IsSameProjectLevel(r.data[1], r.data[4])); // a child of another main project
    EXPECT_FALSE(IsSameProjectLevel(r.data[1], r.data[0])); // a main project
    EXPECT_FALSE(IsSameProjectLevel(r.data[0], r.data[1]));
}

TEST(ProjectList, MoveBodyCarriesTheOrdersOfTheLevelAndNothingForEqualOrders) {
    const ListRows r;
    TStreamData child;
    ASSERT_TRUE(WriteMoveProjectRequest(child, r.data[2], r.data[1]));
    EXPECT_EQ(Hex(child.Stream().Bytes()),
        Hex(Bool(true, "CHILD") + Int(6, "SRC_NO") + Int(1, "SRC_PNO") + Int(2, "SRC_ORD")
            + Int(1, "TAR_ORD")));
    TStreamData main;
    ASSERT_TRUE(WriteMoveProjectRequest(main, r.data[5], r.data[3]));
    EXPECT_EQ(Hex(main.Stream().Bytes()),
        Hex(Bool(false, "CHILD") + Int(9, "SRC_NO") + Int(9, "SRC_PNO") + Int(3, "SRC_ORD")
            + Int(2, "TAR_ORD")));
    TPrjData same = r.data[3];
    same.PrjNo = 10;
    TStreamData none;
    EXPECT_FALSE(WriteMoveProjectRequest(none, same, r.data[3]));
    EXPECT_EQ(none.Size(), 0);
}

TEST(ProjectList, DeletedProjectsLeaveTheCacheInADataFolder) {
    testsupport::TempDir dir;
    testsupport::TempDir home;
    const testsupport::ScopedEnv dataHome("XDG_DATA_HOME", home.path());
    TClientConfig config(std::make_unique<TConfFiles>(dir.path()), nullptr);
    config.Server = { "127.0.0.1", 10101 };
    const TDeletedProjectPaths main = DeletedProjectPaths(config, 12, 12);
    ASSERT_EQ(main.Folders.size(), 1u);
    EXPECT_TRUE(main.Files.empty());
    EXPECT_EQ(main.Folders[0], config.GetProjectFolder(12, 12));
    const TDeletedProjectPaths child = DeletedProjectPaths(config, 15, 12);
    ASSERT_EQ(child.Files.size(), 1u);
    ASSERT_EQ(child.Folders.size(), 1u);
    EXPECT_EQ(std::filesystem::path(child.Files[0]).filename(), "opened_tasks_15.lst");
    EXPECT_EQ(std::filesystem::path(child.Folders[0]).parent_path().filename(), "P15");
    EXPECT_EQ(child.Folders[0].rfind(main.Folders[0], 0), 0u);

    EXPECT_EQ(ReadProjectsDeletedDate(config), 0);
    ASSERT_TRUE(WriteProjectsDeletedDate(config, 45000.25));
    EXPECT_EQ(ReadProjectsDeletedDate(config), 45000.25);
    EXPECT_EQ(std::filesystem::path(DeletedDateFile(config)).filename(), "DeletedDate.dat");
}

// The columns of a painted row that are not the background.
std::vector<int> InkedColumns(const QImage& image, const QColor& background) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != background) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

bool HasColor(const QImage& image, const QColor& color) {
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) == color) {
                return true;
            }
        }
    }
    return false;
}

TEST(ProjectListRows, DisabledProjectsAreSilverAndChildrenIndented) {
    const plat::ImageList images = plat::MakeTaskIconList();
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 240, 22);
    option.palette.setColor(QPalette::Base, Qt::white);
    option.palette.setColor(QPalette::Text, Qt::black);
    const auto paint = [&](const TPrjListItem& project, int column) {
        QImage image(240, 22, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawProjectItem(painter, option, column, project, &images);
        painter.end();
        return image;
    };
    TPrjListItem main;
    main.PrjNo = main.MainPrjNo = 1;
    main.Name = "Apollo";
    main.Enabled = true;
    TPrjListItem child;
    child.PrjNo = 2;
    child.MainPrjNo = 1;
    child.Name = "Apollo";
    child.Enabled = false;
    const QColor silver(192, 192, 192);
    EXPECT_FALSE(HasColor(paint(main, 0), silver));
    EXPECT_TRUE(HasColor(paint(child, 0), silver));
    EXPECT_TRUE(HasColor(paint(child, 1), silver));
    const auto mainInk = InkedColumns(paint(main, 0), Qt::white);
    const auto childInk = InkedColumns(paint(child, 0), Qt::white);
    ASSERT_FALSE(mainInk.empty());
    ASSERT_FALSE(childInk.empty());
    EXPECT_GE(childInk.front(), mainInk.front() + images.Width());
    // A selected row is white on dark blue.
    option.state |= QStyle::State_Selected;
    EXPECT_TRUE(HasColor(paint(main, 1), QColor(10, 36, 106)));
}

} // namespace
