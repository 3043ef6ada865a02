// The wait overlay over the builder's screen kit: one overlay however often it is opened, drawn over
// the frame (the dimmed backdrop and the "PLEASE WAIT" panel) until it is closed, and one frame step.
#include "ui/kit_fixture.h"

#include "frontend/frontend.h"
#include "mkdata/boxartwriter.h"
#include "render/views.h"

#include <gtest/gtest.h>

namespace {

class WaitBox : public KitFrame {
protected:
    void addtypes(ObjTypeTable& types) override {
        types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    }
    void TearDown() override {
        closewaitbox();
        KitFrame::TearDown();
    }
    static int light(const std::vector<uint16_t>& frame, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const uint16_t p = at(frame, x, y);
                n += (p >> 11) > 24 && ((p >> 5) & 63) > 48 && (p & 31) > 24;
            }
        return n;
    }
};

TEST_F(WaitBox, OneOverlayDrawnUntilClosed) {
    closewaitbox();  // none open: nothing happens
    EXPECT_FALSE(iswaitboxopen());
    const uint32_t flips = flipcount();
    stepframe();
    EXPECT_EQ(flipcount(), flips + 1) << "a frame step draws one frame";
    EXPECT_EQ(light(front(), 0, 0, 640, 480), 0);

    openwaitbox();
    openwaitbox();
    EXPECT_TRUE(iswaitboxopen());
    stepframe();
    stepframe();
    const std::vector<uint16_t> frame = front();
    // The panel in the middle with its caption's light ink; the backdrop dims the rest, which was black.
    EXPECT_GT(light(frame, BOX_WAITX, BOX_WAITY, BOX_WAITX + BOX_WAITW, BOX_WAITY + BOX_WAITH), 100);
    EXPECT_EQ(light(frame, 0, 0, 640, BOX_WAITY - 4), 0);
    int panel = 0;
    for (int x = BOX_WAITX + 4; x < BOX_WAITX + BOX_WAITW - 4; x++) panel += at(frame, x, BOX_WAITY + 6) != 0;
    EXPECT_GT(panel, BOX_WAITW - 20) << "the panel's body";

    closewaitbox();
    EXPECT_FALSE(iswaitboxopen());
    stepframe();
    EXPECT_EQ(light(front(), 0, 0, 640, 480), 0) << "closed: nothing of it stays";
    // Opened again after a close: a new overlay.
    openwaitbox();
    EXPECT_TRUE(iswaitboxopen());
    stepframe();
    EXPECT_GT(light(front(), BOX_WAITX, BOX_WAITY, BOX_WAITX + BOX_WAITW, BOX_WAITY + BOX_WAITH), 100);
}

}  // namespace
