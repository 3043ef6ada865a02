// The cameras over whole computer-against-computer matches on the built data set: through every long
// forward pass the ball stays inside the 640x480 frame of the main view, projected the way the render
// core projects the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/mathops.h"
#include "match/introdata.h"
#include "engine/projection.h"
#include "match/match_fixture.h"
#include "presentation/cameras.h"
#include "presentation/reports.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "frontend/usersettings.h"

namespace {



constexpr int32_t YARD = 1 << 20;

// The ball's place on the main view's screen, as the scene is drawn: false when it is behind the
// camera.
bool projectball(int32_t* sx, int32_t* sy)
{
    ViewRec* view = GAME_mainview();
    if (!view)
        return false;
    int32_t ball3[3];
    BALL_position(ball3);
    currentview = view;
    buildviewmatrix(view);
    int32_t world[3];
    for (int i = 0; i < 3; i++) {
        int64_t w = (int64_t(ball3[i]) * 0x4CCCC) >> 16;
        world[i] = int32_t(viewmirrored(view) && i < 2 ? -w : w);
    }
    ProjPoint point{};
    PROJ_points32(world, &point, 1);
    if (point.code & PROJ_BEHIND)
        return false;
    *sx = point.sx >> 16;
    *sy = point.sy >> 16;
    return true;
}

struct PassWatch {
    int16_t choice;
    bool everyframe;
    int passes = 0;           // long passes seen through
    int checked = 0;          // frames checked
    std::vector<std::string> misses;
};

class CameraFollow : public MatchWorld {
protected:
    // Runs a computer-against-computer match with the camera choice until three long passes were
    // watched or the match ended.
    void watchpasses(PassWatch& watch, uint32_t seed)
    {
        endmatch();
        resetworld(seed);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        bool flying = false;
        auto check = [&](const char* when) {
            int32_t sx = 0, sy = 0;
            watch.checked++;
            bool seen = projectball(&sx, &sy);
            if (!seen || sx < 0 || sx >= 640 || sy < 0 || sy >= 480)
                watch.misses.push_back("choice " + std::to_string(watch.choice) + " seed " + std::to_string(seed) +
                                       " pass " + std::to_string(watch.passes) + " " + when + ": " +
                                       (seen ? std::to_string(sx) + "," + std::to_string(sy) : "behind"));
        };
        auto step = [&]() {
            if (pcallscreen != 0)
                pcallscreen = 0;
            // The demo directs its own camera; the user's choice is applied the way the camera menu
            // applies it, whenever the match has put its own back.
            if (maincamera.mode >= 0 && maincamera.mode != CAMMODE_FLYOVER && maincamera.choice != watch.choice &&
                !(PlayFlags & (PLAYFLAG_NOTBEGUN | PLAYFLAG_BALLLIVE)))
                CAM_setmodeforphase(&maincamera, watch.choice);
            bool now = ball.state == BALL_FORWARDPASS && ball.targetx != BALL_NOTARGET &&
                       int64_t(ball.targety) - ball.spoty >= 25LL * YARD && (PlayFlags & PLAYFLAG_BALLLIVE);
            if (now && !flying)
                check("throw");
            else if (now && watch.everyframe)
                check("flight");
            else if (!now && flying) {
                check("catch");
                watch.passes++;
            }
            flying = now;
            return watch.passes >= 3;
        };
        int flights = 0, plays = 0; int64_t longest = 0; bool live = false;
        auto step2 = [&]() { bool r = step(); if (ball.state == BALL_FORWARDPASS && ball.targetx != BALL_NOTARGET) { flights++; longest = std::max<int64_t>(longest, int64_t(ball.targety) - ball.spoty); } bool l = PlayFlags & PLAYFLAG_BALLLIVE; if (l && !live) plays++; live = l; return r; };
        rununtil(step2, 150000);
        fprintf(stderr, "cam flags %x mode %d kind %d iso %d down %d ballstate %d pf %x dq %d\n", maincamera.flags, maincamera.mode, maincamera.viewkind, ISOCAM_getkind(), gamestate.down, ball.state, PlayFlags, int(DISP_queuelength()));
        fprintf(stderr, "side %d %d snapat %d setat %d bpd %d dbt %d pcs %d msg %d wait %d pcs0 %d clk %d start %d\n", sidestate[0], sidestate[1], snapat, setat, betweenplaysdelay, deadballtimer, pcallscreen, DISP_getmsgactive(), DISP_waitcounter(), 0, gamestate.playclock, gamestate.playclockstart);
        fprintf(stderr, "choice %d flights %d plays %d longest %lld phase %d mode %p\n", watch.choice, flights, plays, (long long)(longest >> 20), gamestate.gamephase, (void*)currentmode);
    }
};

TEST_F(CameraFollow, TheBallStaysInFrameThroughLongPasses)
{
    std::vector<PassWatch> watches = {{0, true}, {1, true}, {3, true}, {9, true}, {2, false}, {5, false},
                                      {7, false}, {8, false}, {10, false}};
    int passes = 0;
    linkanimations();
    for (PassWatch& watch : watches) {
        for (uint32_t seed : {SEED, 11u}) {
            if (watch.passes < 3)
                watchpasses(watch, seed);
        }
        passes += watch.passes;
        for (const std::string& miss : watch.misses)
            ADD_FAILURE() << miss;
    }
    EXPECT_GE(passes, 9) << "too few long passes to judge";
}

// Where the camera's line of sight meets the ground, in yards; false when it looks at or above the
// horizon.
bool groundpoint(const CameraRec& c, double* x, double* y)
{
    const double turn = 6.283185307179586 / 4096;
    double down = (c.viewangle[0] - 1024) * turn;
    if (down <= 0.01)
        return false;
    double reach = (c.viewpos[2] / double(YARD)) / std::tan(down);
    double yaw = c.viewangle[2] * turn;
    *x = c.viewpos[0] / double(YARD) + reach * std::sin(yaw);
    *y = c.viewpos[1] / double(YARD) + reach * std::cos(yaw);
    return true;
}

TEST_F(CameraFollow, TheFlyOverShotsStartInTheStadiumAndLookAtTheField)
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
            ASSERT_TRUE(groundpoint(camera, &x, &y)) << when << ": it looks down at the field";
            EXPECT_LE(std::abs(x), 27.0) << when << ": the line of sight lands on the field";
            EXPECT_LE(std::abs(y), 50.0) << when;
        };
        inside("at the start");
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
