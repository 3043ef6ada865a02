// The franchise off-season over the built league: the phase machine and the coaches' hand-over
// questions, the roster rules (counts, cuts, the computer's depth chart, the fill), retirements and
// releases, free agency day by day, and whole off-seasons driven from one season to the next with a
// ledger of every player checked after every phase.
#include "modes/franchisephases.h"

#include "engine/savestore.h"
#include "league/injuries.h"
#include "league/savedgame.h"
#include "league/savefiles.h"
#include "league/playerindex.h"
#include "league/rosterdb.h"
#include "league/seasonstats.h"
#include "menus/franchisehub.h"
#include "modes/coaches.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/draft.h"
#include "modes/franchise.h"
#include "modes/freeagency.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/news.h"
#include "modes/resign.h"
#include "modes/retire.h"
#include "modes/rosterrules.h"
#include "modes/seasondriver.h"
#include "modes/seasonrec.h"
#include "modes/seasonweek.h"
#include "modes/trades.h"
#include "ui/msgbox.h"

#include "league_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The boxes the franchise code shows, answered from a script (-1 once it runs out).
std::vector<int> answers;
std::vector<std::string> asked;
int scriptedanswer(const MsgBoxDesc* desc)
{
    asked.push_back(desc->lines[0] ? desc->lines[0] : "");
    if (answers.empty())
        return -1;
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
}

class Offseason : public LeagueTest {
protected:
    Offseason() : LeagueTest({.prefix = "tolvar-offseason-", .settings = true, .season = true, .arena = {0, 48u << 20, 4096, 8}}) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LeagueTest::SetUp());
        answers.clear();
        asked.clear();
        FRAN_setaskroutine(scriptedanswer);
        SAVEDIR_setpath((folder.string() + "/").c_str());
    }
    static std::vector<uint8_t> slotbytes(const char* item, size_t size)
    {
        const uint8_t* p = SAVE_findchunk(item, FRAN_slot());
        return p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{};
    }
    void start(const uint8_t* teams, int count)
    {
        FRANDRV_start(teams, count);
        FRANDRV_beginseason();
        r = FRAN_get();
        ASSERT_NE(r, nullptr);
        // The built league's payrolls start within the first season's cap.
        for (int t = 0; t < FRAN_TEAMS; t++) {
            ASSERT_GT(payroll(t), 0);
            ASSERT_LE(payroll(t), FRAN_salarycap()) << "team " << t;
        }
        NEWS_create(320);
        FRAN_endseason();
        ASSERT_EQ(FRAN_phase(), 8);
        snapshot();
    }
    void TearDown() override
    {
        FRAN_setaskroutine(nullptr);
        SaveFileHooks = SaveFileServices{};
        SAVEDIR_setpath(nullptr);
        FRAN_enddelegation();
        FA_end();
        FA_endflags();
        NEWS_free();
        FRANDRV_stop();
        SEAS_flushplayers();
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        FA_evictions(nullptr, true);
        LeagueTest::TearDown();
    }

    // Every player known at the start is on exactly one roster or the list, or gone for good.
    void snapshot()
    {
        known.clear();
        gone.clear();
        for (auto [id, place] : places())
            known.insert(id);
    }
    std::map<uint16_t, int> places()
    {
        std::map<uint16_t, int> at;
        for (int t = 0; t < FRAN_TEAMS; t++) {
            const uint16_t* ids = FROST_ids(t);
            for (int s = 0; s < ROSTER_SLOTS && ids[s] != PLAYERID_NONE; s++) {
                EXPECT_TRUE(at.emplace(ids[s], t).second) << "player " << ids[s] << " twice";
            }
            for (int s = ROST_count(ids); s < ROSTER_SLOTS; s++) {
                EXPECT_EQ(ids[s], PLAYERID_NONE) << "gap in team " << t;
                EXPECT_EQ(FRAN_contract(t, s), 0u) << "contract word left in empty slot " << s << " of team " << t;
            }
        }
        for (int n = 0; n < FREEAGENT_COUNT; n++) {
            uint16_t id = ROST_freeagentid(n);
            if (id == PLAYERID_NONE)
                break;
            EXPECT_TRUE(at.emplace(id, 255).second) << "player " << id << " twice";
        }
        return at;
    }
    void ledger(const char* when)
    {
        SCOPED_TRACE(when);
        auto at = places();
        for (auto [id, place] : at) {
            EXPECT_FALSE(gone.count(id)) << "player " << id << " came back";
            known.insert(id);
        }
        for (uint16_t id : known)
            if (!at.count(id))
                gone.insert(id);
        EXPECT_EQ(at.size() + gone.size(), known.size());
        // The index agrees with the lists.
        PIDX_open();
        for (int t = 0; t < FRAN_TEAMS; t++) {
            const uint16_t* ids = FROST_ids(t);
            for (int s = 0; s < ROSTER_SLOTS && ids[s] != PLAYERID_NONE; s++) {
                EXPECT_EQ(PIDX_team(ids[s]), t);
                EXPECT_EQ(PIDX_slot(ids[s]), s);
            }
        }
        PIDX_close();
    }
    int payroll(int t)
    {
        static TeamRecord team;
        FROST_loadteam(t, team);
        return FRAN_payroll(t, team);
    }
    // The phases from the current one to 19 as the hub and the phase screens drive them.
    void drivephases(std::vector<int>* seen)
    {
        while (FRAN_phase() != FRANPHASE_DEPTHCHART) {
            int p = FRAN_phase();
            FRANDRV_phasework();
            EXPECT_TRUE(FRAN_phasedone()) << "phase " << p;
            FRAN_advancephase();
            ASSERT_EQ(FRAN_phase(), p + 1);
            if (seen)
                seen->push_back(FRAN_phase());
            ASSERT_NO_FATAL_FAILURE(afterphase(p));
        }
    }
    // The checks at the exit of phase p: the ledger, the cap and roster sizes of 15 and 18, the
    // prospects of the class once 18 has signed or released them.
    void afterphase(int p)
    {
        ledger(FRANHUB_currentcaption());
        if (p == FRANPHASE_FREEAGENCY || p == FRANPHASE_DRAFTSIGNING)
            for (int t = 0; t < FRAN_TEAMS; t++) {
                EXPECT_LE(FROST_count(t), ROSTER_SLOTS) << "team " << t;
                if (FRAN_coachofteam(t) == FRAN_NOCOACH) {
                    EXPECT_LE(payroll(t), FRAN_salarycap()) << "phase " << p << " team " << t;
                }
            }
        if (p == FRANPHASE_DRAFT) {
            // The class enters free agency when phase 18 closes: evictions counted from here.
            classbefore = DRAFT_currentclass();
            FA_evictions(nullptr, true);
        }
        if (p == FRANPHASE_DRAFTSIGNING) {
            ASSERT_NO_FATAL_FAILURE(prospectledger(classbefore));
        }
    }
    // Every prospect of the class just drafted is on one roster, on the free-agent list, or was
    // evicted from the full list (the check runs once phase 19's fill has signed its players).
    void prospectledger(int cls)
    {
        auto at = places();
        const uint16_t* evicted = nullptr;
        int evictions = FA_evictions(&evicted, false);
        std::set<uint16_t> out(evicted, evicted + evictions);
        int rostered = 0;
        for (int g = 0; g < DRAFT_CLASSSIZE; g++) {
            uint16_t id = DRAFT_prospectid(cls, g);
            auto it = at.find(id);
            EXPECT_TRUE(it != at.end() || out.count(id)) << "prospect " << g << " lost";
            rostered += it != at.end() && it->second != 255;
        }
        EXPECT_GT(rostered, 0);
    }
    static uint16_t firstofgroup(int t, int group, int skip = 0)
    {
        const uint16_t* ids = FROST_ids(t);
        for (int s = 0; s < ROSTER_SLOTS && ids[s] != PLAYERID_NONE; s++)
            if (POS_rostergroup(PLAYER_poscode(*ROST_player(ids[s]))) == group && skip-- == 0)
                return ids[s];
        return PLAYERID_NONE;
    }
    static void injure(uint16_t id, int kind)
    {
        std::array<uint8_t, SINJ_SIZE> block{};
        SINJ_store(block);
        int count = block[0] | block[1] << 8;
        uint8_t* e = &block[2 + 4 * count];
        e[0] = uint8_t(id), e[1] = uint8_t(id >> 8), e[2] = uint8_t(kind), e[3] = 0x45;
        count++;
        block[0] = uint8_t(count), block[1] = uint8_t(count >> 8);
        SINJ_create(block);
    }
    // Releases free agents' worth of players until the list is full.
    void filllist()
    {
        for (int t = 0; FA_count() < FREEAGENT_COUNT; t = (t + 1) % FRAN_TEAMS) {
            const uint16_t* ids = FROST_ids(t);
            int n = ROST_count(ids);
            ASSERT_GT(n, 0);
            ASSERT_EQ(ROSTER_release(t, ids[n - 1]), 1);
        }
    }

    // Two off-seasons and the season between them, every phase in order.
    void runseasons(int seasons = 2)
    {
        for (int season = 0; season < seasons; season++) {
            SCOPED_TRACE(season);
            std::vector<int> seen;
            ASSERT_NO_FATAL_FAILURE(drivephases(&seen));
            EXPECT_EQ(seen, (std::vector<int>{9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
            checkfilled();
            int year = r->season;
            FRAN_newseason();
            EXPECT_EQ(FRAN_phase(), FRANPHASE_HUB);
            EXPECT_EQ(r->prevphase, FRANPHASE_DEPTHCHART);
            int games = 0;
            for (const ScheduleEntry& e : SeasonRecord.schedule[0])
                games += e.team1 != SLOT_NONE;
            EXPECT_GT(games, 0);
            ledger("new season");
            FRANDRV_beginseason();
            NEWS_create(320);
            FRAN_endseason();
            EXPECT_EQ(r->season, year + 1);
            ledger("season end");
        }
    }

    // After phase 19's fill: every computer-run team within the cap, at most 55 and at its minimums. Until the
    // draft brings new players in, a group may run out of free agents: a team is short only of
    // groups the list has nobody left for.
    void checkfilled()
    {
        static TeamRecord team;
        for (int t = 0; t < FRAN_TEAMS; t++) {
            if (FRAN_coachofteam(t) != FRAN_NOCOACH)
                continue;
            FROST_loadteam(t, team);
            EXPECT_LE(FROST_count(t), ROSTER_SLOTS);
            EXPECT_LE(FRAN_payroll(t, team), FRAN_salarycap()) << "team " << t;
            for (int g = 0; g < ROSTER_GROUPS; g++)
                if (ROSTER_countgroup(t, team, g, 0) < ROSTER_mincount(g)) {
                    EXPECT_EQ(freeagentsof(g), 0) << "team " << t << diagnose(t, team);
                }
        }
    }

    static int freeagentsof(int group)
    {
        int count = 0;
        for (int n = 0; n < FA_count(); n++)
            count += POS_rostergroup(PLAYER_poscode(*ROST_player(ROST_freeagentid(n)))) == group;
        return count;
    }
    std::string diagnose(int t, const TeamRecord& team)
    {
        std::string out = " payroll " + std::to_string(FRAN_payroll(t, team)) + " cap " + std::to_string(FRAN_salarycap()) +
                          " count " + std::to_string(FROST_count(t)) + " short:";
        for (int g = 0; g < ROSTER_GROUPS; g++)
            if (ROSTER_countgroup(t, team, g, 0) < ROSTER_mincount(g))
                out += std::string(" ") + POS_groupname(g) + "=" + std::to_string(ROSTER_countgroup(t, team, g, 0));
        int fa[17] = {};
        for (int n = 0; n < FA_count(); n++)
            fa[POS_rostergroup(PLAYER_poscode(*ROST_player(ROST_freeagentid(n))))]++;
        out += " fa:";
        for (int g = 0; g < 17; g++)
            out += " " + std::to_string(fa[g]);
        return out;
    }

    FranchiseRec* r = nullptr;
    std::set<uint16_t> known, gone;
    int classbefore = 0;
};

TEST_F(Offseason, PhaseTables)
{
    struct Row {
        int phase, next;
    };
    const Row rows[] = {{7, 21}, {8, 9}, {9, 10}, {10, 11}, {11, 12}, {12, 13}, {13, 14}, {14, 15},
                        {15, 16}, {16, 17}, {17, 18}, {18, 19}, {19, 21}, {20, 21}, {21, 21}};
    for (const Row& row : rows)
        EXPECT_EQ(FRAN_nextphase(row.phase), row.next) << row.phase;
    EXPECT_EQ(ROSTER_lineupslots(3), 2);
    EXPECT_EQ(ROSTER_lineupslots(0), 1);
    int slots = 0, minimum = 0;
    for (int g = 0; g < ROSTER_GROUPS; g++)
        slots += ROSTER_lineupslots(g), minimum += ROSTER_mincount(g);
    EXPECT_EQ(slots, LINEUP_SLOTS);
    EXPECT_EQ(minimum, 36);
}

TEST_F(Offseason, DelegationWalk)
{
    const uint8_t teams[] = {3, 9};
    ASSERT_NO_FATAL_FAILURE(start(teams, 2));
    int c2 = FRAN_addcoach("R. OSTVIK");
    FRAN_setcoachteam(c2, 17);
    FRAN_setphase(FRANPHASE_FREEAGENCY);
    struct Row {
        std::vector<int> script;
        uint32_t delegated;
        int questions;
    };
    const Row rows[] = {
        {{2}, 0b111, 1},            // yes to remaining: nobody else is asked
        {{3}, 0b000, 1},            // no to remaining
        {{0, 1, 0}, 0b101, 3},
        {{0, -1, 1}, 0b011, 3},     // a closed box repeats the last answer
        {{1, 2}, 0b110, 2},
        {{-1, -1, -1}, 0b000, 3},   // closed with nothing said yet: not delegated
    };
    for (const Row& row : rows) {
        answers = row.script;
        asked.clear();
        FRAN_askdelegation();
        ASSERT_NE(FRAN_getdelegation(), nullptr);
        EXPECT_EQ(*FRAN_getdelegation(), row.delegated);
        EXPECT_EQ(int(asked.size()), row.questions);
        EXPECT_EQ(asked[0], "COACH T. BRANDVOLD, WOULD YOU LIKE THE CPU TO SIGN FREE-AGENTS FOR YOUR TEAM?");
        EXPECT_EQ(FRAN_cpudelegated(3), bool(row.delegated & 1));
        if (row.delegated & 1 && row.delegated != 0b111) {
            EXPECT_FALSE(FRAN_isdelegatedbit(r->curcoach)) << "current coach left on a delegated entry";
        }
        FRAN_setcurcoach(0);
        FRAN_enddelegation();
    }
    // Phase 13 asks twice: propose, then accept.
    FRAN_setphase(FRANPHASE_PROPOSEDTRADES);
    answers = {3, 3};
    asked.clear();
    FRAN_phaseenter(FRANPHASE_PROPOSEDTRADES);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("PROPOSE TRADES"), std::string::npos);
    EXPECT_NE(asked[1].find("ACCEPT TRADES"), std::string::npos);
    FRAN_phaseexit(FRANPHASE_PROPOSEDTRADES);
    // Nothing is asked at the highest skill level.
    SeasonRecord.skill = 3;
    FRAN_setphase(FRANPHASE_FREEAGENCY);
    asked.clear();
    FRAN_askdelegation();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(FRAN_getdelegation(), nullptr);
}

TEST_F(Offseason, AdvanceRulesAndConfirmations)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    EXPECT_STREQ(FRANHUB_currentcaption(), "START RETIREMENT");
    FRAN_advancephase();
    ASSERT_EQ(FRAN_phase(), 9);
    EXPECT_TRUE(FRAN_canadvance());
    // Phase 9 is done at once: closed by the hub, and phase 10's entry waits for the hub.
    FRAN_advanceifdone();
    EXPECT_EQ(FRAN_phase(), 10);
    EXPECT_STREQ(FRANHUB_currentcaption(), "START RE-SIGNING");
    FRAN_advanceifdone();
    EXPECT_EQ(FRAN_phase(), 10);
    FRAN_advancephase();
    FRAN_advancephase();
    FRAN_advancephase();
    FRAN_advancephase();
    ASSERT_EQ(FRAN_phase(), 14);
    EXPECT_FALSE(FRAN_canadvance());
    EXPECT_NE(FA_getflags(), nullptr);
    FRAN_advanceifdone();
    EXPECT_EQ(FA_getflags(), nullptr) << "phase 14 frees the flag set";
    FRAN_enteroffseason();
    EXPECT_NE(FA_getflags(), nullptr);
    FRAN_advancephase();
    ASSERT_EQ(FRAN_phase(), 15);
    ASSERT_NE(FA_getstate(), nullptr);
    EXPECT_EQ(FA_getstate()->ticksleft, 45u * 2400u);
    EXPECT_FALSE(FRAN_phasedone());
    answers = {1};
    asked.clear();
    EXPECT_EQ(FRAN_confirmadvance(), 0);
    EXPECT_EQ(asked, std::vector<std::string>{"ARE YOU SURE YOU WANT TO ADVANCE"});
    FRAN_advanceifdone();
    EXPECT_EQ(FRAN_phase(), 15) << "work left";
    FA_setwindow(0, 2400, 0);
    EXPECT_TRUE(FRAN_phasedone());
    // A franchise reloaded in 15 without its state gets a fresh one when the hub opens.
    FA_end();
    EXPECT_FALSE(FRAN_canadvance());
    FRAN_enteroffseason();
    ASSERT_NE(FA_getstate(), nullptr);
    EXPECT_GT(FA_getstate()->ticksleft, 0u);
    FRAN_advancephase();
    FRAN_advancephase();
    ASSERT_EQ(FRAN_phase(), 17);
    FRAN_advanceifdone();
    EXPECT_EQ(FRAN_phase(), 17) << "the draft ends only through its screen";
    FRAN_advancephase();
    FRAN_advancephase();
    ASSERT_EQ(FRAN_phase(), 19);
    FRAN_advancephase();
    EXPECT_EQ(FRAN_phase(), 19);
}

// A coach who keeps the decisions is waited for: his expired players in re-signing, the draft until
// its last pick, and his draft picks until each has agreed; a computer-run league is never waited for.
TEST_F(Offseason, HumanCoachIsWaitedFor)
{
    const uint8_t teams[] = {4};
    ASSERT_NO_FATAL_FAILURE(start(teams, 1));
    while (FRAN_phase() != FRANPHASE_RESIGNING)
        FRAN_advancephase();
    EXPECT_FALSE(FRAN_cpudelegated(4)) << "the closed boxes delegate nobody";
    const SigningRecord* own = FRAN_getsigning(4);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->expired, 0u) << "the fixture needs an expired contract on team 4";
    for (int t = 0; t < FRAN_TEAMS; t++)
        if (t != 4) {
            ASSERT_NE(FRAN_getsigning(t), nullptr);
        }
    EXPECT_FALSE(FRAN_phasedone());
    for (int s = 0; s < ROSTER_SLOTS; s++)
        if (own->expired >> s & 1)
            CONTRACT_setoffer(4, s, own->salary[s], own->years[s]);
    EXPECT_TRUE(FRAN_phasedone());
    while (FRAN_phase() != FRANPHASE_DRAFT) {
        FRANDRV_phasework();
        FRAN_advancephase();
    }
    ASSERT_NE(DRAFT_getstate(), nullptr);
    EXPECT_FALSE(FRAN_phasedone());
    int g = DRAFT_cpupick(0, 4);
    ASSERT_GE(g, 0);
    FRANDRV_phasework();
    EXPECT_TRUE(FRAN_phasedone());
    for (int k = 0; k < DRAFT_CLASSSIZE; k++)
        EXPECT_TRUE(DRAFT_getstate()->team[k] != 4 || k == g) << "the human coach's picks were passed over";
    FRAN_advancephase();
    ASSERT_EQ(FRAN_phase(), FRANPHASE_DRAFTSIGNING);
    EXPECT_FALSE(FRAN_phasedone());
    uint16_t id = DRAFT_prospectid(DRAFT_currentclass(), g);
    DRAFT_setcontract(id, DRAFT_getstate()->salary[g], DRAFT_getstate()->years[g]);
    EXPECT_TRUE(FRAN_phasedone());
    FRAN_advancephase();
    EXPECT_LT(PLIST_find(FROST_ids(4), id), ROSTER_SLOTS) << "the agreed pick joined team 4";
    ledger("signed");
}

TEST_F(Offseason, RetirementRules)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    // The age rule against every quarterback of the league at a few ages.
    int checked = 0;
    for (uint16_t id = 0; id <= PLAYERID_LEAGUELAST; id++) {
        PlayerEntry p = *ROST_player(id);
        if (PLAYER_isempty(p) || PLAYER_poscode(p) != POS_QB)
            continue;
        int overall = DEV_overall(p);
        for (int age : {34, 35, 36, 40}) {
            p.age = uint8_t(age);
            bool expected = age >= 35 && overall * (100 - 10 * (age - 35 + 1)) / 100 <= 113;
            EXPECT_EQ(RETIRE_byage(p), expected) << "overall " << overall << " age " << age;
            if (age == 34) {
                EXPECT_FALSE(RETIRE_byage(p));
            }
        }
        checked++;
    }
    EXPECT_GT(checked, 30);
    // A healthy young player with too many years, and a career-ending injury.
    uint16_t veteran = firstofgroup(4, 0), hurt = firstofgroup(4, 1);
    ROST_leaguearray()[veteran].ratings[RATING_YEARSPRO] = 19;
    ROST_leaguearray()[veteran].age = 24;
    ROST_leaguearray()[hurt].age = 24;
    ROST_leaguearray()[hurt].ratings[RATING_YEARSPRO] = 2;
    injure(hurt, 79);
    RetireList list{};
    list.team = 4;
    RETIRE_listteam(list);
    std::vector<uint16_t> ids(list.ids, list.ids + list.count);
    EXPECT_NE(std::find(ids.begin(), ids.end(), veteran), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), hurt), ids.end());
    RETIRE_apply(list);
    EXPECT_EQ(PLIST_find(FROST_ids(4), veteran), 0xFFFF);
    EXPECT_EQ(PLIST_find(FROST_ids(4), hurt), 0xFFFF);
    ledger("retired");
    EXPECT_TRUE(gone.count(veteran) && gone.count(hurt));
}

TEST_F(Offseason, ReleaseKeepsContractsInStep)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    const int t = 6;
    const uint16_t* ids = FROST_ids(t);
    int count = ROST_count(ids);
    ASSERT_GT(count, 10);
    // What follows each player: contract word and development byte by id.
    std::map<uint16_t, std::pair<uint32_t, uint8_t>> before;
    for (int s = 0; s < count; s++)
        before[ids[s]] = {FRAN_contract(t, s), FROST_devbyte(t, s)};
    uint16_t id = ids[3];
    PlayerEntry p = *ROST_player(id);
    FRAN_setcontractinfo(t, 3, id, p);
    int oldsalary = CONTRACT_salary(FRAN_contract(t, 3));
    ASSERT_EQ(ROSTER_release(t, id), 1);
    EXPECT_EQ(ROST_count(ids), count - 1);
    for (int s = 0; s < count - 1; s++) {
        ASSERT_TRUE(before.count(ids[s]));
        EXPECT_EQ(FRAN_contract(t, s), before[ids[s]].first) << "slot " << s;
        EXPECT_EQ(FROST_devbyte(t, s), before[ids[s]].second) << "slot " << s;
    }
    int n = ROST_freeagentfind(id);
    ASSERT_LT(n, FREEAGENT_COUNT);
    EXPECT_LE(r->fawords[n] >> 6, oldsalary);
    EXPECT_EQ(r->fawords[n] & 0x3F, CONTRACT_code(before[id].first));
    EXPECT_EQ(FROST_devbyte(255, n), before[id].second);
    ledger("released");
}

TEST_F(Offseason, UndraftedProspectsMeetAFlaggedFullList)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    while (FRAN_phase() != FRANPHASE_DRAFTSIGNING) {
        FRANDRV_phasework();
        FRAN_advancephase();
    }
    ASSERT_NO_FATAL_FAILURE(filllist());
    // Nobody drafted, and nobody on the list may be evicted: the class finds no place.
    DraftState* draft = DRAFT_getstate();
    ASSERT_NE(draft, nullptr);
    std::memset(draft->team, DRAFT_NOTEAM, sizeof draft->team);
    FA_beginflags();
    for (int n = 0; n < FREEAGENT_COUNT; n++)
        FA_setflagbit(n);
    std::vector<uint16_t> list(ROST_freeagentlist(), ROST_freeagentlist() + FREEAGENT_COUNT);
    uint8_t* bytes = FRAN_getplayerbytes();
    ASSERT_NE(bytes, nullptr);
    const int last = FRAN_TEAMS * ROSTER_SLOTS - 1;   // the byte before the free agents' bytes
    bytes[last] = 0x5A;
    FRAN_phaseexit(FRANPHASE_DRAFTSIGNING);
    EXPECT_EQ(std::vector<uint16_t>(ROST_freeagentlist(), ROST_freeagentlist() + FREEAGENT_COUNT), list);
    EXPECT_EQ(FRAN_getplayerbytes()[last], 0x5A) << "a failed add wrote before the free agents' bytes";
    FA_endflags();
}

TEST_F(Offseason, FullListEvictsWeakestUnflagged)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(filllist());
    FA_beginflags();
    // Flag every free agent but two; the add must take one of those two.
    std::vector<uint16_t> unflagged;
    for (int n = 0; n < FREEAGENT_COUNT; n++)
        if (n == 5 || n == 77)
            unflagged.push_back(ROST_freeagentid(n));
        else
            FA_setflagbit(n);
    uint16_t id = FROST_ids(2)[0];
    ASSERT_EQ(ROSTER_release(2, id), 1);
    const uint16_t* evicted = nullptr;
    ASSERT_EQ(FA_evictions(&evicted, false), 1);
    EXPECT_NE(std::find(unflagged.begin(), unflagged.end(), evicted[0]), unflagged.end());
    // Flags stayed with their players: the one left unflagged still is.
    for (uint16_t u : unflagged)
        if (u != evicted[0]) {
            EXPECT_FALSE(FA_isflagged(ROST_freeagentfind(u)));
        }
    EXPECT_FALSE(FA_isflagged(ROST_freeagentfind(id)));
    // Every one flagged: the add fails and the player stays on his roster.
    for (int n = 0; n < FREEAGENT_COUNT; n++)
        FA_setflagbit(n);
    uint16_t kept = FROST_ids(2)[0];
    EXPECT_EQ(ROSTER_release(2, kept), 0);
    EXPECT_LT(PLIST_find(FROST_ids(2), kept), ROSTER_SLOTS);
    FA_endflags();
    ledger("evicted");
    // Unflagged: the weakest of the most over-represented group goes.
    FA_evictions(nullptr, true);
    std::array<int, 17> counts{};
    for (int n = 0; n < FREEAGENT_COUNT; n++)
        counts[POS_rostergroup(PLAYER_poscode(*ROST_player(ROST_freeagentid(n))))]++;
    static const int TARGET[17] = {8, 7, 5, 12, 7, 10, 10, 5, 8, 7, 10, 7, 9, 9, 6, 4, 4};
    int group = 0;
    for (int g = 1; g < 17; g++)
        if (counts[g] - TARGET[g] > counts[group] - TARGET[group])
            group = g;
    int weakest = 1 << 30;
    for (int n = 0; n < FREEAGENT_COUNT; n++) {
        uint16_t fa = ROST_freeagentid(n);
        PlayerEntry p = *ROST_player(fa);
        FRAN_initfarecord(n, fa, p);
        if (POS_rostergroup(PLAYER_poscode(p)) == group)
            weakest = std::min(weakest, DEV_overall(p));
    }
    ASSERT_EQ(ROSTER_release(2, FROST_ids(2)[0]), 1);
    ASSERT_EQ(FA_evictions(&evicted, false), 1);
    PlayerEntry e = *ROST_player(evicted[0]);
    EXPECT_EQ(POS_rostergroup(PLAYER_poscode(e)), group);
}

TEST_F(Offseason, CutsAndDepthChart)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    static TeamRecord team;
    for (int t : {0, 11, 25}) {
        FROST_loadteam(t, team);
        DepthOrder order = DEPTH_pickstarters(t, team);
        std::set<int> starters(order.slots, order.slots + std::count_if(order.lineup, order.lineup + LINEUP_SLOTS,
                                                                          [](uint8_t v) { return v != 255; }));
        // Cutting almost everyone never takes a starter while bench players of his group remain.
        int count = FROST_count(t);
        uint64_t cuts = ROSTER_choosecuts(t, team, count);
        for (int s = 0; s < count; s++) {
            if (!(cuts >> s & 1) || !starters.count(s))
                continue;
            int g = POS_rostergroup(PLAYER_poscode(team.players[s]));
            for (int b = 0; b < count; b++)
                if (!starters.count(b) && !(cuts >> b & 1) && POS_rostergroup(PLAYER_poscode(team.players[b])) == g)
                    ADD_FAILURE() << "starter " << s << " cut while bench " << b << " stays";
        }
        uint64_t one = ROSTER_choosecuts(t, team, 1);
        EXPECT_EQ(std::popcount(one), 1);
        // The depth chart moves whole players.
        using Player = std::tuple<uint16_t, uint32_t, uint8_t, std::vector<uint8_t>>;
        auto players = [t] {
            std::set<Player> set;
            const uint16_t* ids = FROST_ids(t);
            for (int s = 0; s < ROSTER_SLOTS && ids[s] != PLAYERID_NONE; s++) {
                const uint8_t* st = STAT_seasonrecord(ids[s]);
                std::vector<uint8_t> stats = st ? std::vector<uint8_t>(st, st + 16) : std::vector<uint8_t>();
                set.emplace(ids[s], FRAN_contract(t, s), FROST_devbyte(t, s), stats);
            }
            return set;
        };
        // Give each slot a distinct development byte to see it travel.
        for (int s = 0; s < count; s++)
            FROST_setdevbyte(t, s, uint8_t(s + 1));
        auto set = players();
        ROSTER_autodepth(t);
        EXPECT_EQ(players(), set) << "team " << t;
        FROST_loadteam(t, team);
        EXPECT_EQ(PLAYER_poscode(team.players[0]), POS_QB);
        const DepthChart* chart = FROST_chart(t);
        EXPECT_EQ(DEPTH_player(*chart, POS_QB, 0), 0);
        EXPECT_EQ(DEPTH_player(*chart, POS_WR, 0), 3);
        EXPECT_EQ(DEPTH_player(*chart, POS_WR, 1), 4);
        ledger("depth chart");
    }
}

TEST_F(Offseason, DepthOrderOfARosterInOrderStays)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    static TeamRecord team, ordered;
    for (int t : {0, 11, 25}) {
        SCOPED_TRACE(t);
        FROST_loadteam(t, team);
        // Every guard a right guard and all of them alike: the left guard's slot has nobody of its
        // own position and takes one of equal players.
        int guards = 0, first = -1;
        for (int s = 0; s < ROST_count(team.ids); s++) {
            int code = PLAYER_poscode(team.players[s]);
            if (code != POS_LG && code != POS_RG)
                continue;
            if (first < 0)
                first = s;
            uint8_t high = uint8_t(team.players[s].position & 0xC0);
            team.players[s] = team.players[first];
            team.players[s].position = uint8_t(high | POS_RG);
            guards++;
        }
        ASSERT_GE(guards, 2);
        DepthOrder order = DEPTH_pickstarters(t, team);
        ASSERT_EQ(order.count, ROST_count(team.ids));
        ordered = team;
        for (int i = 0; i < order.count; i++) {
            ordered.ids[i] = team.ids[order.slots[i]];
            ordered.players[i] = team.players[order.slots[i]];
        }
        // Taken again in the order it gave, the roster keeps it.
        DepthOrder again = DEPTH_pickstarters(t, ordered);
        for (int i = 0; i < again.count; i++)
            EXPECT_EQ(again.slots[i], i) << "slot " << i;
    }
}

TEST_F(Offseason, RosterSizeCheckAndFill)
{
    const uint8_t teams[] = {12};
    ASSERT_NO_FATAL_FAILURE(start(teams, 1));
    FRANDRV_beginseason();
    FRAN_setphase(FRANPHASE_SEASON);
    SINJ_create({});
    // Team 12 down to two quarterbacks, one of them hurt.
    while (firstofgroup(12, 0, 2) != PLAYERID_NONE)
        ASSERT_EQ(ROSTER_release(12, firstofgroup(12, 0, 2)), 1);
    ASSERT_NE(firstofgroup(12, 0, 1), PLAYERID_NONE);
    ASSERT_LT(SEAS_gameofteam(12, SeasonRecord.week), WEEK_GAMESLOTS);
    EXPECT_EQ(FRAN_checkrostersizes(), 1);
    injure(firstofgroup(12, 0, 1), 20);
    asked.clear();
    EXPECT_EQ(FRAN_checkrostersizes(), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::string("COACH T. BRANDVOLD, YOUR ") + TEAM_name(12) +
                            " HAVE TOO FEW ACTIVE PLAYERS.  CHECK ROSTER BREAKDOWN.");
    // The injury refill brings a healthy quarterback.
    FRAN_setteambit2(12);
    FRAN_injuryrefill();
    static TeamRecord team;
    FROST_loadteam(12, team);
    EXPECT_GE(ROSTER_countgroup(12, team, 0, COUNT_NOINJURED), 2);
    EXPECT_EQ(uint32_t(r->injuryrefill), 0u);
    ledger("refill");
}

TEST_F(Offseason, FillLeavesFullTeamAndCutsForTheCap)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    static TeamRecord team;
    // Team 20 at its minimums and 55 players gets nothing.
    const int t = 20;
    FROST_loadteam(t, team);
    ASSERT_TRUE(ROSTER_meetsminimum(t, team, 0));
    while (FROST_count(t) < ROSTER_SLOTS) {
        uint16_t id = ROST_freeagentid(0);
        ASSERT_NE(id, PLAYERID_NONE);
        ASSERT_EQ(FA_signplayer(t, id, 5, 1), 1);
    }
    std::vector<uint16_t> before(FROST_ids(t), FROST_ids(t) + ROSTER_SLOTS);
    ROSTER_fillteams(1u << t);
    std::vector<uint16_t> after(FROST_ids(t), FROST_ids(t) + ROSTER_SLOTS);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    // Team 21 short of kickers and over the cap: it cuts until a kicker fits.
    const int u = 21;
    uint16_t kicker;
    while ((kicker = firstofgroup(u, 15)) != PLAYERID_NONE)
        ASSERT_EQ(ROSTER_release(u, kicker), 1);
    int n = FROST_count(u);
    for (int s = 0; s < n; s++)
        FRAN_setsalary(u, s, FRAN_salarycap() / n + 3);
    ASSERT_GT(payroll(u), FRAN_salarycap());
    NEWS_clearall();
    ROSTER_fillteams(1u << u);
    EXPECT_NE(firstofgroup(u, 15), PLAYERID_NONE);
    EXPECT_LE(payroll(u), FRAN_salarycap());
    EXPECT_LT(FROST_count(u), n + 1) << "players were cut";
    ledger("fill");
}

TEST_F(Offseason, FreeAgencyOffersAndDays)
{
    const uint8_t teams[] = {5, 14};
    ASSERT_NO_FATAL_FAILURE(start(teams, 2));
    int c = FRAN_addcoach("R. OSTVIK");
    FRAN_setcoachteam(c, 27);
    EXPECT_EQ(FRAN_numcoaches(), 3);
    FRAN_setphase(FRANPHASE_FREEAGENCY);
    FA_begin();
    FreeAgencyState* s = FA_getstate();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->daylength, 4800u);
    EXPECT_EQ(s->ticksleft, 45u * 4800u);
    for (int n = 0; n < s->count; n++) {
        EXPECT_GE(s->days[n], 4);
        EXPECT_LE(s->days[n], 9);
    }
    // Equal offers: a developing player takes the shorter, an older one the longer.
    int young = -1, old = -1;
    for (int n = 0; n < s->count; n++) {
        int phase = DEV_phase(s->records[n]);
        if (phase == DEVPHASE_DEVELOPING && young < 0)
            young = n;
        if (phase != DEVPHASE_DEVELOPING && old < 0)
            old = n;
    }
    ASSERT_GE(young, 0);
    ASSERT_GE(old, 0);
    for (auto [n, shorter] : {std::pair{young, true}, std::pair{old, false}}) {
        ASSERT_EQ(FA_placebid(n, 0, 50, 3), 1);
        EXPECT_EQ(FA_placebid(n, 1, 50, 3), 0) << "same terms";
        EXPECT_EQ(FA_placebid(n, 1, 50, 2), shorter ? 1 : 0);
        EXPECT_EQ(FA_placebid(n, 2, 50, 4), shorter ? 0 : 1);
        EXPECT_EQ(FA_placebid(n, 3, 49, 1), 0) << "less money";
        FA_clearbid(n);
        EXPECT_EQ(s->bidder[n], FA_NOTEAM);
    }
    // A human offer above 135 % of the asking salary signs on the next day.
    int n = -1;
    for (int k = 0; k < s->count && n < 0; k++)
        if (s->asking[k] > 10 && s->days[k] >= 4)
            n = k;
    ASSERT_GE(n, 0);
    uint16_t id = s->ids[n];
    int offer = s->asking[n] * 140 / 100 + 1;
    PlayerEntry rec = s->records[n];
    ASSERT_EQ(FA_placebid(n, 5, offer, FA_desiredyears(rec, nullptr, nullptr)), 1);
    FRA_offernotes(nullptr, true);
    FA_daytick();
    EXPECT_LT(PLIST_find(FROST_ids(5), id), ROSTER_SLOTS);
    const FaOfferNote* notes = nullptr;
    int k = FRA_offernotes(&notes, false);
    EXPECT_TRUE(std::any_of(notes, notes + k, [id](const FaOfferNote& note) {
        return note.id == id && note.team == 5 && note.result == FAOFFER_SIGNED;
    }));
    // Through the window no computer team signs more than 3.
    while (s->ticksleft > 0)
        FA_daytick();
    for (int t = 0; t < FRAN_TEAMS; t++)
        if (FRAN_coachofteam(t) == FRAN_NOCOACH) {
            EXPECT_LE(s->signedcount[t], 3) << "team " << t;
        }
    int total = 0;
    for (int t = 0; t < FRAN_TEAMS; t++)
        total += s->signedcount[t];
    EXPECT_GT(total, 3);
    ledger("free agency");
}

TEST_F(Offseason, TwoSeasonsComputerRun)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(runseasons());
}

TEST_F(Offseason, FiveSeasonsComputerRun)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(runseasons(5));
}

TEST_F(Offseason, TwoSeasonsDelegatedByTheBox)
{
    // Both coaches hand every phase over with the first answer.
    answers.assign(64, 2);
    const uint8_t teams[] = {2, 19};
    ASSERT_NO_FATAL_FAILURE(start(teams, 2));
    ASSERT_NO_FATAL_FAILURE(runseasons());
    EXPECT_GE(asked.size(), 12u);
}

TEST_F(Offseason, SavedInTheOffseason)
{
    const uint8_t teams[] = {4};
    ASSERT_NO_FATAL_FAILURE(start(teams, 1));
    FRAN_connect();
    while (FRAN_phase() < FRANPHASE_TRADING)
        FRAN_advancephase();
    ASSERT_EQ(FRAN_phase(), FRANPHASE_TRADING);
    ASSERT_EQ(savefile("OFF SEASON"), 0);
    const std::vector<uint8_t> item = slotbytes("FRAN", FRANREC_SIZE);
    const std::vector<uint8_t> rost = slotbytes("ROST", sizeof(RosterBlock));
    ASSERT_FALSE(item.empty());
    ASSERT_EQ(loadfile("OFF SEASON.FRA0"), 0);
    r = FRAN_get();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(slotbytes("FRAN", FRANREC_SIZE), item);
    EXPECT_EQ(slotbytes("ROST", sizeof(RosterBlock)), rost);
    // Saved in free agency: the state is not stored, and the hub makes a fresh one.
    FRAN_open(1);
    r = FRAN_get();
    ASSERT_NE(r, nullptr);
    FRAN_setphase(FRANPHASE_FREEAGENCY);
    EXPECT_EQ(FA_getstate(), nullptr);
    FRAN_enteroffseason();
    ASSERT_NE(FA_getstate(), nullptr);
    EXPECT_EQ(FA_getstate()->ticksleft, 45u * 2400u);
    EXPECT_EQ(FA_getstate()->count, FA_count());
}

TEST_F(Offseason, WeeklyRosterReviewCapsSalaries)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    FRANDRV_beginseason();
    NEWS_create(320);
    const int t = 16;
    uint16_t id = FROST_ids(t)[5];
    PlayerEntry p = *ROST_player(id);
    FRAN_setcontractinfo(t, 5, id, p);
    int limit = CONTRACT_releasesalary(t, id, p, 1 << 30);
    ASSERT_LT(limit, 1000);
    int other = CONTRACT_salary(FRAN_contract(t, 6));
    FRAN_setsalary(t, 5, 1000);
    FRAN_setteambit(t);
    FRAN_weeklyupdate(3);
    EXPECT_EQ(CONTRACT_salary(FRAN_contract(t, 5)), limit);
    EXPECT_EQ(CONTRACT_salary(FRAN_contract(t, 6)), other) << "a salary within the limit stays";
    EXPECT_EQ(uint32_t(r->review), 0u);
    const NewsStore* news = NEWS_getstore();
    ASSERT_NE(news, nullptr);
    bool noted = false;
    for (int i = 0; i < news->teams[t].count; i++)
        noted |= news->teams[t].items[i].type == NEWS_RESIGNED && (news->teams[t].items[i].value & 0x1FFF) == id;
    EXPECT_TRUE(noted);
    ledger("review");
}

TEST_F(Offseason, CapWarningsAndSigningOneFreeAgent)
{
    const uint8_t teams[] = {10, 22};
    ASSERT_NO_FATAL_FAILURE(start(teams, 2));
    // Coach 0 near the cap and with a crowded roster, coach 1 neither: two warnings, one question.
    int n = FROST_count(10);
    for (int s = 0; s < n; s++)
        FRAN_setsalary(10, s, FRAN_salarycap() / n + 1);
    while (FROST_count(10) <= 52)
        ASSERT_EQ(FA_signplayer(10, ROST_freeagentid(0), 5, 1), 1);
    while (FROST_count(22) > 52)
        ASSERT_EQ(ROSTER_release(22, FROST_ids(22)[FROST_count(22) - 1]), 1);
    answers = {0, 0, 1};
    asked.clear();
    EXPECT_EQ(FA_capwarning(), 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"COACH T. BRANDVOLD, YOU HAVE LIMITED CAP ROOM FOR SIGNING FREE AGENTS",
                                               "COACH T. BRANDVOLD, YOU HAVE LIMITED ROOM ON YOUR ROSTER FOR SIGNING FREE AGENTS",
                                               "ARE YOU SURE YOU WANT TO"}));
    // Nothing to warn of once coach 0 hands the phase over.
    FRAN_begindelegation();
    FRAN_setdelegatedbit(0);
    asked.clear();
    EXPECT_EQ(FA_capwarning(), 1);
    EXPECT_TRUE(asked.empty());
    FRAN_enddelegation();
    // One free agent of a needed group for a team without a punter.
    uint16_t punter;
    while ((punter = firstofgroup(25, 16)) != PLAYERID_NONE)
        ASSERT_EQ(ROSTER_release(25, punter), 1);
    uint16_t id = ROSTER_signfreeagent(25, 16, 0);
    ASSERT_NE(id, PLAYERID_NONE);
    EXPECT_EQ(firstofgroup(25, 16), id);
    EXPECT_EQ(ROST_freeagentfind(id), 255);
    EXPECT_EQ(ROSTER_signfreeagent(25, 16, 1000), PLAYERID_NONE) << "nobody is worth that much";
    ledger("one signing");
}

TEST_F(Offseason, SeasonEndBacksUpCodesAndLeavingRestoresThem)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    // The block holds the codes of the season that ended; the words hold the revised ones.
    int differ = 0;
    std::vector<uint8_t> ended;
    for (int t = 0; t < FRAN_TEAMS; t++)
        for (int s = 0; s < FROST_count(t); s++) {
            ended.push_back(FROST_devbyte(t, s));
            differ += CONTRACT_code(FRAN_contract(t, s)) != FROST_devbyte(t, s);
        }
    EXPECT_GT(differ, 0) << "no code was revised";
    FRANDRV_beginseason();
    size_t k = 0;
    for (int t = 0; t < FRAN_TEAMS; t++)
        for (int s = 0; s < FROST_count(t); s++)
            EXPECT_EQ(CONTRACT_code(FRAN_contract(t, s)), ended[k++]) << t << " " << s;
}

TEST_F(Offseason, DamagedWordsThroughEveryPhase)
{
    ASSERT_NO_FATAL_FAILURE(start(nullptr, 0));
    // Contract and free-agent words and development codes of any value, the season at its last.
    uint32_t x = 0x2545F491;
    auto next = [&x] {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        return x;
    };
    for (int t = 0; t < FRAN_TEAMS; t++)
        for (int s = 0; s < ROSTER_SLOTS; s++)
            r->contracts[t][s] = FROST_ids(t)[s] == PLAYERID_NONE ? 0 : next();
    for (int n = 0; n < FREEAGENT_COUNT; n++)
        r->fawords[n] = uint16_t(next());
    uint8_t* bytes = FRAN_getplayerbytes();
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < FRAN_PLAYERBYTES; i++)
        bytes[i] = uint8_t(next());
    r->season = FRAN_SEASONS - 1;
    ASSERT_NO_FATAL_FAILURE(drivephases(nullptr));
    for (int t = 0; t < FRAN_TEAMS; t++)
        EXPECT_LE(FROST_count(t), ROSTER_SLOTS);
    FRAN_newseason();
    EXPECT_EQ(FRAN_phase(), FRANPHASE_HUB);
    ledger("damaged");
}

TEST_F(Offseason, WeekHookEndsTheLastSeason)
{
    const uint8_t teams[] = {8};
    ASSERT_NO_FATAL_FAILURE(start(teams, 1));
    FRANDRV_beginseason();
    for (auto [season, row, flag] : {std::tuple{5, 3, 0}, std::tuple{29, 4, 1}}) {
        r->season = int8_t(season);
        r->flags = 0;
        FRAN_weekhook(21);
        EXPECT_EQ(r->coaches[0].commentrow, row);
        EXPECT_EQ(r->flags & 1, flag);
    }
}

// Whole franchise years as the screens drive them: each season played week by week to its final,
// then the off-season phase by phase with the checks of the phase exits. In one year the hub's save
// is taken at week 9 and on entering phases 8, 11, 13, 15, 17 and 19, and the random streams are
// re-seeded there: before the phase's entry work when a reload repeats it (the phase's state is not
// stored), after it otherwise, so that a reloaded save taken up with the same seeds can run as the
// whole run did.
class FranchiseYears : public Offseason {
protected:
    static constexpr int YEARS = 5;
    static constexpr int SAVEYEAR = 1;
    static constexpr int SAVEWEEK = 9;
    enum : int { AT_START = 0, AT_WEEK = 1 };   // else the phase just entered
    struct Point {
        int year = 0;
        int at = AT_START;
    };
    struct Saved {
        Point point;
        std::string name;
        std::vector<uint8_t> image, file;
    };

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Offseason::SetUp());
        // The hub's saves are taken in the front end: no match in progress goes into the file.
        savedgameservices.infrontend = [] { return true; };
    }
    void TearDown() override
    {
        savedgameservices.infrontend = nullptr;
        std::error_code error;
        std::filesystem::remove_all(second, error);
        Offseason::TearDown();
    }
    static bool savedat(int p)
    {
        return p == FRANPHASE_PROGRESSION || p == FRANPHASE_RESIGNING || p == FRANPHASE_PROPOSEDTRADES ||
               p == FRANPHASE_FREEAGENCY || p == FRANPHASE_DRAFT || p == FRANPHASE_DEPTHCHART;
    }
    // The phases whose entry a reload repeats.
    static bool rebuilt(int p)
    {
        return p == FRANPHASE_RESIGNING || p == FRANPHASE_PROPOSEDTRADES || p == FRANPHASE_FREEAGENCY || p == FRANPHASE_DRAFT;
    }
    static void reseed(Point at)
    {
        for (uint32_t n = 0; n < RAND_streamcount(); n++)
            RandStreams[n] = 0x9E3779B9u * uint32_t(at.year * 64 + at.at + 1) + 7919u * n;
    }
    // The slot's image: its first block's size is the whole image's.
    static std::vector<uint8_t> image()
    {
        const uint8_t* p = SAVE_image(FRAN_slot());
        uint32_t size = 0;
        if (p)
            std::memcpy(&size, p + 4, 4);
        return std::vector<uint8_t>(p, p + size);
    }
    // The blocks of two images that differ, by tag, with the first differing byte of each (counted
    // from the block's header: 8-11 is its sum).
    static std::string differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        std::string out;
        if (a.size() != b.size())
            return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
        for (size_t pos = sizeof(SaveBlockHeader); pos + sizeof(SaveBlockHeader) <= a.size();) {
            uint32_t size = 0;
            std::memcpy(&size, &a[pos + 4], 4);
            if (size < sizeof(SaveBlockHeader) || size > a.size() - pos)
                return out + " broken at " + std::to_string(pos);
            auto end = a.begin() + std::ptrdiff_t(pos + size);
            auto at = std::mismatch(a.begin() + std::ptrdiff_t(pos), end, b.begin() + std::ptrdiff_t(pos));
            if (at.first != end)
                out += " " + std::string(reinterpret_cast<const char*>(&a[pos]), 4) + "@" +
                       std::to_string(at.first - a.begin() - std::ptrdiff_t(pos));
            pos += size;
        }
        return out;
    }
    static std::vector<uint8_t> readfile(const std::filesystem::path& dir, const std::string& name)
    {
        std::ifstream in(dir / (name + ".FRA0"), std::ios::binary);
        return in ? std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}) : std::vector<uint8_t>{};
    }
    static std::string nameof(Point at) { return "YEAR " + std::to_string(at.year) + " AT " + std::to_string(at.at); }
    // The hub's save: the hub shows (phase 7) while the file is written, then the phase goes on.
    void hubsave(Point at, bool keep)
    {
        int p = FRAN_phase();
        FRAN_setphase(FRANPHASE_HUB);
        std::string name = nameof(at);
        ASSERT_EQ(savefile(name.c_str()), 0) << name;
        if (keep) {
            saves.push_back({at, name, image(), readfile(folder, name)});
            ASSERT_FALSE(saves.back().file.empty()) << name;
        } else {
            std::filesystem::remove(second / (name + ".FRA0"));
        }
        FRAN_setphase(p);
    }
    // FRAN_advancephase with the streams re-seeded before the entry of the phase a reload repeats.
    void advanceseeded(Point at)
    {
        int p = FRAN_phase();
        FRAN_phasecleanup(p);
        FRAN_phaseexit(p);
        FRAN_setphase(p + 1);
        FRANHUB_setcaption(p + 1);
        reseed(at);
        FRAN_phaseenter(p + 1);
        FRAN_openphasescreen(p + 1);
    }
    // The run's fingerprint at a point: the streams and a sum of each block of the slot. The
    // uninterrupted run records them; a run taken up from a save reports the first point where it
    // departs, with the blocks that differ.
    void mark(int year, const std::string& what)
    {
        std::string key = std::to_string(year) + " " + what;
        std::vector<uint8_t> im = image();
        std::string print = "streams";
        for (uint32_t n = 0; n < RAND_streamcount(); n++)
            print += " " + std::to_string(RandStreams[n]);
        for (size_t pos = sizeof(SaveBlockHeader); pos + sizeof(SaveBlockHeader) <= im.size();) {
            uint32_t size = 0;
            std::memcpy(&size, &im[pos + 4], 4);
            if (size < sizeof(SaveBlockHeader) || size > im.size() - pos)
                break;
            uint32_t h = 2166136261u;
            for (size_t k = pos + sizeof(SaveBlockHeader); k < pos + size; k++)
                h = (h ^ im[k]) * 16777619u;
            print += " " + std::string(reinterpret_cast<const char*>(&im[pos]), 4) + "=" + std::to_string(h);
            pos += size;
        }
        if (recording) {
            prints[key] = print;
        } else if (!departed && prints.count(key) && prints[key] != print) {
            departed = true;
            ADD_FAILURE() << "departs from the whole run at year " << key << "\n whole run: " << prints[key]
                          << "\n taken up:  " << print;
        }
    }
    // The run from `from` to the end of the last year; with `saving`, the saves of SAVEYEAR are taken.
    void run(Point from, bool saving)
    {
        for (int year = from.year; year < YEARS; year++) {
            SCOPED_TRACE("year " + std::to_string(year));
            int at = year == from.year ? from.at : AT_START;
            bool points = year == SAVEYEAR;
            int champion = -1;
            if (at == AT_START) {
                FRANDRV_beginseason();
                NEWS_create(320);
                SEASDRV_runto(SAVEWEEK);
                ASSERT_EQ(SeasonRecord.week, SAVEWEEK);
                rostersread("week " + std::to_string(SAVEWEEK) + " of year " + std::to_string(year));
                if (points) {
                    ASSERT_NO_FATAL_FAILURE(hubsave({year, AT_WEEK}, saving));
                    reseed({year, AT_WEEK});
                }
            }
            if (at <= AT_WEEK) {
                while (SeasonRecord.week < WEEK_FINAL) {
                    int week = SeasonRecord.week;
                    SEASDRV_week();
                    ASSERT_GT(SeasonRecord.week, week);
                    mark(year, "week " + std::to_string(week));
                }
                ASSERT_EQ(SeasonRecord.week, WEEK_FINAL);
                SEASDRV_week();
                const ScheduleEntry& game = SeasonRecord.schedule[WEEK_FINAL][0];
                ASSERT_NE(GAME_status(game), GAME_UNPLAYED);
                champion = SEAS_winner(game);
                FRAN_endseason();
                ASSERT_EQ(FRAN_phase(), FRANPHASE_PROGRESSION);
                ledger("season end");
                if (points) {
                    ASSERT_NO_FATAL_FAILURE(hubsave({year, FRANPHASE_PROGRESSION}, saving));
                    reseed({year, FRANPHASE_PROGRESSION});
                }
            }
            size_t before = gone.size(), retired = 0;
            int trades = 0;
            std::string firstpick = "none";
            while (FRAN_phase() != FRANPHASE_DEPTHCHART) {
                int p = FRAN_phase(), next = p + 1;
                FRANDRV_phasework();
                EXPECT_TRUE(FRAN_phasedone()) << "phase " << p;
                if (p == FRANPHASE_DRAFT)
                    firstpick = pickedfirst();
                bool point = points && savedat(next);
                if (point && rebuilt(next))
                    advanceseeded({year, next});
                else
                    FRAN_advancephase();
                ASSERT_EQ(FRAN_phase(), next);
                ASSERT_NO_FATAL_FAILURE(afterphase(p));
                rostersread("exit " + std::to_string(p) + " of year " + std::to_string(year));
                mark(year, "exit " + std::to_string(p));
                if (p == FRANPHASE_RETIREMENT)
                    retired = gone.size() - before;
                if (p == FRANPHASE_PROPOSEDTRADES)
                    trades = tradesdone();
                if (point) {
                    ASSERT_NO_FATAL_FAILURE(hubsave({year, next}, saving));
                    if (!rebuilt(next))
                        reseed({year, next});
                }
            }
            checkfilled();
            FRAN_newseason();
            ASSERT_EQ(FRAN_phase(), FRANPHASE_HUB);
            ledger("new season");
            if (champion >= 0)
                lines.push_back("season " + std::to_string(year + 1) + ": champion " + TEAM_name(champion) + ", first pick " +
                                firstpick + ", trades " + std::to_string(trades) + ", retired " + std::to_string(retired));
        }
    }
    // Every roster player reads back as a player (jersey and position), drafted rookies too.
    static void rostersread(const std::string& when)
    {
        for (int t = 0; t < FRAN_TEAMS; t++) {
            const uint16_t* ids = FROST_ids(t);
            for (int s = 0; ids && s < ROSTER_SLOTS && ids[s] != PLAYERID_NONE; s++) {
                PlayerEntry p{};
                PLAYER_unpack(ids[s], p);
                EXPECT_TRUE(p.jersey >= 1 && p.jersey <= 99 && PLAYER_poscode(p) <= POS_P && p.name[0])
                    << when << ": team " << t << " id " << ids[s] << " jersey " << int(p.jersey) << " position "
                    << int(p.position);
            }
        }
    }
    // The prospect drafted with the first pick and his team.
    static std::string pickedfirst()
    {
        const DraftState* s = DRAFT_getstate();
        if (!s)
            return "none";
        for (int g = 0; g < DRAFT_CLASSSIZE; g++)
            if (DRAFT_isdrafted(*s, g) && s->pick[g] == 0) {
                const PlayerEntry* p = ROST_player(DRAFT_prospectid(DRAFT_currentclass(), g));
                return std::string(p->name, strnlen(p->name, sizeof p->name)) + " (" + POS_shortname(PLAYER_poscode(*p)) +
                       ") to " + TEAM_name(s->team[g]);
            }
        return "none";
    }
    // Trades carried out in phase 13: their news items, one for each side.
    static int tradesdone()
    {
        const NewsStore* news = NEWS_getstore();
        int items = 0;
        for (int t = 0; news && t < FRAN_TEAMS; t++)
            for (int i = 0; i < NEWS_ITEMS; i++) {
                int type = news->teams[t].items[i].type;
                items += type >= NEWS_TRADEPLAYERS && type <= NEWS_TRADESUMMARY;
            }
        return items / 2;
    }
    // The franchise file at the end of the last year, and the slot's image it was written from.
    std::vector<uint8_t> endfile(const std::filesystem::path& dir, std::vector<uint8_t>* slot)
    {
        FRAN_setphase(FRANPHASE_HUB);
        EXPECT_EQ(savefile("LAST YEAR"), 0);
        *slot = image();
        std::vector<uint8_t> bytes = readfile(dir, "LAST YEAR");
        std::filesystem::remove(dir / "LAST YEAR.FRA0");
        return bytes;
    }
    // A save taken up as a new start of the game does: the franchise and everything of the run
    // forgotten, the file loaded (its slot bytes as they were saved, and saved again to the same
    // bytes in a second folder), the franchise opened and its phase entered from the hub.
    void takeup(const Saved& saved)
    {
        SCOPED_TRACE(saved.name);
        FRAN_enddelegation();
        FA_end();
        FA_endflags();
        NEWS_free();
        FRANDRV_stop();
        SEAS_flushplayers();
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        FA_evictions(nullptr, true);
        reseed({99, 0});
        FRANDRV_connect();
        SAVEDIR_setpath((folder.string() + "/").c_str());
        ASSERT_EQ(loadfile((saved.name + ".FRA0").c_str()), 0);
        ASSERT_NE(FRAN_get(), nullptr);
        EXPECT_TRUE(image() == saved.image) << "slot bytes differ after the reload:" << differing(image(), saved.image);
        FRAN_open(1);
        r = FRAN_get();
        ASSERT_NE(r, nullptr);
        int p = FRAN_phase();
        ASSERT_EQ(p, saved.point.at == AT_WEEK ? FRANPHASE_SEASON : saved.point.at);
        // Saved again from the hub before anything is done: the same file.
        FRAN_setphase(FRANPHASE_HUB);
        SAVE_touchblock(FRAN_slot(), "FRAN");
        SAVEDIR_setpath((second.string() + "/").c_str());
        ASSERT_EQ(savefile(saved.name.c_str()), 0);
        EXPECT_TRUE(image() == saved.image) << "slot bytes differ when saved again:" << differing(image(), saved.image);
        EXPECT_TRUE(readfile(second, saved.name) == saved.file) << "saved again to other bytes";
        std::filesystem::remove(second / (saved.name + ".FRA0"));
        FRAN_setphase(p);
        if (saved.point.at != AT_WEEK && rebuilt(p)) {
            reseed(saved.point);
            EXPECT_FALSE(FRAN_canadvance()) << "phase " << p << " kept a state";
            FRAN_enteroffseason();
        } else {
            FRAN_enteroffseason();
            reseed(saved.point);
        }
        snapshot();
        gone.clear();
    }

    // Five years from a new franchise with two human coaches who hand every phase over, the saves of
    // SAVEYEAR taken; the run prints a line a season.
    void wholerun()
    {
        answers.assign(100000, 2);
        const uint8_t teams[] = {2, 19};
        FRANDRV_start(teams, 2);
        r = FRAN_get();
        ASSERT_NE(r, nullptr);
        snapshot();
        ASSERT_NO_FATAL_FAILURE(run({}, true));
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
        ASSERT_EQ(lines.size(), size_t(YEARS));
        ASSERT_EQ(saves.size(), 7u);
        // Each year's seven hand-over questions (13 asks twice) were answered for both coaches at
        // once, and the draft's first pick went to somebody each year.
        EXPECT_EQ(asked.size(), size_t(YEARS * 7));
        for (const std::string& line : lines)
            EXPECT_EQ(line.find("first pick none"), std::string::npos) << line;
    }

    std::vector<Saved> saves;
    std::vector<std::string> lines;
    std::map<std::string, std::string> prints;
    bool recording = true, departed = false;
    std::filesystem::path second = TEST_maketempdir("tolvar-franchiseyears-");
};

TEST_F(FranchiseYears, FiveYearsWithTwoDelegatedCoaches)
{
    ASSERT_NO_FATAL_FAILURE(wholerun());
    // Each save reloads to the bytes it was taken from and is saved again to the same file.
    for (const Saved& saved : std::vector<Saved>(saves))
        ASSERT_NO_FATAL_FAILURE(takeup(saved));
}

// Each save taken up with the streams re-seeded as the whole run re-seeded them there ends the five
// years with the same file: the needs tables as the off-season kept them, the working development
// codes, the season's injuries and the drafted rookies on the rosters all come back.
TEST_F(FranchiseYears, SavesTakenUpEndTheFranchiseAlike)
{
    ASSERT_NO_FATAL_FAILURE(wholerun());
    std::vector<uint8_t> lastslot, slot;
    const std::vector<uint8_t> last = endfile(folder, &lastslot);
    ASSERT_FALSE(last.empty());
    recording = false;
    for (const Saved& saved : std::vector<Saved>(saves)) {
        SCOPED_TRACE(saved.name);
        ASSERT_NO_FATAL_FAILURE(takeup(saved));
        departed = false;
        ASSERT_NO_FATAL_FAILURE(run(saved.point, false));
        EXPECT_TRUE(endfile(second, &slot) == last) << "the franchise ended differently:" << differing(slot, lastslot);
    }
}

}   // namespace
