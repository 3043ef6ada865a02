// The drawing switch: off, triangles and clears write no pixel while every state is still kept.
#include "rasterizer_fixture.h"

TEST_F(RastTest, TheDrawingSwitchWritesNoPixelButKeepsTheStates) {
    vertexcolour();
    quad(100, 100, 200, 200, 0xFF00FF00);
    const std::vector<uint16_t> before = frame();
    ASSERT_EQ(pixel(150, 150), 0x07E0);

    RAST_setdrawing(false);
    EXPECT_FALSE(RAST_drawing());
    quad(150, 150, 300, 300, 0xFFFF0000);
    RAST_clear(0xFF0000FF, 0, 0);
    EXPECT_EQ(frame(), before);
    RAST_colormask(0, 0);  // set while off, in force once drawing is on again

    RAST_setdrawing(true);
    quad(150, 150, 300, 300, 0xFFFF0000);
    EXPECT_EQ(frame(), before);
    RAST_colormask(1, 1);
    quad(150, 150, 300, 300, 0xFFFF0000);
    EXPECT_EQ(pixel(250, 250), 0xF800);

    RAST_init();  // the switch is a setting of the run, not a state the reset clears
    RAST_setdrawing(false);
    RAST_init();
    EXPECT_FALSE(RAST_drawing());
    RAST_setdrawing(true);
}
