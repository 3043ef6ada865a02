// The match's sound cues: hit layers, heading bends, reactions, timed cues, the crowd's chant and
// cheer, and the stadium's music, observed through the presentation trace.
#include "presentation/matchsounds.h"

#include "../match/bodies_fixture.h"
#include "../scene/commentary_fixture.h"
#include "engine/tasks.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/gamestart.h"
#include "match/hits.h"
#include "audio/music.h"
#include "presentation/cameras.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The row whose first note is n (no variant tables are loaded, so every row plays its first note).
int32_t rowofnote(int32_t note) {
    for (const HitSoundRow& r : HITSOUNDROWS)
        if (r.notes[0] == note) return r.id;
    return -1;
}

class MatchSounds : public BodiesTest {
protected:
    std::string path;
    uint32_t tick = 0;

    void SetUp() override {
        BodiesTest::SetUp();
        TASK_init(32);
        EntryModeWord = ENTRYMODE_EXHIBITION;
        STAD_id = 0;
        framecounter = 1000;
        maincamera = CameraRec{};
        path = testing::TempDir() + "matchsounds_" + std::to_string(getpid()) + ".trace";
        ASSERT_TRUE(TRACE_open(path.c_str()));
        MSND_tracesilent(true);
        MSND_gamestart();
        MSND_setsoundlevel(127);
        PlayFlags = PLAYFLAG_BALLLIVE;
    }
    void TearDown() override {
        MSND_tracesilent(false);
        TRACE_close();
        std::remove(path.c_str());
        TASK_shutdown();
        BodiesTest::TearDown();
    }
    // The cue lines of routines starting with the given name written since the trace was opened (the
    // trace is reopened empty).
    std::vector<std::string> cues(const std::string& routine) {
        TRACE_close();
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            if (line.find(" cue routine=" + routine) != std::string::npos) out.push_back(line);
        TRACE_open(path.c_str());
        return out;
    }
    static int32_t field(const std::string& line, const std::string& name) {
        size_t at = line.find(" " + name + "=");
        return at == std::string::npos ? -99999 : std::stoi(line.substr(at + name.size() + 2));
    }
    // Hits the body and runs the steps until no layer is pending; the rows heard, in order.
    std::vector<int32_t> hit(int32_t strength, int32_t kind, int32_t flags) {
        framecounter += 30;
        MSND_hit(&bodies[0], strength, kind, flags);
        for (int i = 0; i < 20 && MSND_view().layercount > MSND_view().layersplayed; ++i) MSND_update();
        std::vector<int32_t> rows;
        for (const std::string& line : cues("hit")) rows.push_back(rowofnote(field(line, "note")));
        return rows;
    }
};

TEST_F(MatchSounds, HitLayersFollowStrengthKindAndTheEarlyHits) {
    // The first three hits of a play (other than landings) are row 0 alone.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hit(30, 0, 0), std::vector<int32_t>{0}) << i;
    EXPECT_EQ(hit(30, 0, 0), (std::vector<int32_t>{2, 3, 4}));
    // Strength + 13: row 2, row 3 from 5, row 4 from 22.
    EXPECT_EQ(hit(-9, 0, 0), (std::vector<int32_t>{2}));
    EXPECT_EQ(hit(-8, 0, 0), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(hit(8, 0, 0), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(hit(9, 0, 0), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(hit(5, 3, 0), (std::vector<int32_t>{1}));
    EXPECT_TRUE(hit(5, 2, 0).empty());
    // Forced: 30 + 13 reaches 39, so rows 6 and 4 follow, or row 7 leads and row 2 closes.
    const std::vector<int32_t> plain = {2, 3, 4, 6, 4}, drawn = {7, 3, 4, 6, 4, 2};
    std::set<std::vector<int32_t>> seen;
    for (int i = 0; i < 24; ++i) {
        std::vector<int32_t> rows = hit(30, 0, 1);
        EXPECT_TRUE(rows == plain || rows == drawn) << rows.size();
        seen.insert(rows);
    }
    EXPECT_EQ(seen.size(), 2u) << "both layer orders come up";
    // A landing (forced kind 1) plays once until the carrier is in the air again.
    EXPECT_EQ(hit(0, 1, 1), std::vector<int32_t>{5});
    EXPECT_TRUE(hit(0, 1, 1).empty());
}

TEST_F(MatchSounds, UnforcedHitsCloseTogetherAndDeadBallsAreSilent) {
    for (int i = 0; i < 3; ++i) hit(30, 0, 0);
    MSND_hit(&bodies[0], 30, 0, 0);
    while (MSND_view().layercount > MSND_view().layersplayed) MSND_update();
    cues("hit");
    framecounter += 10;
    MSND_hit(&bodies[0], 30, 0, 0);
    EXPECT_TRUE(cues("hit").empty()) << "10 ticks after the last hit";
    framecounter += 20;
    MSND_hit(&bodies[0], 30, 0, 0);
    EXPECT_FALSE(cues("hit").empty()) << "30 ticks after it";
    PlayFlags = 0;
    EXPECT_TRUE(hit(30, 0, 1).empty()) << "dead ball";
}

TEST_F(MatchSounds, HeadingsBendAwayFromTheSides) {
    struct Case {
        int32_t in, out;
    } cases[] = {{800, 512}, {1100, 1536}, {2000, 2000}, {511, 511}, {512, 512}, {1024, 512}, {1025, 1536},
                 {1536, 1536}, {1537, 1537}, {2600, 2560}, {3072, 2560}, {3100, 3584}, {3585, 3585},
                 {4095, 4095}, {4096 + 800, 512}};
    for (const Case& c : cases) EXPECT_EQ(MSND_bendheading(c.in), c.out) << c.in;
}

TEST_F(MatchSounds, DirectionTimesSixteenKeepsSixteenUnsignedBits) {
    for (int i = 0; i < 3; ++i) hit(30, 0, 0);
    // The listener is the camera's target; the hit body 20 yards from it at a heading past 3584.
    ObjRecord listener{};
    maincamera.mode = 5;
    maincamera.target = &listener;
    int32_t heading = -1;
    for (int32_t sx : {-1, 1})
        for (int32_t sy : {-1, 1})
            for (bool across : {false, true}) {
                int32_t v[2] = {sx * YARDS(across ? 20 : 1), sy * YARDS(across ? 1 : 20)};
                if (heading < 0 && PHYS_vectoangle(v) > 3584) {
                    heading = PHYS_vectoangle(v);
                    bodies[0].pos[0] = v[0];
                    bodies[0].pos[1] = v[1];
                }
            }
    ASSERT_GT(heading, 3584);
    framecounter += 30;
    MSND_hit(&bodies[0], 30, 0, 0);
    const MsndView v = MSND_view();
    EXPECT_EQ(v.direction, uint16_t(heading * 16)) << "above 32767: kept unsigned";
    EXPECT_EQ(v.layervolume, 127 - 4 * 20);
    for (const std::string& line : cues("hit")) EXPECT_EQ(field(line, "x"), v.direction) << line;
    // The hit body as its own listener: no direction, the louder level for a forced hit.
    maincamera.target = &bodies[0];
    framecounter += 30;
    MSND_hit(&bodies[0], 30, 0, 1);
    EXPECT_EQ(MSND_view().direction, 0);
    EXPECT_EQ(MSND_view().layervolume, 127);
}

TEST_F(MatchSounds, AFigureThrownDownThudsByWeightAndDirection) {
    // Heard by the user's player at the origin; the tackled figure 10 yards along x (heading 1024,
    // bent to 512 by the side rule) with the camera looking along +y.
    PlayerRec* user = addplayer(0, 1, 0, 0);
    PlayerRec* down = addplayer(1, 2, YARDS(10), 0);
    gamestate.offencecontrol = 0x41;
    gamestate.controlled[1] = user;
    struct Case {
        uint8_t weight;
        int32_t n, note, volume;
    } cases[] = {
        {0, 10, 66, 60}, {36, 10, 64, 60}, {200, 10, 55, 60}, {255, 10, 55, 60}, {100, 40, 61, 120}, {100, 60, 61, 127},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MSND_thudnote(c.weight), c.note) << int(c.weight);
        down->ratings.weight = c.weight;
        uint32_t stream0 = RAND_drawcount();
        PLAYER_randomsound(down, c.n);
        EXPECT_EQ(RAND_drawcount(), stream0) << "no draw on the match's stream";
        std::vector<std::string> lines = cues("thud");
        ASSERT_EQ(lines.size(), 1u) << int(c.weight);
        EXPECT_LE(std::abs(field(lines[0], "note") - c.note), 1) << lines[0];
        EXPECT_EQ(field(lines[0], "slot"), field(lines[0], "note") < 60 ? 6 : 7) << lines[0];
        EXPECT_EQ(field(lines[0], "volume"), MSND_scale(c.volume, 127 - 40)) << lines[0];
        EXPECT_EQ(field(lines[0], "x"), 512 * 16) << lines[0];
    }
    // The other side of the listener, and the variation over many thuds: three notes.
    down->body->pos[0] = -YARDS(10);
    down->ratings.weight = 100;
    std::set<int32_t> notes;
    for (int i = 0; i < 40; ++i) {
        PLAYER_randomsound(down, 20);
        std::vector<std::string> lines = cues("thud");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(field(lines[0], "x"), 2560 * 16) << lines[0];
        notes.insert(field(lines[0], "note"));
    }
    EXPECT_EQ(notes, (std::set<int32_t>{60, 61, 62}));
    // Heard from the figure itself: centred at full level; in practice and for no figure: nothing.
    gamestate.controlled[1] = down;
    PLAYER_randomsound(down, 20);
    std::vector<std::string> self = cues("thud");
    ASSERT_EQ(self.size(), 1u);
    EXPECT_EQ(field(self[0], "pan"), 16) << self[0];
    EXPECT_EQ(field(self[0], "volume"), MSND_scale(80, 127)) << self[0];
    EntryModeWord = ENTRYMODE_PRACTICE;
    PLAYER_randomsound(down, 20);
    EntryModeWord = ENTRYMODE_EXHIBITION;
    PLAYER_randomsound(nullptr, 20);
    EXPECT_TRUE(cues("thud").empty());
}

TEST_F(MatchSounds, TheListenerIsTheUsersCarrierOrTheUsersPlayer) {
    PlayerRec* carrier = addplayer(0, 1, 0, 0);
    PlayerRec* user = addplayer(0, 2, YARDS(10), 0);
    PlayerRec* defender = addplayer(1, 3, 0, YARDS(5));
    gamestate.ballcarrier = carrier;
    // A forced hit on the carrier: heard from another body it thumps (slot 7, note 65) first; heard
    // from the carrier himself it does not; with no listener a big one queues crowd reaction 11.
    struct Case {
        const char* what;
        int16_t offencecontrol, defencecontrol;
        uint8_t carriercontroller;
        PlayerRec* held;  // controller 1's player
        bool thump, reaction11;
    } cases[] = {
        {"nobody's", 0, 0, 0, nullptr, false, true},
        {"a user holds the carrier", 0, 0, PLAYERCTRL_USER | 1, carrier, false, false},
        {"the set-up gives the carrier's side to a user", 0x41, 0, 0, user, false, false},
        {"the user defends", 0, 0x41, 0, defender, true, false},
    };
    for (const Case& c : cases) {
        MSND_gamestart();
        for (int i = 0; i < 3; ++i) hit(30, 0, 0);
        gamestate.offencecontrol = c.offencecontrol;
        gamestate.defencecontrol = c.defencecontrol;
        carrier->controller = c.carriercontroller;
        gamestate.controlled[1] = c.held;
        framecounter += 30;
        MSND_hit(carrier->body, 50, 0, 1);
        std::vector<std::string> lines = cues("hit");
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines[0].find("slot=7 volume=100 x=0 y=0 note=65") != std::string::npos, c.thump) << c.what;
        EXPECT_EQ(MSND_view().layervolume, 127) << c.what;
        EXPECT_EQ(MSND_view().direction, 0) << c.what;
        EXPECT_EQ(MSND_view().reactionevent[0] == 11, c.reaction11) << c.what;
    }
    // Unforced and without a listener: the quieter level and no reaction.
    gamestate.defencecontrol = 0;
    while (MSND_view().layercount > MSND_view().layersplayed) MSND_update();
    framecounter += 30;
    MSND_hit(carrier->body, 50, 0, 0);
    EXPECT_EQ(MSND_view().layervolume, 105);
}

TEST_F(MatchSounds, ReactionsWaitInThreeSlots) {
    MSND_queue(20, 2);
    MSND_queue(10, 5);
    MSND_queue(30, 6);
    MSND_queue(5, 13);
    MsndView v = MSND_view();
    EXPECT_EQ(std::vector<int32_t>(v.reactionevent, v.reactionevent + 3), (std::vector<int32_t>{2, 5, 6}));
    frameticks = 10;
    MSND_update();
    v = MSND_view();
    EXPECT_EQ(v.reactionevent[1], 255) << "sent at 0 and freed";
    EXPECT_EQ(v.reactioncountdown[0], 10);
    MSND_queue(40, 10);
    EXPECT_EQ(MSND_view().reactionevent[1], 10) << "a freed slot takes the next";
}

TEST_F(MatchSounds, Cue41WhileRunningOnlyChangesItsTimer) {
    MSND_cue41(480, 1);
    std::vector<std::string> soft = cues("cue4");
    ASSERT_EQ(soft.size(), 2u);
    EXPECT_NE(soft[0].find("slot=41 volume=51 "), std::string::npos) << soft[0];
    EXPECT_NE(soft[1].find("slot=42 volume=109 "), std::string::npos) << soft[1];
    EXPECT_EQ(MSND_view().timer41, 480);
    EXPECT_EQ(MSND_view().timer42, 480);
    MSND_cue41(100, 0);
    EXPECT_TRUE(cues("cue41").empty()) << "not restarted";
    EXPECT_EQ(MSND_view().timer41, 100);
    EXPECT_EQ(MSND_busy(), 1);
    frameticks = 50;
    MSND_update();
    MSND_update();
    EXPECT_EQ(MSND_view().timer41, -1);
    EXPECT_EQ(MSND_busy(), 0);
    MSND_cue41(600, 0);
    std::vector<std::string> loud = cues("cue41");
    ASSERT_EQ(loud.size(), 1u);
    EXPECT_EQ(field(loud[0], "volume"), 126);
}

TEST_F(MatchSounds, CheerAndChantWaitForThreeTenthsOfTheFirstQuarter) {
    // Third and short for the visitors, at the snap.
    offenceside = 1;
    defenceside = 0;
    gamestate.down = 3;
    gamestate.gamephase = PHASE_PERIOD1;
    gamestate.periodlength = 900;
    ball.spoty = YARDS(10);
    gamestate.linetogain = YARDS(13);
    MSND_playstart();
    PlayFlags = 0;
    gamestate.secondsleft = 631;
    for (int i = 0; i < 200; ++i) MSND_update();
    EXPECT_TRUE(cues("cheer").empty());
    EXPECT_TRUE(cues("chant").empty());
    EXPECT_FALSE(MSND_view().chant);
    gamestate.secondsleft = 630;
    for (int i = 0; i < 200 && !(MSND_view().cheer && MSND_view().chant); ++i) MSND_update();
    for (int i = 0; i < 50; ++i) MSND_update();
    std::vector<std::string> crowd = cues("c");
    EXPECT_EQ(std::count_if(crowd.begin(), crowd.end(), [](const std::string& l) { return l.find("=cheer ") != l.npos; }), 1);
    EXPECT_EQ(std::count_if(crowd.begin(), crowd.end(), [](const std::string& l) { return l.find("=chant ") != l.npos; }), 1)
        << "each starts once";
    // After the play: both stop.
    MSND_setplayphase(3);
    MSND_update();
    EXPECT_FALSE(MSND_view().cheer);
    EXPECT_FALSE(MSND_view().chant);
}

TEST_F(MatchSounds, WhistleBlastsAreTimedTasks) {
    std::set<size_t> counts;
    for (int n = 0; n < 40; ++n) {
        MSND_cue11(0);
        for (int t = 0; t < 40; ++t) {
            frameticks = 1;
            TASK_tick();
            TASK_run();
        }
        std::vector<std::string> blasts = cues("cue11");
        for (const std::string& line : blasts) EXPECT_EQ(field(line, "pan"), 16);
        counts.insert(blasts.size());
    }
    EXPECT_EQ(counts, (std::set<size_t>{1, 2, 3}));
}

TEST_F(MatchSounds, StadiumMusicAndPractice) {
    struct Case {
        uint16_t stadium;
        uint32_t ticks;
        int32_t level;
        const char* expect;  // the trace's detail, or "" for none, "cue" for a random one
    } cases[] = {
        {45, 0, 127, "sample=17 length=720"},  {100, 0, 127, "sample=17 length=720"},
        {155, 0, 127, "sample=17 length=720"}, {45, 7, 127, "cue"},
        {10, 0, 127, "cue"},                   {45, 0, 0, ""},
    };
    for (const Case& c : cases) {
        STAD_id = c.stadium;
        framecounter = c.ticks;
        MSND_setsoundlevel(c.level);
        MSND_stadiumcue(540);
        std::vector<std::string> lines = cues("stadium");
        if (!*c.expect) {
            EXPECT_TRUE(lines.empty()) << c.stadium;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.stadium;
        if (std::string(c.expect) == "cue") {
            EXPECT_GE(field(lines[0], "cue"), 1);
            EXPECT_LE(field(lines[0], "cue"), 12);
            EXPECT_EQ(field(lines[0], "length"), 540);
        } else {
            EXPECT_NE(lines[0].find(c.expect), std::string::npos) << lines[0];
        }
    }
    // Practice: nothing but the play-calling moves and the whistle.
    EntryModeWord = ENTRYMODE_PRACTICE;
    MSND_setsoundlevel(127);
    MSND_stadiumcue(540);
    MSND_cue41(480, 0);
    MSND_playlist(1);
    MSND_leftcue();
    MSND_rightcue();
    std::vector<std::string> heard = cues("");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NE(heard[0].find("routine=left slot=21 volume=110 x=-2048 "), std::string::npos) << heard[0];
    EXPECT_NE(heard[1].find("routine=right slot=22 volume=110 x=2048 "), std::string::npos) << heard[1];
}

TEST_F(MatchSounds, EffectListsPlayTheirSlots) {
    struct Case {
        int32_t list;
        std::set<int32_t> slots;
        int32_t volume;
    } cases[] = {{0, {29, 30}, 127}, {1, {0, 1}, 127}, {3, {0, 1, 4}, 127}, {5, {24, 25, 28}, 126}, {6, {11}, 90}};
    for (const Case& c : cases) {
        std::set<int32_t> seen;
        for (int i = 0; i < 60; ++i) (i & 1 ? MSND_playlist2 : MSND_playlist)(c.list);
        for (const std::string& line : cues("list")) {
            seen.insert(field(line, "slot"));
            EXPECT_EQ(field(line, "volume"), c.volume);
        }
        EXPECT_EQ(seen, c.slots) << c.list;
    }
    MSND_playlist(7);
    MSND_playlist(-1);
    EXPECT_TRUE(cues("list").empty());
}

}  // namespace

// The sound cues' commentary over a started clip sequencer: every send of a game event leaves a
// speech line in the trace (said, queued, or dropped with its reason).
class MatchSoundsCommentary : public CommentaryTest {};

TEST_F(MatchSoundsCommentary, TheVisitorsLongYardageRemarkIsSentOnceWhenTheSituationArises) {
    // Second and ten for the visitors past the 25, in a close game.
    offenceside = 1;
    defenceside = 0;
    gamestate.down = 2;
    gamestate.periodlength = 900;
    gamestate.secondsleft = 300;
    ball.spoty = 30 * YARD;
    gamestate.linetogain = 40 * YARD;
    MSND_tracesilent(true);
    MSND_gamestart();
    MSND_setsoundlevel(127);
    auto remarks = [&](int ticks) {
        std::vector<std::string> lines = traced([&] {
            for (int i = 0; i < ticks; ++i) MSND_update();
        });
        int32_t n = 0;
        for (const std::string& line : lines) n += line.find("event=100.34 ") != std::string::npos;
        return n;
    };
    MSND_setplayphase(1);
    EXPECT_EQ(remarks(120), 1) << "sent when the situation arises, then not while it lasts";
    MSND_setplayphase(2);
    EXPECT_EQ(remarks(120), 0) << "nor through the snap";
    MSND_setplayphase(3);
    EXPECT_EQ(remarks(10), 0) << "the play is over";
    MSND_setplayphase(1);
    EXPECT_EQ(remarks(60), 1) << "the next play may say it again";
    gamestate.linetogain = 35 * YARD;
    EXPECT_EQ(remarks(30), 0) << "five to go: no remark";
    gamestate.linetogain = 45 * YARD;
    EXPECT_EQ(remarks(30), 1) << "fifteen to go again";
    MSND_tracesilent(false);
}
