// The intro's fly-over shots of the built data set, played through a camera: each starts inside the
// stadium, looks at the field and ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/archive.h"
#include "match/introdata.h"
#include "match/match_fixture.h"
#include "presentation/cameras.h"

namespace {

// Plays the fly-over entries of the holding archive one after another on a fresh camera. An entry
// is placed on the camera, the mode is set, and the view callback is stepped until the
// script-ended flag rises. Position and line of sight are checked before the first step and after
// the last; groundpoint serves the second check by turning the view angles into a spot on the
// ground.
constexpr int32_t YARD = 1 << 20;

class CameraShots : public MatchWorld {};

// Where the camera's line of sight meets the ground, in yards; false when it looks at or above the
// horizon.
bool groundpoint(const CameraRec& c, double* x, double* y)
{
    // A full turn is 4096 units and a pitch of 1024 is level, so a pitch of 1536 looks 512 units,
    // or 45 degrees, down.
    const double turn = 6.283185307179586 / 4096;
    double down = (c.viewangle[0] - 1024) * turn;
    if (down <= 0.01)
        return false;
    // From 20 yards up at 45 degrees down, the sight line lands 20 yards ahead.
    double reach = (c.viewpos[2] / double(YARD)) / std::tan(down);
    double yaw = c.viewangle[2] * turn;
    *x = c.viewpos[0] / double(YARD) + reach * std::sin(yaw);
    *y = c.viewpos[1] / double(YARD) + reach * std::cos(yaw);
    return true;
}

TEST_F(CameraShots, TheFlyOverShotsStartInTheStadiumAndLookAtTheField)
{
    uint16_t archive = ARC_open("holding.dat", HOLDINGTABLESIZE);
    ASSERT_NE(archive, ARC_NONE);
    for (uint32_t entry = HOLDING_SHOTFIRST; entry < HOLDING_SHOTFIRST + HOLDING_SHOTSETS * HOLDING_SHOTSPERSET; entry++) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        uint32_t size = ARC_entrysize(archive, entry);
        const uint8_t* shot = static_cast<const uint8_t*>(ARC_getentry(archive, entry));
        CameraRec camera{};
        CAM_alloc(&camera);
        camera.bounds[0] = camera.bounds[2] = -150 * YARD;
        camera.bounds[1] = camera.bounds[3] = 150 * YARD;
        ASSERT_TRUE(CAM_placeshot(&camera, shot, size));
        frameticks = 0;
        CAM_setmode(&camera, 0, CAMMODE_FLYOVER, 0);
        int ticks = 0;
        auto inside = [&](const char* when) {
            EXPECT_LE(std::abs(camera.viewpos[0]), 45 * YARD) << when;
            EXPECT_LE(std::abs(camera.viewpos[1]), 78 * YARD) << when;
            EXPECT_GE(camera.viewpos[2], 2 * YARD) << when;
            EXPECT_LE(camera.viewpos[2], 50 * YARD) << when;
            double x = 0, y = 0;
            // A failed assertion here leaves the lambda, not the test, so the shot still plays on.
            ASSERT_TRUE(groundpoint(camera, &x, &y)) << when << ": it looks down at the field";
            EXPECT_LE(std::abs(x), 27.0) << when << ": the line of sight lands on the field";
            EXPECT_LE(std::abs(y), 50.0) << when;
        };
        inside("at the start");
        // The limit of 600 ticks turns a shot that doesn't end into a failed flag check instead of
        // a hang.
        for (; ticks < 600 && !(camera.flags & CAMF_SCRIPTENDED); ticks += 2) {
            frameticks = 2;
            CAM_viewcallback(nullptr, &camera);
        }
        EXPECT_TRUE(camera.flags & CAMF_SCRIPTENDED) << "the shot ends";
        EXPECT_GE(ticks, 120) << "long enough to be seen";
        inside("at the end");
        CAM_free(&camera);
    }
    ARC_close(archive);
    frameticks = 0;
}

}  // namespace
