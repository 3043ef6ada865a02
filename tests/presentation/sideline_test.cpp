// The field dressing of a started match over the data set the build wrote: goalposts, pylons, props
// and figures by the kind of match, and the sideline camera's start, restart and end.
#include "presentation/sideline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "camerasight.h"
#include "engine/archive.h"
#include "engine/objects.h"
#include "match/collide.h"
#include "match/matchtypes.h"
#include "match/match_fixture.h"
#include "match/physics.h"
#include "match/player.h"
#include "engine/random.h"
#include "presentation/cameras.h"
#include "presentation/playcalling.h"
#include "presentation/markers.h"
#include "presentation/helmet.h"
#include "presentation/reports.h"
#include "presentation/resultcues.h"
#include "menus/ingamemenus.h"
#include "frontend/usersettings.h"
#include "match/state.h"
#include "render/model.h"
#include "render/sprite.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "scene/animsets.h"
#include "scene/fieldscene.h"
#include "scene/modelentries.h"
#include "scene/teamtextures.h"
#include "render/palettes.h"
#include "league/customteams.h"
#include "league/players.h"

namespace {

class Sideline : public MatchWorld {
protected:
    void SetUp() override {
        MatchWorld::SetUp();
        initsceneservices();   // the sprite banks are reached through the scene's services
    }
};

constexpr int32_t Y(double yards) { return int32_t(yards * (1 << 20)); }

TEST_F(Sideline, EveryFieldHasGoalpostsAndPylonsOnlyMatchGroundsHavePropsAndFigures) {
    const struct {
        const char* what;
        uint16_t entrymode;
        uint16_t stadium;
        bool dressed;
    } rows[] = {
        {"an exhibition", ENTRYMODE_EXHIBITION, 0, true},
        {"practice", ENTRYMODE_PRACTICE, 0, false},
        {"a fantasy stadium", ENTRYMODE_EXHIBITION, 45, false},
    };
    for (const auto& row : rows) {
        resetworld(SEED);
        EntryModeWord = row.entrymode;
        STAD_id = row.stadium;
        currentmode = GAME_start;
        currentmode();
        const SideScenery& s = SIDE_scenery();
        for (ObjRecord* post : s.goalposts)
            ASSERT_NE(post, nullptr) << row.what;
        EXPECT_EQ(s.goalposts[0]->pos[1], Y(62.25)) << row.what;
        EXPECT_EQ(s.goalposts[1]->pos[1], -Y(62.25)) << row.what;
        int plus = 0;
        for (ObjRecord* pylon : s.pylons) {
            ASSERT_NE(pylon, nullptr) << row.what;
            EXPECT_EQ(std::abs(pylon->pos[0]), Y(25.11)) << row.what;
            plus += pylon->pos[0] > 0;
        }
        EXPECT_EQ(plus, 4) << row.what;
        EXPECT_EQ(ball.goalplaney, Y(60)) << row.what;
        // 22 players, 4 officials, the ball, three volumes a goalpost and one a pylon.
        EXPECT_EQ(COLLIDE_volumecount(), 41) << row.what;
        EXPECT_EQ(s.propcount, row.dressed ? SIDE_BENCHES + SIDE_TABLES : 0) << row.what;
        if (row.dressed) {
            EXPECT_GE(s.figurecount, 2 * 25 + 6) << row.what;
            EXPECT_LE(s.figurecount, SIDE_MAXFIGURES) << row.what;
        } else {
            EXPECT_EQ(s.figurecount, 0) << row.what;
        }
        endmatch();
    }
}

// The match's sprite pool holds fewer than 34 figures a side besides its other sprites: the teams'
// figures stop short of the chain crew's blocks, so the crew always stands and no creation fails.
TEST_F(Sideline, TheTeamsFiguresLeaveRoomForTheChainCrew) {
    const struct {
        const char* what;
        int home, away;
        uint16_t stadium;
    } rows[] = {
        {"no bench group", 17, 18, 0},
        {"the home bench group", 13, 3, 0},
        {"both bench groups", 13, 3, 31},
    };
    for (const auto& row : rows) {
        resetworld(SEED);
        hometeam = row.home;
        awayteam = row.away;
        STAD_id = row.stadium;
        GAME_setupteams(uint16_t(hometeam), uint16_t(awayteam), 1);
        TEST_clearmessages();
        currentmode = GAME_start;
        currentmode();
        EXPECT_EQ(TEST_countmessages("OBJ_create - OUT OF DATA BLOCKS OF TYPE 6\n"), 0u) << row.what;
        const SideScenery& s = SIDE_scenery();
        int crew = 0;
        for (int i = 0; i < s.figurecount; i++) {
            ASSERT_NE(s.figures[i], nullptr) << row.what << " " << i;
            crew += static_cast<const SpriteInstance*>(s.figures[i]->data)->palette == 255;
        }
        EXPECT_EQ(crew, SIDE_CREWFIGURES) << row.what;
        EXPECT_GE(s.figurecount, 2 * 25 + SIDE_CREWFIGURES) << row.what;
        EXPECT_EQ(OBJ_freeblocks(OBJTYPE_SPRITE), 0u) << row.what << ": the teams fill what the crew leaves";
        endmatch();
    }
}

// Each side's figures are one set of pictures on a palette of the team's own: its uniform's colours
// from the art archive on the uniform ramps, skin tone 0, and the figures' ramps (khaki, headset,
// board, hair) the same for both teams.
TEST_F(Sideline, EachSidesFiguresWearItsOwnUniformColours) {
    hometeam = 13;
    awayteam = 3;
    STAD_id = 31;
    GAME_setupteams(uint16_t(hometeam), uint16_t(awayteam), 1);
    currentmode = GAME_start;
    currentmode();
    const SideScenery& s = SIDE_scenery();
    // The second team's figures are made first.
    ASSERT_GT(s.figurecount, 0);
    int32_t slots[2] = {-1, -1};
    for (int i = 0; i < s.figurecount; i++) {
        const auto* sprite = static_cast<const SpriteInstance*>(s.figures[i]->data);
        if (sprite->palette == 255)
            continue;
        int32_t& slot = slots[slots[1] < 0 ? 1 : 0];
        if (slots[1] != sprite->palette && slot < 0)
            slot = sprite->palette;
    }
    ASSERT_GE(slots[0], 0);
    ASSERT_GE(slots[1], 0);
    ASSERT_NE(slots[0], slots[1]);
    int opened = 0;
    const uint16_t igt = ARC_openshared("igt.dat", 76368, &opened);
    ASSERT_NE(igt, ARC_NONE);
    const PaletteDesc* palettes[2];
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        palettes[side] = PIX_getpalette(spritepaletteid(slots[side]));
        ASSERT_NE(palettes[side], nullptr);
        ASSERT_EQ(palettes[side]->count, 256u);
        const TeamRecord* team = TEAM_data(side);
        ASSERT_NE(team, nullptr);
        const uint32_t entry = IGTART_PALETTE1 + 2 * uint32_t(getuniformslotkind(getuniformteam(team->header.teamid))) + (team->uniform & 1);
        ASSERT_GE(ARC_entrysize(igt, entry), 512u);
        const auto* uniform = static_cast<const uint8_t*>(ARC_getentry(igt, entry));
        ASSERT_NE(uniform, nullptr);
        const auto* got = static_cast<const uint32_t*>(palettes[side]->entries);
        for (uint32_t i : {uint32_t(PAL_JERSEY), uint32_t(PAL_JERSEY + 14), uint32_t(PAL_NUMBERFILL + 6), 17u + 6u, 25u + 6u}) {
            const uint16_t c = uint16_t(uniform[2 * i] | uniform[2 * i + 1] << 8);
            EXPECT_EQ(got[i] >> 19 & 31, uint32_t(c >> 10 & 31)) << i;
            EXPECT_EQ(got[i] >> 11 & 31, uint32_t(c >> 5 & 31)) << i;
            EXPECT_EQ(got[i] >> 3 & 31, uint32_t(c & 31)) << i;
        }
        ARC_releaseentry(igt, entry);
    }
    if (opened)
        ARC_close(igt);
    const auto* home = static_cast<const uint32_t*>(palettes[0]->entries);
    const auto* away = static_cast<const uint32_t*>(palettes[1]->entries);
    EXPECT_NE(home[PAL_JERSEY + 14], away[PAL_JERSEY + 14]) << "the two teams' jerseys";
    for (uint32_t i = FIGPALETTE_TEAMEND; i < PAL_SKIN; i++)
        EXPECT_EQ(home[i], away[i]) << i;
    EXPECT_NE(home[FIGPALETTE_TEAMEND + 7], 0u) << "the khaki ramp";
    EXPECT_NE(home[PAL_SKIN + 31], 0u) << "the skin ramp";
}

// The figure palette by kind of team: a standard team's uniform palette from the art archive; a custom
// team's own stored colours; a custom team that stored none its base team's; no team the template.
// Every kind keeps the figures' own ramps and, with a team, skin tone 0.
TEST_F(Sideline, TheFigureColoursComeFromTheTeamsUniform) {
    // A started match has the sprite library and the model archive open.
    currentmode = GAME_start;
    currentmode();
    const RosterTables savedroster = RosterState;
    RosterState.teamcount = 223;
    alloccustomteams(2);
    CustomTeam* own = newcustomteamslot();
    CustomTeam* plain = newcustomteamslot();
    ASSERT_TRUE(own && plain);
    numbercustomteams();
    own->uniformteam = 5;
    own->options = 0x10;
    for (int i = 0; i < 256; ++i) {   // blue, green, red, 255: every colour pure blue
        own->uniform[1][4 * i] = 255;
        own->uniform[1][4 * i + 3] = 255;
    }
    plain->uniformteam = 9;
    plain->options = CUSTOMOPT_DEFAULT;   // no colours stored
    int opened = 0;
    const uint16_t igt = ARC_openshared("igt.dat", 76368, &opened);
    ASSERT_NE(igt, ARC_NONE);
    auto uniformof = [&](uint32_t art, uint32_t uniform, uint32_t i) {
        const uint32_t entry = IGTART_PALETTE1 + 2 * art + uniform;
        const auto* bytes = static_cast<const uint8_t*>(ARC_getentry(igt, entry));
        const uint16_t c = bytes ? uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8) : 0xDEAD;
        ARC_releaseentry(igt, entry);
        return c;
    };
    uint16_t blank[FIGPALETTE_COUNT];
    SIDE_figurecolours(nullptr, blank);
    const struct {
        const char* what;
        uint16_t teamid, uniform;
        uint16_t jersey;   // the lit jersey entry expected
    } rows[] = {
        {"a standard team at home", 13, 0, uniformof(13, 0, PAL_JERSEY + 12)},
        {"a standard team away", 13, 1, uniformof(13, 1, PAL_JERSEY + 12)},
        {"a custom team's own colours", own->header.teamid, 1, uint16_t(31)},
        {"a custom team with none stored", plain->header.teamid, 0, uniformof(9, 0, PAL_JERSEY + 12)},
    };
    EXPECT_NE(rows[0].jersey, rows[1].jersey) << "the two uniforms differ";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TeamRecord team{};
        team.header.teamid = row.teamid;
        team.uniform = row.uniform;
        uint16_t got[FIGPALETTE_COUNT];
        SIDE_figurecolours(&team, got);
        EXPECT_EQ(got[0], 0);
        EXPECT_EQ(got[PAL_JERSEY + 12], row.jersey);
        for (uint32_t i = FIGPALETTE_TEAMEND; i < PAL_SKIN; i++)
            ASSERT_EQ(got[i], blank[i]) << i << ": the figures' own ramps";
        EXPECT_NE(got[PAL_SKIN + 31], 0) << "skin tone 0";
    }
    EXPECT_NE(blank[FIGPALETTE_TEAMEND + 7], 0) << "the template's khaki";
    if (opened)
        ARC_close(igt);
    freecustomteamarray();
    RosterState = savedroster;
}

TEST_F(Sideline, TheSidelineCameraRestartsCleanlyAndEndingNoneOnlyClearsThePan) {
    currentmode = GAME_start;
    currentmode();
    ViewRec* view = GAME_mainview();
    ASSERT_NE(view, nullptr);
    SIDE_endcamera();
    ASSERT_FALSE(SIDE_iscamera());

    SIDE_startcamera(BALL_body(), 0);
    ASSERT_TRUE(SIDE_iscamera());
    EXPECT_EQ(SIDE_camera()->mode, 18);
    EXPECT_EQ(SIDE_panamount(), 1);
    EXPECT_EQ(view->scales[0], 4608);
    EXPECT_EQ(view->scales[1], 4608);
    // The pan turns the shot only while a menu is open.
    const int16_t yaw = SIDE_camera()->destangle[2];
    SIDE_camerastep(SIDE_camera());
    EXPECT_EQ(SIDE_camera()->destangle[2], yaw);
    MenuOpenFlag = 1;
    SIDE_camerastep(SIDE_camera());
    MenuOpenFlag = 0;
    EXPECT_EQ(SIDE_camera()->destangle[2], (yaw - 1) & 0xFFF);

    // A second start ends the first: its zoom is undone before the new kind's.
    SIDE_startcamera(BALL_body(), 4);
    ASSERT_TRUE(SIDE_iscamera());
    EXPECT_EQ(SIDE_camerakind(), 4);
    EXPECT_EQ(SIDE_panamount(), 0);
    EXPECT_EQ(view->scales[0], VIEWSCALE_UNIT);
    EXPECT_EQ(view->scales[1], 6144);
    EXPECT_EQ(view->depth, 8);
    // The eye is the stadium's camera point 4, level or looking down.
    const int32_t* eye = SIDE_camera()->viewpos;
    EXPECT_NEAR(eye[2], Y(10), Y(0.5));
    EXPECT_GE(SIDE_camera()->viewangle[0], 1024);

    SIDE_endcamera();
    EXPECT_FALSE(SIDE_iscamera());
    EXPECT_EQ(view->scales[1], VIEWSCALE_UNIT);
    EXPECT_EQ(view->depth, 32);
    view->depth = 7;
    SIDE_endcamera();
    EXPECT_EQ(view->depth, 7) << "ending none touches nothing but the pan";

    // No object, or a camera point the stadium lacks: no camera, nothing half set up.
    SIDE_startcamera(nullptr, 4);
    EXPECT_FALSE(SIDE_iscamera());
    SIDE_startcamera(BALL_body(), 40);
    EXPECT_FALSE(SIDE_iscamera());
    EXPECT_EQ(SIDE_camera(), nullptr);
    endmatch();
}

// The stadium's camera points stand still when the field is mirrored: a mirrored view gets the same
// shot, from the same place, looking over the field (it once looked the other way, into the stands).
TEST_F(Sideline, TheSidelineShotIsTheSameInAMirroredViewAndLooksOverTheField) {
    currentmode = GAME_start;
    currentmode();
    ViewRec* view = GAME_mainview();
    ASSERT_NE(view, nullptr);
    for (int kind = 0; kind < 6; kind++) {
        int16_t shot[2][3] = {};
        int16_t at[2][3] = {};
        for (int mirrored = 0; mirrored < 2; mirrored++) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (mirrored ? " mirrored" : ""));
            if (mirrored)
                mirrorview(view);
            SIDE_startcamera(BALL_body(), kind);
            ASSERT_TRUE(SIDE_iscamera());
            CAM_viewcallback(view, SIDE_camera());
            std::copy_n(view->angles, 3, shot[mirrored]);
            std::copy_n(view->yardpos, 3, at[mirrored]);
            SIDE_endcamera();
            unmirrorview(view);
            // Where the view stands, in the stadium's own frame: the field's centre lies ahead.
            const int32_t tocentre[2] = {-at[mirrored][0] << 16, -at[mirrored][1] << 16};
            const int32_t off = (PHYS_vectoangle(tocentre) - shot[mirrored][2]) & 0xFFF;
            EXPECT_TRUE(off < 1024 || off > 3072) << "yaw " << shot[mirrored][2] << ", centre at " << PHYS_vectoangle(tocentre);
        }
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(shot[1][i], shot[0][i]) << "kind " << kind << " angle " << i;
            EXPECT_EQ(at[1][i], at[0][i]) << "kind " << kind << " position " << i;
        }
    }
    endmatch();
}

// Each stadium shot looks at its point: the look-at point the stadium gives with the eye lands in the
// middle of the 640x480 frame, plain and mirrored (the shots once all stood level, whatever the height
// of the eye, and showed the stands and the roof over the field).
TEST_F(Sideline, EachStadiumShotLooksAtItsLookAtPoint) {
    currentmode = GAME_start;
    currentmode();
    ViewRec* view = GAME_mainview();
    ASSERT_NE(view, nullptr);
    const ObjRecord* stadium = FIELD_objects().stadium;
    ASSERT_NE(stadium, nullptr);
    for (int kind = 0; kind < 6; kind++)
        for (int mirrored = 0; mirrored < 2; mirrored++) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (mirrored ? " mirrored" : ""));
            int32_t eye[3], look[3];
            ASSERT_TRUE(getmodeljoint(stadium, uint32_t(kind), eye, look));
            if (mirrored)
                mirrorview(view);
            SIDE_startcamera(BALL_body(), kind);
            ASSERT_TRUE(SIDE_iscamera());
            CAM_viewcallback(view, SIDE_camera());
            // A mirrored view negates x and y of the field points it is given.
            const int32_t at[3] = {mirrored ? -look[0] : look[0], mirrored ? -look[1] : look[1], look[2]};
            int32_t sx = 0, sy = 0;
            EXPECT_TRUE(CAMTEST_onscreen(view, at, &sx, &sy));
            EXPECT_NEAR(sx, 320, 24) << "pitch " << SIDE_camera()->viewangle[0];
            EXPECT_NEAR(sy, 240, 24) << "pitch " << SIDE_camera()->viewangle[0];
            SIDE_endcamera();
            unmirrorview(view);
        }
    endmatch();
}

// A cut-away replaces the shot that runs, whatever it is, and leaves nothing of it behind; it draws
// nothing (the kind is the caller's draw from a presentation stream).
TEST_F(Sideline, ACutAwayEndsTheRunningShotAndStartsTheStadiumPoint) {
    currentmode = GAME_start;
    currentmode();
    ViewRec* view = GAME_mainview();
    ASSERT_NE(view, nullptr);
    PlayerRec* figure = PLAYER_get(0, 3);
    ASSERT_NE(figure, nullptr);
    const struct {
        const char* what;
        bool isolated;    // the isolated camera runs before the cut
        int sideline;     // the sideline shot running before, -1 none
        int32_t kind;
        bool starts;
    } rows[] = {
        {"over the isolated camera", true, -1, 4, true},
        {"over a panning sideline shot", false, 0, 5, true},
        {"over nothing", false, -1, 1, true},
        {"a point the stadium lacks", true, 0, 40, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SIDE_endcamera();
        ISOCAM_stop();
        if (row.isolated) {
            ISOCAM_start(figure, 2);
            ASSERT_NE(ISOCAM_record(), nullptr);
        }
        if (row.sideline >= 0) {
            SIDE_startcamera(BALL_body(), row.sideline);
            ASSERT_TRUE(SIDE_iscamera());
        }
        const uint32_t draws = RAND_drawcount();
        CAM_sidelinecut(row.kind);
        EXPECT_EQ(RAND_drawcount(), draws);
        EXPECT_EQ(ISOCAM_record(), nullptr) << "the isolated camera ended";
        ASSERT_EQ(SIDE_iscamera(), row.starts);
        if (row.starts) {
            EXPECT_EQ(SIDE_camerakind(), row.kind);
            EXPECT_EQ(SIDE_panamount(), row.kind == 0 ? 1 : 0) << "no pan carried over";
            if (row.kind >= 2) {
                EXPECT_EQ(view->scales[1], 6144);
                EXPECT_EQ(view->depth, 8);
            }
        } else {
            // The earlier shots' zoom and depth are undone: the match's own camera shows.
            EXPECT_EQ(view->scales[0], VIEWSCALE_UNIT);
            EXPECT_EQ(view->scales[1], VIEWSCALE_UNIT);
            EXPECT_EQ(view->depth, 32);
            EXPECT_EQ(SIDE_panamount(), 0);
        }
    }
    SIDE_endcamera();
    endmatch();
}

// The end of a period cuts away to one of the two kickoff points through overtime; the game's end
// leaves the camera to the final sequence.
TEST_F(Sideline, ThePeriodEndCutsAwayThroughOvertime) {
    currentmode = GAME_start;
    currentmode();
    const struct {
        int32_t period;
        bool cut;
    } rows[] = {{PHASE_PERIOD1, true}, {PHASE_OVERTIME, true}, {PHASE_GAMEOVER, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.period);
        SIDE_endcamera();
        DispEvent event{DISP_evendperiod, {row.period, 0, 0}, 0};
        DISP_evendperiod(&event);
        ASSERT_EQ(SIDE_iscamera(), row.cut);
        if (row.cut) {
            EXPECT_TRUE(SIDE_camerakind() == 4 || SIDE_camerakind() == 5) << SIDE_camerakind();
        }
    }
    SIDE_endcamera();
    endmatch();
}

// The play-calling screen's finish ends a sideline shot when its cut-away started it, and also, with
// the cut-away off, when the game clock has stood since the snap (a situation's or a resumed game's
// opening shot would otherwise stay on through the next play); never before a kickoff, and not once
// the game is over.
TEST_F(Sideline, ThePlayCallingFinishEndsTheShotWhenTheClockHasStoodSinceTheSnap) {
    currentmode = GAME_start;
    currentmode();
    const uint8_t cutaway = usersettings[USET_CUTAWAY];
    const GameState saved = gamestate;
    enum Clock { NOSNAP, STOOD, SECONDGONE, TICKSGONE, NEXTPERIOD };
    const struct {
        const char* what;
        bool cutaway;
        int16_t down;
        int16_t phase;
        Clock clock;
        bool ends;
    } rows[] = {
        {"no snap yet, cut-away off", false, 1, PHASE_PERIOD1, NOSNAP, true},
        {"clock stood since the snap, cut-away off", false, 2, PHASE_PERIOD2, STOOD, true},
        {"clock stood in overtime", false, 3, PHASE_OVERTIME, STOOD, true},
        {"a second run off, cut-away off", false, 2, PHASE_PERIOD3, SECONDGONE, false},
        {"part of a second run off, cut-away off", false, 2, PHASE_PERIOD3, TICKSGONE, false},
        {"a new period since the snap, cut-away off", false, 1, PHASE_PERIOD2, NEXTPERIOD, false},
        {"a second run off, cut-away on", true, 2, PHASE_PERIOD3, SECONDGONE, true},
        {"a kickoff, clock stood, cut-away on", true, DOWN_KICKOFF, PHASE_PERIOD1, STOOD, false},
        {"the game over, clock stood, cut-away off", false, 1, PHASE_GAMEOVER, STOOD, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        usersettings[USET_CUTAWAY] = row.cutaway;
        pcall.snapmarked = 0;   // as the match's start leaves it
        gamestate.down = row.down;
        gamestate.gamephase = row.phase;
        gamestate.secondsleft = 400;
        gamestate.clockticks = 20;
        if (row.clock != NOSNAP) {
            if (row.clock == NEXTPERIOD)
                gamestate.gamephase = int16_t(row.phase - 1);
            PCALL_snapped();
            gamestate.gamephase = row.phase;
            if (row.clock == SECONDGONE)
                gamestate.secondsleft = 399;
            else if (row.clock == TICKSGONE)
                gamestate.clockticks = 3;
        }
        SIDE_startcamera(BALL_body(), 4);
        ASSERT_TRUE(SIDE_iscamera());
        pcallscreen = 7;
        PCALL_handler(0);
        EXPECT_EQ(pcallscreen, 0);
        EXPECT_EQ(SIDE_iscamera(), !row.ends);
        SIDE_endcamera();
    }
    usersettings[USET_CUTAWAY] = cutaway;
    gamestate = saved;
    endmatch();
}

// A goalpost fades while the camera stands behind it, by how far beyond 59 yards (4531 world units)
// the camera is, to half at most; the other post stays whole. In a mirrored view the view keeps the
// camera's y negated, and the post fading is still the one the camera is behind.
TEST_F(Sideline, TheGoalpostTheCameraStandsBehindFades) {
    currentmode = GAME_start;
    currentmode();
    ViewRec* view = GAME_mainview();
    ASSERT_NE(view, nullptr);
    const SideScenery& s = SIDE_scenery();
    ObjRecord* plus = s.goalposts[0];
    ObjRecord* minus = s.goalposts[1];
    ASSERT_TRUE(plus && minus && plus->data && minus->data);
    ASSERT_GT(plus->pos[1], 0);
    auto alpha = [](ObjRecord* post) {
        return int(std::lround(static_cast<const ModelInstance*>(post->data)->alpha * 255.0f));
    };
    const struct {
        int16_t cameray;   // as the view keeps it
        bool mirrored;
        int plusalpha, minusalpha;
    } rows[] = {
        {0, false, 255, 255},
        {4531, false, 255, 255},
        {4600, false, 255 - 34, 255},
        {-4600, false, 255, 255 - 34},
        {-4786, false, 255, 128},
        {-32768, false, 255, 128},
        {32767, false, 128, 255},
        {-4600, true, 255 - 34, 255},
        {4600, true, 255, 255 - 34},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "camera y " << row.cameray << (row.mirrored ? " mirrored" : ""));
        if (row.mirrored)
            mirrorview(view);
        view->worldpos[1] = row.cameray;
        SIDE_goalpostfade(plus);
        SIDE_goalpostfade(minus);
        EXPECT_EQ(alpha(plus), row.plusalpha);
        EXPECT_EQ(alpha(minus), row.minusalpha);
        if (row.mirrored)
            unmirrorview(view);
    }
    endmatch();
}

// A change of field direction negates every field position and mirrors the view: the goalposts, the
// down-box pole, the flying helmet and both line strips are where they were on screen, the strips on
// the negated lines.
TEST_F(Sideline, AFieldFlipLeavesTheDressingWhereItStood) {
    currentmode = GAME_start;
    currentmode();
    ViewRec* view = GAME_mainview();
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(viewmirrored(view));
    gamestate.linetogain = Y(30);
    ball.spoty = Y(12);
    MARKER_refresh();
    const SideScenery& s = SIDE_scenery();
    ObjRecord* helmet = HELMET_state().object;
    ASSERT_NE(helmet, nullptr);
    helmet->pos[0] = Y(4);
    helmet->pos[1] = Y(-7);
    const ObjRecord* objects[] = {s.goalposts[0], s.goalposts[1], s.pole, helmet};
    // Where each stands on screen: its field position, negated in a mirrored view.
    auto world = [&](const int32_t* pos, int axis) { return viewmirrored(view) ? -pos[axis] : pos[axis]; };
    auto strip = [&](int which) {
        std::vector<std::pair<int32_t, int32_t>> corners;
        for (const auto& c : MARKER_get(which)->corners)
            corners.emplace_back(c[0], c[1]);
        std::sort(corners.begin(), corners.end());
        return corners;
    };
    int32_t before[4][2];
    for (int i = 0; i < 4; i++)
        for (int axis = 0; axis < 2; axis++)
            before[i][axis] = world(objects[i]->pos, axis);
    const auto firstdown = strip(MARKER_FIRSTDOWN), ballspot = strip(MARKER_BALLSPOT);

    GAME_flipfield();
    ASSERT_TRUE(viewmirrored(view));
    for (int i = 0; i < 4; i++)
        for (int axis = 0; axis < 2; axis++)
            EXPECT_EQ(world(objects[i]->pos, axis), before[i][axis]) << "object " << i << " axis " << axis;
    EXPECT_EQ(MARKER_get(MARKER_FIRSTDOWN)->liney, -Y(30));
    EXPECT_EQ(MARKER_get(MARKER_BALLSPOT)->liney, -Y(12));
    EXPECT_EQ(strip(MARKER_FIRSTDOWN), firstdown);
    EXPECT_EQ(strip(MARKER_BALLSPOT), ballspot);
    EXPECT_EQ(MARKER_get(MARKER_FIRSTDOWN)->corners[0][1], Y(30) - Y(0.125)) << "negated corners in the mirrored view";
    endmatch();
}

}  // namespace
