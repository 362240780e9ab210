#include "platform/ui/CategoryIcons.h"
#include "platform/ui/ViewDrag.h"

#include <gtest/gtest.h>

namespace {

// The copy cursor lives from its registration to its end, before the application's.
TEST(GuiViewDragTest, DragCursorsLiveAsLongAsTheirRegistration) {
    EXPECT_TRUE(plat::ViewDrag::DragCursor(Qt::CopyAction).isNull());
    {
        const plat::DragCursorRegistration copy(Qt::CopyAction, plat::MakeCategoryDragCopyCursor());
        const QPixmap cursor = plat::ViewDrag::DragCursor(Qt::CopyAction);
        ASSERT_FALSE(cursor.isNull());
        EXPECT_EQ(cursor.size(), QSize(32, 32));
        // The hot spot is the arrow's tip.
        EXPECT_GT(qAlpha(cursor.toImage().pixel(1, 1)), 0);
        EXPECT_TRUE(plat::ViewDrag::DragCursor(Qt::MoveAction).isNull());
    }
    EXPECT_TRUE(plat::ViewDrag::DragCursor(Qt::CopyAction).isNull());
}

} // namespace
