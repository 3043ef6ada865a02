#include "presentation/reportboxes.h"

#include "../match/ruling_fixture.h"
#include "league/gamestats.h"
#include "league/injuries.h"
#include "league/penalties.h"
#include "match/liverules.h"
#include "match/nextseries.h"
#include "engine/frameclock.h"
#include "presentation/results.h"
#include "messages.h"
#include "engine/debug.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Said {
    int32_t type, kind;
    intptr_t a;
};
std::vector<Said> said;
std::vector<int32_t> crowds;
void sayplayer(int32_t type, int32_t kind, intptr_t a, intptr_t, intptr_t) { said.push_back({type, kind, a}); }
int32_t cheer(int32_t n) {
    crowds.push_back(n);
    return 0;
}

uint8_t alltime[476];     // the all-time records block

class ReportBoxes : public RulingTest {
protected:
    void SetUp() override {
        RulingTest::SetUp();
        said.clear();
        crowds.clear();
        dispresultservices = DispResultServices{sayplayer, cheer, nullptr, nullptr};
        PlayFlags = 0;
        naming(0, "BEARS", "CHI");
        naming(1, "LION", "DET");
        // The carrier (side 0, slot 1) is roster row 5, the defender (side 1, slot 1) row 7.
        TEAM_data(0)->onfield[1] = 5;
        TEAM_data(1)->onfield[1] = 7;
        player(0, 5, "SMITH", 23);
        player(0, 9, "JONES", 41);
        player(1, 7, "BROWN", 55);
    }
    void TearDown() override {
        DISP_defaultresultservices();
        MatchLink.recordsblock = nullptr;
        PlayFlags = 0;
        RulingTest::TearDown();
    }
    static void naming(int side, const char* name, const char* shortname) {
        std::strncpy(TEAM_data(side)->header.name, name, sizeof TEAM_data(side)->header.name - 1);
        std::strncpy(TEAM_data(side)->header.shortname, shortname, sizeof TEAM_data(side)->header.shortname - 1);
    }
    static void player(int side, int row, const char* name, uint8_t jersey) {
        PlayerEntry& entry = TEAM_data(side)->players[row];
        std::strncpy(entry.name, name, sizeof entry.name - 1);
        entry.jersey = jersey;
    }
    // Runs one event through the queue as the between-plays step does; the count it left.
    static uint16_t run(DispEvent event) {
        DISP_resetqueue();
        DISP_queueevent(event);
        DISP_runevent();
        return uint16_t(DISP_waitcounter());
    }
};

TEST_F(ReportBoxes, PenaltyReports) {
    // Penalty 7 is a false start, 2 a personal foul, 4 pass interference.
    struct Row {
        const char* name;
        int32_t kind, result;
        bool bydefender;
        uint32_t flags;
        const char* text;
        int32_t team;
        std::vector<int32_t> crowd;
    } rows[] = {
        {"accepted, offence", 7, 0, false, 0, "FALSE START ON #23 OFFENSE WAS ACCEPTED.", 0, {}},
        {"declined, defence", 7, 1, true, 0, "FALSE START ON #55 DEFENSE WAS DECLINED.", 1, {}},
        {"enforced", 7, 2, false, 0, "FALSE START ON #23 OFFENSE.", 0, {}},
        {"choice open", 7, 3, false, 0, "FALSE START ON #23 OFFENSE.", 0, {}},
        {"any other result accepts", 7, 9, false, 0, "FALSE START ON #23 OFFENSE WAS ACCEPTED.", 0, {}},
        // Play-flag bit 0 turns the rule round.
        {"bit 0, offence", 7, 0, false, 1, "FALSE START ON #23 DEFENSE WAS ACCEPTED.", 0, {}},
        {"bit 0, defence", 7, 0, true, 1, "FALSE START ON #55 OFFENSE WAS ACCEPTED.", 1, {}},
        {"kind 2 cheers", 2, 0, true, 0, "PERSONAL FOUL ON #55 DEFENSE WAS ACCEPTED.", 1, {3}},
        {"kind 4 the reverse", 4, 0, true, 0, "PASS INTERFERENCE ON #55 DEFENSE WAS ACCEPTED.", 1, {13}},
    };
    for (const Row& row : rows) {
        said.clear();
        crowds.clear();
        PlayFlags = row.flags;
        PlayerRec* who = row.bydefender ? defender : carrier;
        EXPECT_EQ(run(DispEvent{DISP_evpenalty, {row.kind, DISP_playerarg(who), row.result}, 175}), 175) << row.name;
        EXPECT_STREQ(DISP_reporttext(), row.text) << row.name;
        EXPECT_EQ(DISP_reportteam(), row.team) << row.name;
        EXPECT_EQ(DISP_getmsgactive(), 1) << row.name;
        EXPECT_EQ(crowds, row.crowd) << row.name;
        ASSERT_EQ(said.size(), 1u) << row.name;
        EXPECT_EQ(said[0].type, 1) << row.name;
        EXPECT_EQ(said[0].kind, PEN_info(row.kind).report) << row.name;
        EXPECT_EQ(said[0].a, reinterpret_cast<intptr_t>(who)) << row.name;
    }
    // With side 0 in possession's opponent the crowd calls swap.
    offenceside = 1;
    defenceside = 0;
    crowds.clear();
    run(DispEvent{DISP_evpenalty, {2, DISP_playerarg(carrier), 0}, 175});
    EXPECT_EQ(crowds, std::vector<int32_t>{13});
    // The banner prefix leads the sentence.
    DISP_setbigmsg("FLAG! ");
    run(DispEvent{DISP_evpenalty, {7, DISP_playerarg(carrier), 2}, 175});
    EXPECT_STREQ(DISP_reporttext(), "FLAG! FALSE START ON #23 DEFENSE.");
}

TEST_F(ReportBoxes, PenaltyNamesAndBodyPartsAreFilledUpperCase) {
    auto upper = [](const char* text) {
        if (!text || !*text) return false;
        for (const char* c = text; *c; c++)
            if (std::islower(static_cast<unsigned char>(*c))) return false;
        return true;
    };
    for (int id = 0; id < PENALTY_IDS; id++) EXPECT_TRUE(upper(PEN_info(id).name)) << id;
    for (int type = 0; type < INJURY_TYPES; type++) EXPECT_TRUE(upper(INJ_bodypartname(INJ_bodypart(type)))) << type;
    EXPECT_STREQ(INJ_bodypartname(-1), "");
    EXPECT_STREQ(INJ_bodypartname(11), "");
}

TEST_F(ReportBoxes, ReviewsAndTimeOuts) {
    ball.spoty = -12 * YARD;   // the offence's 38
    struct Row {
        const char* name;
        DispEvent event;
        const char* text;
        int32_t team;
    } rows[] = {
        {"a penalty discussed", {DISP_evdiscuss, {0, 0, 0}, 350}, "THE REFEREES WANT TO DISCUSS A PENALTY.", 1},
        {"a challenge", {DISP_evdiscuss, {1, 0, 0}, 175},
         "THERE WAS A CHALLENGE TO THE CALL. THE REFEREES ARE REVIEWING THE PLAY.", 1},
        {"out of bounds", {DISP_evdiscuss, {2, 0, 0}, 175}, "THE PLAYER HAS BEEN RULED OUT OF BOUNDS AT THE CHI 38.", 1},
        {"in the end zone", {DISP_evdiscuss, {2, 1, 0}, 175}, "THE PLAYER HAS BEEN RULED IN THE ENDZONE. TOUCHDOWN.", 1},
        {"not in the end zone", {DISP_evdiscuss, {2, 2, 0}, 175},
         "THE PLAYER HAS BEEN RULED NOT IN THE ENDZONE. NO TOUCHDOWN.", 1},
        {"overturned", {DISP_evoverturned, {0, 0, 0}, 175}, "THE PENALTY WAS OVERTURNED. NO PENALTY ON THE PLAY.", 1},
        {"a name ending in S", {DISP_evtimeout, {0, 2, 0}, 175}, "BEARS CALL A TIMEOUT. 2 REMAINING.", 0},
        {"any other name", {DISP_evtimeout, {1, 1, 0}, 175}, "LION CALLS A TIMEOUT. 1 REMAINING.", 1},
        {"none left", {DISP_evtimeout, {1, 0, 0}, 175}, "LION CALLS A TIMEOUT. NONE REMAINING.", 1},
        {"an injury time-out", {DISP_evtimeout, {0, 1, 1}, 175}, "INJURY TIMEOUT: BEARS ASSESSED A TIMEOUT. 1 REMAINING.", 0},
        {"a substitution", {DISP_evsubstitution, {0, 9, 5}, 175}, "JONES HAS BEEN SUBSTITUTED FOR SMITH.", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(run(row.event), row.event.count) << row.name;
        EXPECT_STREQ(DISP_reporttext(), row.text) << row.name;
        EXPECT_EQ(DISP_reportteam(), row.team) << row.name;
        EXPECT_EQ(DISP_getmsgactive(), 1) << row.name;
    }
    // The league's own names are in mixed case: the plural is told by its last letter in either case.
    naming(0, "Prospectors", "PRO");
    naming(1, "Lynx", "LYN");
    run(DispEvent{DISP_evtimeout, {0, 2, 0}, 175});
    EXPECT_STREQ(DISP_reporttext(), "Prospectors CALL A TIMEOUT. 2 REMAINING.");
    run(DispEvent{DISP_evtimeout, {1, 1, 0}, 175});
    EXPECT_STREQ(DISP_reporttext(), "Lynx CALLS A TIMEOUT. 1 REMAINING.");
    naming(0, "BEARS", "CHI");
    naming(1, "LION", "DET");
    // A ruling outside the three shows nothing.
    run(DispEvent{DISP_evdiscuss, {2, 3, 0}, 175});
    EXPECT_EQ(DISP_getmsgactive(), 0);
    // A time-out tells the commentary which side called it.
    said.clear();
    run(DispEvent{DISP_evtimeout, {1, 2, 0}, 175});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].type, 1);
    EXPECT_EQ(said[0].kind, 22);
    EXPECT_EQ(said[0].a, 1);
}

TEST_F(ReportBoxes, InjuryTextsByType) {
    struct Row {
        uint8_t type;
        const char* text;
    } rows[] = {
        {0, "INJURY REPORT: SMITH SEEMS TO BE FAVORING HIS ANKLE."},
        {15, "INJURY REPORT: SMITH SEEMS TO BE FAVORING HIS ANKLE."},
        {16, "INJURY REPORT: SMITH APPEARED TO CLUTCH HIS ANKLE AS HE WENT DOWN."},
        {29, "INJURY REPORT: SMITH APPEARED TO CLUTCH HIS ANKLE AS HE WENT DOWN."},
        {30, "INJURY REPORT: SMITH WENT DOWN HARD AND MAY HAVE INJURED HIS ARM."},
        {61, "INJURY REPORT: SMITH MAY HAVE SERIOUSLY INJURED HIS KNEE."},
        {79, "INJURY REPORT: SMITH APPEARS TO HAVE SERIOUSLY INJURED HIS ACL."},
        // Past the table: the last text and no body part.
        {80, "INJURY REPORT: SMITH APPEARS TO HAVE SERIOUSLY INJURED HIS ."},
        {81, "INJURY REPORT: SMITH APPEARS TO HAVE SERIOUSLY INJURED HIS ."},
        {255, "INJURY REPORT: SMITH APPEARS TO HAVE SERIOUSLY INJURED HIS ."},
    };
    for (const Row& row : rows) {
        TEAM_data(0)->injuries[2][2] = row.type;
        // The carrier is not on the field as row 5 here (row 4 is): no camera, only the box.
        TEAM_data(0)->onfield[1] = 4;
        EXPECT_EQ(run(DispEvent{DISP_evinjury, {0, 2, 5}, 175}), 175) << int(row.type);
        std::string expected = row.text;
        // The part follows the type's body part; spell it from the league's table.
        std::string part = INJ_bodypartname(INJ_bodypart(row.type));
        size_t his = expected.rfind("HIS ");
        size_t end = expected.find_first_of(" .", his + 4);
        expected = expected.substr(0, his + 4) + part + expected.substr(end);
        EXPECT_STREQ(DISP_reporttext(), expected.c_str()) << int(row.type);
        EXPECT_EQ(DISP_reportteam(), 0);
    }
    // Bands by the table's edges.
    for (int type : {0, 15}) EXPECT_STREQ(DISP_injurytext(type), DISP_injurytext(0));
    EXPECT_STRNE(DISP_injurytext(16), DISP_injurytext(15));
    EXPECT_STREQ(DISP_injurytext(80), DISP_injurytext(73));
    EXPECT_STREQ(DISP_injurytext(81), DISP_injurytext(80));
    // A slot outside the four shows nothing.
    run(DispEvent{DISP_evinjury, {0, INJURY_SLOTS, 5}, 175});
    EXPECT_EQ(DISP_getmsgactive(), 0);
}

TEST_F(ReportBoxes, RecordCards) {
    MatchLink.recordsblock = [] { return alltime; };
    std::memset(alltime, 0, sizeof alltime);
    // The all-time table after the check wrote the new holder: record 1 (rush) and 9 (interceptions).
    std::memcpy(alltime + 13 * 1, "SMITH", 5);
    alltime[182 + 2] = 88;
    std::memcpy(alltime + 13 * 9, "BROWN", 5);
    alltime[182 + 18] = 4;
    struct Row {
        int32_t kind, value;
        const char* previous;
        const char* text;
    } rows[] = {
        {1, 75, "OLD HOLDER", "LONGEST RUSH|SMITH|88 YDS|OLD HOLDER|75 YDS"},
        {9, 3, "OLD THIEF", "MOST INTS|BROWN|4|OLD THIEF|3"},
        // A kind past the twelve titles has none (and is not in yards).
        {12, 7, "X", "||0|X|7"},
    };
    for (const Row& row : rows) {
        DISP_resetqueue();
        DISP_queuerecord(row.kind, 0, row.value, row.previous);
        EXPECT_EQ(DISP_namesinuse(), 1) << row.kind;
        DISP_runevent();
        EXPECT_EQ(DISP_waitcounter(), 175);
        EXPECT_STREQ(DISP_reporttext(), row.text) << row.kind;
        EXPECT_EQ(DISP_reportteam(), 0) << "the card is the holder's side's" << row.kind;
        EXPECT_EQ(DISP_namesinuse(), 0) << row.kind;       // freed when it ran
    }
    // A copy is cut within its 20 bytes.
    int32_t n = DISP_copyname("A NAME MUCH LONGER THAN TWENTY BYTES");
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::strlen(DISP_namecopy(n)), size_t(DISP_NAMECOPY - 1));
    DISP_freename(n);
    // Copies of events that never ran are freed when the queue is emptied.
    for (int i = 0; i < 3; i++) DISP_queuerecord(0, 0, 10, "SOMEONE");
    EXPECT_EQ(DISP_namesinuse(), 3);
    DISP_resetqueue();
    EXPECT_EQ(DISP_namesinuse(), 0);
    // A full queue refuses the event and keeps no copy.
    TEST_clearmessages();
    TEST_collectmessages();
    for (int i = 0; i < DISP_QUEUESIZE; i++) DISP_queueevent(DispEvent{DISP_evdone, {0, 0, 0}, 1});
    DISP_queuerecord(0, 0, 10, "SOMEONE");
    EXPECT_EQ(DISP_namesinuse(), 0);
    DBG_setsink(nullptr);
}

TEST_F(ReportBoxes, ReportsHoldTheDisplayForTheirCount) {
    // Through the match's dead-ball flow, 2 ticks a step: the first report holds the display until
    // its 175 ticks run out and the next one runs 175 ticks after it.
    DISP_resetqueue();
    DISP_queueevent(DispEvent{DISP_evoverturned, {0, 0, 0}, 175});
    DISP_queueevent(DispEvent{DISP_evtimeout, {0, 2, 0}, 175});
    frameticks = 2;
    pcallscreen = 0;
    std::string first;
    int32_t ticks = 0;
    for (int step = 0; step < 400; step++) {
        deadballtimer = 1;
        AI_deadballflow();
        if (first.empty()) {
            first = DISP_reporttext();
            continue;
        }
        ticks += 2;
        if (first != DISP_reporttext()) break;
        EXPECT_EQ(DISP_getmsgactive(), DISP_waitcounter() > 0 ? 1 : 0) << ticks;
    }
    EXPECT_EQ(first, "THE PENALTY WAS OVERTURNED. NO PENALTY ON THE PLAY.");
    EXPECT_EQ(ticks, 176);     // the step after the count ran out
    EXPECT_STREQ(DISP_reporttext(), "BEARS CALL A TIMEOUT. 2 REMAINING.");
    deadballtimer = 0;
}

TEST_F(ReportBoxes, TheEndOfAPeriodHoldsTheDisplayLongEnoughToBeRead) {
    // The period's message and the trivia queued behind it, through the dead-ball flow, 2 ticks a
    // step: the message holds the display like a result box; the trivia runs only after it.
    for (int16_t period : {PHASE_PERIOD1, PHASE_PERIOD3, PHASE_PERIOD4}) {
        SCOPED_TRACE(period);
        DISP_resetqueue();
        gamestate.gamephase = period;
        TEAM_data(0)->score = 10;
        TEAM_data(1)->score = 3;
        DISP_queueevent(DispEvent{DISP_evendperiod, {period, 0, 0}, 50});
        DISP_queueevent(DispEvent{DISP_evtrivia, {period, 0, 0}, 1});
        frameticks = 2;
        pcallscreen = 0;
        deadballtimer = 1;
        AI_deadballflow();
        const int16_t behind = DISP_queuelength();     // the trivia, or the game's end reports
        EXPECT_GE(behind, 1);
        int32_t held = 0;
        for (int step = 0; step < 400 && DISP_getmsgactive(); step++) {
            EXPECT_EQ(DISP_queuelength(), behind) << held;
            held += 2;
            deadballtimer = 1;
            AI_deadballflow();
        }
        EXPECT_GE(held, 170) << "about three seconds";
        EXPECT_LE(held, 178);
    }
    deadballtimer = 0;
}

TEST_F(ReportBoxes, TheGameOverReportsRunWhenThePlayFlowHadStopped) {
    // The period ended while the flow stood at 0 (a screen was open): a box still holds the display
    // and the score checks wait behind it. They run, and the match reaches its end sequence, with
    // the play-calling screen open or shut.
    for (int16_t screen : {0, 1}) {
        SCOPED_TRACE(screen);
        DISP_resetqueue();
        DISP_queueevent(DispEvent{DISP_evtimeout, {0, 2, 0}, 60});
        DISP_queueevent(DispEvent{DISP_evscorechecks, {0, 0, 0}, 15});
        DISP_runevent();
        ASSERT_EQ(DISP_getmsgactive(), 1);
        gamestate.gamephase = PHASE_GAMEOVER;
        deadballtimer = 0;
        pcallscreen = screen;
        frameticks = 2;
        int steps = 0;
        for (; steps < 400 && gamestate.gamephase != PHASE_ENDSEQUENCE; steps++) AI_deadballflow();
        EXPECT_EQ(gamestate.gamephase, PHASE_ENDSEQUENCE) << "after " << steps << " steps";
        EXPECT_LT(steps, 100);
    }
    pcallscreen = 0;
    deadballtimer = 0;
}

TEST_F(ReportBoxes, AFlagLeftUndecidedIsEnforcedBeforeTheNextPlay) {
    // The play ends under a flag, and its panel is lost (no link queues it): the dead-ball flow
    // enforces the penalty before it starts the next play, so the ball can be spotted again.
    const auto savedreport = MatchLink.penaltyreport;
    const auto savedpanel = MatchLink.penaltypanel;
    MatchLink.penaltyreport = nullptr;
    MatchLink.penaltypanel = nullptr;
    const int32_t level = PEN_level(PEN_OFFSIDES);
    PEN_setlevel(PEN_OFFSIDES, 7);
    for (int i = 0; i < 400 && !PEN_flagpending(); i++) PEN_roll(PEN_OFFSIDES, defender, 0, 0);
    PEN_setlevel(PEN_OFFSIDES, level);
    ASSERT_TRUE(PEN_flagpending());
    ASSERT_EQ(PEN_afterplay(), 1);
    ASSERT_TRUE(PEN_done());
    DISP_resetqueue();
    PlayFlags = PLAYFLAG_ADJUDICATED;
    gamestate.deadballdelay = 0;
    deadballtimer = 0;
    pcallscreen = 0;
    frameticks = 2;
    int steps = 0;
    for (; steps < 100 && pcallscreen == 0; steps++) AI_deadballflow();
    EXPECT_EQ(pcallscreen, 1) << "the next play's screen never opened";
    EXPECT_FALSE(PEN_flagpending()) << "the next play began under a flag nobody decided";
    EXPECT_EQ(PEN_flagcount(), 0);
    PEN_reset();
    pcallscreen = 0;
    deadballtimer = 0;
    PlayFlags = 0;
    MatchLink.penaltyreport = savedreport;
    MatchLink.penaltypanel = savedpanel;
}

TEST_F(ReportBoxes, ReportHooksQueueTheirEvents) {
    // The review: its first box (a penalty discussed at 350 ticks, a challenge at 175), then the ruling.
    DISP_resetqueue();
    gamestate.reviewkind = REVIEW_SIDELINE;
    DISP_queuereview(350, 0);
    DISP_queuereview(175, 0);
    DISP_queuereview(0, 1);
    gamestate.reviewkind = REVIEW_GOALLINE;
    gamestate.outcome.result = RESULT_TOUCHDOWN;
    DISP_queuereview(0, 1);
    gamestate.outcome.result = 0;
    DISP_queuereview(0, 1);
    struct Want {
        int32_t what, ruling;
        uint16_t count;
    } wants[] = {{0, 0, 350}, {1, 0, 175}, {2, 0, 175}, {2, 1, 175}, {2, 2, 175}};
    for (const Want& want : wants) {
        DispEvent out;
        DISP_takeevent(&out);
        EXPECT_EQ(out.routine, DISP_evdiscuss);
        EXPECT_EQ(out.args[0], want.what);
        EXPECT_EQ(out.args[1], want.ruling);
        EXPECT_EQ(out.count, want.count);
    }
    // A penalty report is enforced unless its choice opens.
    DISP_queuepenaltyreport(7);
    DISP_queueevent(DispEvent{DISP_evdone, {0, 0, 0}, 45});
    DISP_penaltychoiceopen();
    DispEvent out;
    DISP_takeevent(&out);
    EXPECT_EQ(out.routine, DISP_evpenalty);
    EXPECT_EQ(out.args[2], DISP_PENALTY_OPEN);
    DISP_resetqueue();
    DISP_queuepenaltyreport(7);
    DISP_takeevent(&out);
    EXPECT_EQ(out.args[2], DISP_PENALTY_ENFORCED);
    // An injury finds the player's slot by his id; the substitution follows with both rows.
    TeamRecord* team = TEAM_data(0);
    for (auto& slot : team->injuries) slot[0] = slot[1] = 0xFF;     // free
    team->ids[5] = 1234;
    team->ids[6] = PLAYERID_NONE;
    team->injuries[3][0] = uint8_t(1234 & 0xFF);
    team->injuries[3][1] = uint8_t(1234 >> 8);
    DISP_resetqueue();
    DISP_queueinjury(0, 5, 0);
    DISP_takeevent(&out);
    EXPECT_EQ(out.routine, DISP_evinjury);
    EXPECT_EQ(out.args[1], 3);
    EXPECT_EQ(out.args[2], 5);
    EXPECT_EQ(out.count, 0);
    // No replacement recorded for that slot: no substitution box.
    DISP_queuesubstitution(0, 175);
    EXPECT_FALSE(DISP_haseventqueued());
    // An injured row without an injury slot queues nothing.
    DISP_queueinjury(0, 6, 175);
    EXPECT_FALSE(DISP_haseventqueued());
}

}  // namespace
