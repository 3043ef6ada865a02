// The franchise record over the built roster (its creation, save item, refusals and accessors),
// money and contracts, player development, and the text log of simulated franchise games.
#include "menus/franchisehub.h"
#include "menus/playweek.h"
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/leaguedata.h"
#include "modes/modes.h"
#include "modes/seasondriver.h"
#include "modes/seasonrec.h"
#include "modes/simlog.h"

#include "league_fixture.h"

#include "engine/archive_fixture.h"
#include "engine/devices.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "frontend/loadsave.h"
#include "frontend/usersettings.h"
#include "league/gameteams.h"
#include "league/roster_fixture.h"
#include "league/rosterdb.h"
#include "league/savefiles.h"
#include "league/seasonstats.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Franchise : public LeagueTest {
protected:
    Franchise() : LeagueTest({.prefix = "tolvar-franchise-", .settings = true, .season = true, .arena = {0, 32u << 20, 2048, 8}}) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LeagueTest::SetUp());
        SAVEDIR_setpath((folder.string() + "/").c_str());
        workdir = fs::current_path();
    }
    void TearDown() override
    {
        fs::current_path(workdir);
        AISTAT_closelog();
        FRANHUB_reset();
        FRANDRV_stop();
        SEAS_flushplayers();
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        SaveFileHooks = SaveFileServices{};
        SAVEDIR_setpath(nullptr);
        LeagueTest::TearDown();
    }
    // A zeroed item in a freshly formatted franchise slot: season 0, no coaches.
    static FranchiseRec& blank()
    {
        FRAN_formatslot();
        FranchiseRec* rec = FRAN_attach();
        EXPECT_NE(rec, nullptr);
        return *rec;
    }
    static std::vector<uint8_t> itembytes()
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(FRAN_get());
        return p ? std::vector<uint8_t>(p, p + FRANREC_SIZE) : std::vector<uint8_t>{};
    }
    // Runs the log tests in the temporary folder (the log goes to the working folder).
    void intofolder() { fs::current_path(folder); }
    std::string readlog(int week)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Franch%02d.txt", week);
        std::ifstream in(folder / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return in ? text.str() : std::string();
    }
    static int gameweekof(int team, int week)
    {
        int g = SEAS_gameofteam(team, week);
        return g < WEEK_GAMESLOTS ? g : -1;
    }

    fs::path workdir;
};

// A QB record for the development and contract fixtures: ratings 2..18 all 100.
PlayerEntry fixtureplayer(int profile, int yearspro, int age)
{
    PlayerEntry p{};
    std::snprintf(p.name, sizeof p.name, "A.FIXTURE");
    p.jersey = 7;
    p.position = POS_QB;
    for (int i = 2; i <= 18; i++)
        p.ratings[i] = 100;
    p.ratings[RATING_YEARSPRO] = uint8_t(yearspro);
    p.age = uint8_t(age);
    p.unnamed40 = 100;
    p.careercurve = uint8_t(profile);
    p.appearance = uint8_t(POS_groupcode(POS_QB));
    return p;
}

TEST_F(Franchise, NewFranchiseFromTheBuiltRoster)
{
    // The league's lists and records as the franchise finds them.
    static TeamRecord team;
    std::vector<std::vector<uint16_t>> ids(FRAN_TEAMS);
    std::vector<std::vector<PlayerEntry>> raw(FRAN_TEAMS);
    for (int t = 0; t < FRAN_TEAMS; t++) {
        TEAM_loadroster(uint16_t(t), team.ids);
        for (int s = 0; s < ROSTER_SLOTS && team.ids[s] != PLAYERID_NONE; s++) {
            ids[t].push_back(team.ids[s]);
            raw[t].push_back(*ROST_player(team.ids[s]));
        }
    }
    const uint8_t humans[] = {3};
    FRANDRV_start(humans, 1);
    const FranchiseRec* rec = FRAN_get();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(+rec->phase, FRANPHASE_HUB);
    EXPECT_EQ(+rec->season, 0);
    EXPECT_EQ(+rec->coachcount, 1);
    EXPECT_STREQ(rec->coaches[0].name, "T. BRANDVOLD");
    EXPECT_EQ(FRAN_coachofteam(3), 0);
    EXPECT_EQ(FRAN_coachofteam(4), FRAN_NOCOACH);
    for (uint8_t g : rec->growth) {
        EXPECT_GE(g, 5);
        EXPECT_LE(g, 10);
    }
    // Draft seeds: one bit per field, different within each group, the adjustment never 0.
    struct Field {
        int shift, width, group;
    };
    for (Field f : {Field{0, 5, 5}, Field{5, 9, 9}, Field{14, 9, 9}}) {
        for (int first = 0; first < FRAN_DRAFTCLASSES; first += f.group) {
            uint32_t seen = 0;
            int count = 0;
            for (int c = first; c < std::min(first + f.group, FRAN_DRAFTCLASSES); c++, count++) {
                uint32_t bits = rec->draftseeds[c] >> f.shift & ((1u << f.width) - 1);
                EXPECT_EQ(std::popcount(bits), 1) << "word " << c << " field " << f.shift;
                EXPECT_EQ(seen & bits, 0u) << "word " << c << " repeats a bit of its group";
                seen |= bits;
            }
            EXPECT_EQ(std::popcount(seen), count);
        }
    }
    for (int c = 0; c < FRAN_DRAFTCLASSES; c++) {
        const uint32_t w = rec->draftseeds[c];
        int adjust = FRAN_seedadjustment(w);
        EXPECT_NE(adjust, 0);
        EXPECT_GE(adjust, -5);
        EXPECT_LE(adjust, 5);
        EXPECT_EQ(w >> 28, 0u);
    }
    // Coach ratings from the league's last season.
    int good = 0;
    for (int t = 0; t < FRAN_TEAMS; t++) {
        int wins = 0, losses = 0;
        ASSERT_TRUE(LDAT_lastseason(t, &wins, &losses));
        EXPECT_LE(wins + losses, 16);
        EXPECT_EQ(+rec->rating[t], FRAN_coachrating(wins, losses)) << t;
        good += wins >= 10;
    }
    EXPECT_GT(good, 0);
    // Every occupied slot's contract: the record's salary, its years (or the desired length) and
    // the initial development code; the payroll is their sum.
    int contracts = 0;
    for (int t = 0; t < FRAN_TEAMS; t++) {
        std::fill(std::begin(team.ids), std::end(team.ids), PLAYERID_NONE);
        std::copy(ids[t].begin(), ids[t].end(), team.ids);
        int payroll = 0;
        for (size_t s = 0; s < ids[t].size(); s++, contracts++) {
            const PlayerEntry& p = raw[t][s];
            ContractWord w = rec->contracts[t][s];
            EXPECT_EQ(CONTRACT_salary(w), p.ratings[RATING_SALARY]);
            int years = p.contractyears >= 1 && p.contractyears <= 7 ? p.contractyears
                                                                      : CONTRACT_desiredyears(p, 0, nullptr, nullptr);
            EXPECT_EQ(CONTRACT_years(w) + 1, years);
            EXPECT_GE(years, 1);
            EXPECT_LE(years, 7);
            EXPECT_EQ(CONTRACT_code(w), DEV_initialcode(p));
            EXPECT_EQ(w >> 20, 0u);
            payroll += CONTRACT_salary(w);
        }
        EXPECT_EQ(FRAN_payroll(t, team), payroll) << t;
    }
    EXPECT_GT(contracts, 31 * 40);
    EXPECT_EQ(+rec->contracts[0][ids[0].size()], 0u) << "an empty slot has no contract";
    // While the franchise is active, a filled record carries his contract's years left.
    ASSERT_NE(FRAN_getactive(), nullptr);
    if (!ROST_isopen()) {
        ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    }
    TEAM_loadroster(30, team.ids);
    TEAM_loadplayers(30, team.ids, team.players);
    EXPECT_EQ(team.players[0].contractyears, CONTRACT_years(+rec->contracts[30][0]) + 1);
}

TEST_F(Franchise, CoachRatingOfTheLastSeason)
{
    struct Case {
        int wins, losses, rating;
    };
    for (Case c : {Case{13, 3, 26}, Case{4, 12, 2}, Case{16, 0, 40}, Case{8, 8, 2}, Case{10, 5, 13}})
        EXPECT_EQ(FRAN_coachrating(c.wins, c.losses), c.rating) << c.wins << "-" << c.losses;
}

TEST_F(Franchise, MoneyTable)
{
    FranchiseRec& rec = blank();
    EXPECT_EQ(FRAN_salarycap(), 1150);
    EXPECT_EQ(FRAN_minsalary(), 5);
    EXPECT_EQ(FRAN_minsalaryvet(), 7);
    EXPECT_EQ(FRAN_maxsalary(), 200);
    rec.growth[0] = 10;
    rec.season = 1;
    EXPECT_EQ(FRAN_salarycap(), 1265);
    EXPECT_EQ(FRAN_inflate(5), 5);
    EXPECT_EQ(FRAN_inflate(200), 220);
    // Late in a long franchise the amounts pass 10 bits: kept whole, stored clamped.
    for (uint8_t& g : rec.growth)
        g = 10;
    rec.season = 29;
    EXPECT_GT(FRAN_inflate(200), 3000);
    EXPECT_GT(FRAN_inflate(1023), FRAN_inflate(200));
    EXPECT_EQ(FRAN_maxsalary(), SALARY_LIMIT);
    FRAN_setsalary(2, 7, FRAN_inflate(900));
    EXPECT_EQ(CONTRACT_salary(FRAN_contract(2, 7)), SALARY_LIMIT);
    FRAN_setfasalary(5, 5000);
    EXPECT_EQ(+rec.fawords[5] >> 6, SALARY_LIMIT);
    // Contract fields and the years field's season step.
    FRAN_setcontractcode(2, 7, 45);
    FRAN_setyears(2, 7, 0);
    EXPECT_EQ(CONTRACT_code(FRAN_contract(2, 7)), 45);
    EXPECT_EQ(CONTRACT_years(FRAN_contract(2, 7)), -1);
    EXPECT_EQ(CONTRACT_salary(FRAN_contract(2, 7)), SALARY_LIMIT);
    CONTRACT_setterms(2, 7, 300, 4);
    EXPECT_EQ(CONTRACT_salary(FRAN_contract(2, 7)), 300);
    EXPECT_EQ(CONTRACT_years(FRAN_contract(2, 7)), 3);
    struct Step {
        int y, next;
    };
    for (Step c : {Step{0, -1}, Step{-1, -1}, Step{-2, -1}, Step{3, 2}, Step{-6, -5}})
        EXPECT_EQ(CONTRACT_nextyears(c.y), c.next) << c.y;
    EXPECT_EQ(CONTRACT_nextcode(40, 20, DEVPHASE_DEVELOPING, 8), 40);
    EXPECT_EQ(CONTRACT_nextcode(40, 20, DEVPHASE_PRIME, 1), 30);
    EXPECT_EQ(CONTRACT_nextcode(40, 20, DEVPHASE_PRIME, 4), 25);
    EXPECT_EQ(CONTRACT_nextcode(40, 20, DEVPHASE_DECLINING, 4), 40);
}

TEST_F(Franchise, DesiredYearsByAge)
{
    blank();
    struct Case {
        const char* name;
        PlayerEntry player;
        int lo, hi;
    };
    PlayerEntry kicker = fixtureplayer(0, 3, 25);
    kicker.position = POS_K;
    const Case cases[] = {
        {"38, prime", fixtureplayer(0, 3, 38), 1, 3},
        {"25, prime", fixtureplayer(0, 3, 25), 3, 6},
        {"19 as 20", fixtureplayer(0, 3, 19), 3, 5},
        {"38, declining", fixtureplayer(0, 13, 38), 1, 7},
        {"kicker", kicker, 3, 7},
    };
    for (const Case& c : cases) {
        int lo = -1, hi = -1;
        int years = CONTRACT_desiredyears(c.player, 0, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.name;
        EXPECT_EQ(hi, c.hi) << c.name;
        EXPECT_GE(years, lo) << c.name;
        EXPECT_LE(years, hi) << c.name;
    }
}

TEST_F(Franchise, OfferAnswers)
{
    // Prime player: D 7, W 3, P 20; asks 100 over 3 years (4 or 5 accepted); L = 93.
    const OfferFacts prime = {.current = 50, .asking = 100, .askingyears = 0, .desired = 3, .maximum = 5, .phase = 1, .accepts = false};
    OfferFacts holding = prime;
    holding.askingyears = 2;
    OfferFacts declining = prime;
    declining.accepts = true;
    struct Case {
        const char* name;
        const OfferFacts& facts;
        int offer, years, answer;
    };
    const Case cases[] = {
        {"exactly L, wanted length", prime, 93, 3, 0},
        {"more, longer than wanted", prime, 120, 6, 1},
        {"more, shorter than wanted", prime, 120, 2, 2},
        {"below L, saved by the length", prime, 92, 5, 3},
        {"not above his salary", holding, 50, 3, 4},
        {"below L even at his longest", prime, 80, 3, 4},
        {"below L and too long", prime, 92, 6, 5},
        {"below L at the wanted length", prime, 92, 3, 6},
        {"short for the money", prime, 100, 2, 6},
        {"long for the money", prime, 100, 6, 7},
        {"a declining player takes it", declining, 100, 6, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CONTRACT_answer(c.facts, c.offer, c.years), c.answer) << c.name;
    // Without re-signing talks there are no asking terms: the offer is refused.
    blank();
    EXPECT_EQ(CONTRACT_offer(0, 0, 500, 3), 4);
}

TEST_F(Franchise, ValueOfAPlayer)
{
    blank();
    PlayerEntry qb = fixtureplayer(0, 3, 27);
    int r = DEV_overall(qb);
    int v = std::clamp(r * 40 / 168, 7, 200);
    EXPECT_EQ(CONTRACT_value(qb, 2, 0), v);
    // Worth less than his salary: he keeps it plus the season's growth...
    FRAN_get()->growth[0] = 8;
    EXPECT_EQ(CONTRACT_value(qb, 0, v + 50), v + 50 + (v + 50) * 8 / 100);
    // ...unless he is declining below the reference rating: at least 85 percent of it.
    PlayerEntry old = fixtureplayer(0, 13, 36);
    ASSERT_LT(DEV_overall(old), 168);
    EXPECT_EQ(CONTRACT_value(old, 0, 1000), 200) << "clamped to the maximum";
    int vo = DEV_overall(old) * 40 / 168;
    ASSERT_LT(vo, 85);
    EXPECT_EQ(CONTRACT_value(old, 1, 100), 85);
    // Free agents' asking salary by week.
    FRAN_setfasalary(0, 100);
    ASSERT_LT(r, 204);
    EXPECT_EQ(FA_askingsalary(0, qb, 0), 100);
    EXPECT_EQ(FA_askingsalary(0, qb, 4), 90);
    EXPECT_EQ(FA_askingsalary(0, qb, 17), 80);
    EXPECT_EQ(FA_askingsalary(-1, qb, 0), 7) << "no word: the veteran minimum";
}

TEST_F(Franchise, ProgressionOfAThirdSeasonRookie)
{
    FranchiseRec& rec = blank();
    EXPECT_EQ(DEV_fraction(63), 65536);
    EXPECT_EQ(DEV_fraction(0), 655);
    // Profile 0 (two years of growth), rated as a rookie, in his third season: 27 percent of the
    // 1700 rating points (459) shared out by the QB weights of his prime (rating 15 weighs 5).
    rec.season = 2;
    PlayerEntry p = fixtureplayer(0, 2, 24);
    DEV_applyprogression(p, 63);
    const uint8_t grown[17] = {127, 145, 104, 104, 164, 109, 145, 113, 155, 100, 100, 145, 104, 122, 100, 100, 155};
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(p.ratings[2 + i], grown[i]) << "rating " << 2 + i;
    EXPECT_EQ(p.ratings[RATING_YEARSPRO], 2);
    // Development scale 0: nothing moves.
    PlayerEntry still = fixtureplayer(0, 2, 24);
    still.unnamed40 = 0;
    DEV_applyprogression(still, 63);
    PlayerEntry before = fixtureplayer(0, 2, 24);
    before.unnamed40 = 0;
    EXPECT_EQ(std::memcmp(&still, &before, sizeof still), 0);
}

TEST_F(Franchise, DeclinePastTheCurveFollowsItsLastStep)
{
    EXPECT_EQ(DEV_curve(0, 14), 28);
    EXPECT_EQ(DEV_curve(0, 15), 26);
    EXPECT_EQ(DEV_curve(0, 17), 22);
    EXPECT_EQ(DEV_curve(3, 20), 13);
    EXPECT_EQ(DEV_curve(7, -3), 0);
    // Rated at 14 years, now at 16 with code 0: V(16) - V(14) = -4 percent, nearly all of it.
    FranchiseRec& rec = blank();
    rec.season = 2;
    PlayerEntry p = fixtureplayer(0, 16, 38);
    DEV_applyprogression(p, 0);
    const uint8_t declined[17] = {95, 93, 99, 99, 90, 98, 93, 97, 91, 100, 100, 93, 99, 97, 100, 100, 91};
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(p.ratings[2 + i], declined[i]) << "rating " << 2 + i;
    // Code 63 realises none of the decline.
    PlayerEntry kept = fixtureplayer(0, 16, 38);
    DEV_applyprogression(kept, 63);
    const PlayerEntry before = fixtureplayer(0, 16, 38);
    EXPECT_EQ(std::memcmp(&kept, &before, sizeof kept), 0);
}

TEST_F(Franchise, ExperienceAgeAndInitialCodes)
{
    FranchiseRec& rec = blank();
    rec.season = 3;
    PlayerEntry p = fixtureplayer(0, 0, 21);
    struct Case {
        uint16_t id;
        int experience, age;
    };
    p.season = 1;
    p.ratings[RATING_YEARSPRO] = 2;
    const Case cases[] = {
        {12, 5, 24},                                     // a league player: s + years pro
        {uint16_t(PLAYERID_PROSPECTFIRST + 200 * 2), 0, 22},  // drafted after season 2: a rookie in 3
        {uint16_t(PLAYERID_PROSPECTFIRST + 200 * 6), 0, 18},  // a class not yet drafted: still a rookie
        {uint16_t(PLAYERID_CREATEDFIRST + 4), 4, 23},    // created in season 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FRAN_playerexperience(c.id, p), c.experience) << c.id;
        EXPECT_EQ(FRAN_playerage(c.id, p), c.age) << c.id;
    }
    // A prospect filled before his class enters develops as a rookie.
    PlayerEntry early = fixtureplayer(0, 0, 21);
    FRAN_setcontractinfo(0, 0, uint16_t(PLAYERID_PROSPECTFIRST + 200 * 6), early);
    EXPECT_EQ(early.ratings[RATING_YEARSPRO], 0);
    EXPECT_EQ(early.ratings[RATING_CATCHING], 100);
    // Codes: 31 while developing; a developing free agent draws 16..31.
    EXPECT_EQ(DEV_initialcode(fixtureplayer(3, 1, 22)), 31);
    for (int i = 0; i < 40; i++) {
        int code = DEV_initialfacode(fixtureplayer(3, 1, 22));
        EXPECT_GE(code, 16);
        EXPECT_LE(code, 31);
    }
    PlayerEntry vet = fixtureplayer(0, 6, 28);
    int r = DEV_overall(vet);
    EXPECT_EQ(DEV_initialcode(vet), r * 64 / 255 - 1);
    EXPECT_EQ(DEV_initialfacode(vet), (r * 64 / 255 - 1) * 75 / 100);
}

TEST_F(Franchise, SavedThroughTheFlowsAndLoadedBack)
{
    const uint8_t humans[] = {3, 9};
    FRANDRV_start(humans, 2);
    // A franchise stored at the hub, play to continue in season.
    FRAN_setphase(FRANPHASE_SEASON);
    FRAN_setphase(FRANPHASE_HUB);
    EXPECT_EQ(FRAN_setphase(FRANPHASE_HUB), FRANPHASE_HUB);
    EXPECT_EQ(FRAN_get()->prevphase, FRANPHASE_SEASON) << "setting the same phase keeps the previous one";
    ASSERT_EQ(savefile("MY FRANCHISE"), 0);
    const std::vector<uint8_t> saved = itembytes();
    ASSERT_EQ(saved.size(), FRANREC_SIZE);
    const uint8_t* block = SAVE_findchunk("FRAN", FRAN_slot());
    EXPECT_EQ(block[FRANREC_SIZE], 0);
    EXPECT_EQ(block[FRANREC_SIZE + 1], 0);
    FRAN_close();
    EXPECT_EQ(FRAN_get(), nullptr);

    ASSERT_EQ(loadfile("MY FRANCHISE.FRA0"), 0);
    ASSERT_NE(FRAN_get(), nullptr);
    EXPECT_EQ(itembytes(), saved);
    FRAN_open(1);
    ASSERT_NE(FRAN_get(), nullptr);
    EXPECT_EQ(FRAN_get()->phase, FRANPHASE_SEASON);
    EXPECT_EQ(FRAN_coachofteam(9), 1);
    EXPECT_STREQ(FRAN_get()->coaches[1].name, "K. MARSDEN");

    // A damaged item in a file is refused: no franchise, the slot's other items as they came.
    FRAN_get()->season = 30;
    ASSERT_EQ(savefile("BAD FRANCHISE"), 0);
    FRAN_close();
    TEST_clearmessages();
    loadfile("BAD FRANCHISE.FRA0");
    EXPECT_EQ(FRAN_get(), nullptr);
    EXPECT_EQ(TEST_messageswith("franchise record refused"), 1u);
    EXPECT_NE(SAVE_findchunk("SEAS", FRAN_slot()), nullptr);
}

TEST_F(Franchise, LoadSaveScreenSteps)
{
    const uint8_t humans[] = {3};
    FRANDRV_start(humans, 1);
    FranchiseRec* rec = FRAN_get();
    FRAN_setphase(2);
    EXPECT_EQ(FRAN_loadsavecallback(FRANLS_CLOSED, SAVEKIND_FRANCHISE, 0), 0);
    EXPECT_EQ(+rec->phase, FRANPHASE_HUB);
    // A save: phase 4 while the screen is up, the previous phase when it closes.
    uint16_t mode = STAT_mode();
    FRAN_loadsavecallback(FRANLS_BEFORESAVE, SAVEKIND_FRANCHISE, 0);
    EXPECT_EQ(STAT_mode(), mode);
    FRAN_loadsavecallback(FRANLS_SAVED, SAVEKIND_FRANCHISE, 0);
    EXPECT_EQ(+rec->phase, 4);
    FRAN_loadsavecallback(FRANLS_CLOSED, SAVEKIND_SEASON, 0);
    EXPECT_EQ(+rec->phase, FRANPHASE_HUB);
    // Other kinds of file leave the franchise alone.
    FRAN_loadsavecallback(FRANLS_SAVED, SAVEKIND_SEASON, 0);
    EXPECT_EQ(+rec->phase, FRANPHASE_HUB);
    // A load: phase 3, then the loaded franchise is opened into the hub (kind 4 with flag bit 0).
    FRAN_setphase(FRANPHASE_SEASON);
    FRAN_setphase(FRANPHASE_HUB);
    FRAN_loadsavecallback(FRANLS_LOADED, SAVEKIND_FRANCHISE, 0);
    EXPECT_EQ(FRAN_get()->phase, 3);
    EXPECT_EQ(FRAN_loadsavecallback(FRANLS_CLOSED, SAVEKIND_FRANCHISE, 1), 4);
    ASSERT_NE(FRAN_get(), nullptr);
    EXPECT_EQ(FRAN_get()->phase, FRANPHASE_HUB) << "the loaded franchise opens at the hub";
    // A failed load starts a new franchise in the slot.
    FRAN_loadsavecallback(FRANLS_LOADFAILED, SAVEKIND_FRANCHISE, 0);
    ASSERT_NE(FRAN_get(), nullptr);
    EXPECT_EQ(FRAN_get()->phase, FRANPHASE_HUB);
    EXPECT_EQ(FRAN_get()->coachcount, 0);
}

TEST_F(Franchise, LoadSaveDialogForms)
{
    struct Form {
        int variant;
        std::vector<uint8_t> kinds, masks;
    };
    const Form forms[] = {
        {0, {FILEKIND_FRANCHISE, FILEKIND_ALL}, {LOADSAVE_LOAD | LOADSAVE_SAVE | LOADSAVE_DELETE, LOADSAVE_DELETE}},
        {1, {FILEKIND_FRANCHISE}, {LOADSAVE_LOAD}},
    };
    for (const Form& form : forms) {
        FRAN_loadsavedialog(form.variant);
        const LoadSaveCaller* caller = LOADSAVE_caller();
        ASSERT_NE(caller->callback, nullptr);
        EXPECT_STREQ(caller->title, "LOAD/SAVE GAME");
        std::vector<uint8_t> kinds, masks;
        for (int i = 0; caller->kinds[i] != FILEKIND_END; i++) {
            kinds.push_back(caller->kinds[i]);
            masks.push_back(caller->masks[i]);
        }
        EXPECT_EQ(kinds, form.kinds) << "variant " << form.variant;
        EXPECT_EQ(masks, form.masks) << "variant " << form.variant;
    }
    // The screen's steps reach the franchise: a franchise file loaded asks the screen to close, with
    // the phase at 3; the close opens it at the hub.
    const uint8_t humans[] = {3};
    FRANDRV_start(humans, 1);
    const LoadSaveCaller* caller = LOADSAVE_caller();
    EXPECT_EQ(caller->callback(LSOP_LOADED, SAVEKIND_SEASON, nullptr, 0), 0);
    EXPECT_EQ(FRAN_get()->phase, FRANPHASE_HUB) << "another kind of file leaves the franchise alone";
    EXPECT_EQ(caller->callback(LSOP_LOADED, SAVEKIND_FRANCHISE, nullptr, 0), LOADSAVE_CLOSEREQUEST);
    EXPECT_EQ(FRAN_get()->phase, 3);
    EXPECT_EQ(FRANHUB_openedkind(), -1) << "the hub opens when the screen closes";
    caller->callback(LSOP_CLOSED, -1, nullptr, 0);
    ASSERT_NE(FRAN_get(), nullptr);
    EXPECT_EQ(FRAN_get()->phase, FRANPHASE_HUB);
    EXPECT_EQ(FRANHUB_openedkind(), 1) << "the loaded franchise continues at its hub";
    EXPECT_TRUE(PLAYWEEK_iscurrent()) << "with PLAY WEEK first";
    caller->callback(LSOP_SAVED, SAVEKIND_FRANCHISE, nullptr, 0);
    EXPECT_EQ(FRAN_get()->phase, 4);
    FRANHUB_reset();
    caller->callback(LSOP_CLOSED, -1, nullptr, 0);
    EXPECT_EQ(FRANHUB_openedkind(), -1) << "closing after a save goes back to the phase before it, no hub";
    // A franchise past its thirtieth season loads into the finished franchise's hub, without PLAY WEEK.
    FRAN_setflags(1);
    EXPECT_EQ(caller->callback(LSOP_LOADED, SAVEKIND_FRANCHISE, nullptr, 0), LOADSAVE_CLOSEREQUEST);
    caller->callback(LSOP_CLOSED, -1, nullptr, 0);
    EXPECT_EQ(FRANHUB_openedkind(), 4);
    EXPECT_FALSE(PLAYWEEK_iscurrent());
    LOADSAVE_defaults();
    EXPECT_EQ(LOADSAVE_caller()->callback, nullptr);
    EXPECT_EQ(LOADSAVE_caller()->kinds[0], FILEKIND_ALL);
    EXPECT_EQ(LOADSAVE_caller()->masks[0], LOADSAVE_DELETE);
}

// The hub puts PLAY WEEK first for a franchise that plays on, never in the off-season or for a
// franchise whose coaches hold no team.
TEST_F(Franchise, HubKindsThatOpenPlayWeek)
{
    const uint8_t humans[] = {3};
    FRANDRV_start(humans, 1);
    struct Case {
        int kind;
        bool coachholdsteam;
        int phase;
        bool playweek;
    };
    const Case cases[] = {
        {0, true, FRANPHASE_HUB, true},  {1, true, FRANPHASE_HUB, true},   {2, true, FRANPHASE_HUB, false},
        {3, true, FRANPHASE_HUB, true},  {4, true, FRANPHASE_HUB, false},  {5, true, FRANPHASE_HUB, true},
        {0, false, FRANPHASE_HUB, false}, {3, true, 8, false},            {5, true, 19, false},
    };
    for (const Case& c : cases) {
        FRANHUB_reset();
        FRAN_get()->phase = uint8_t(c.phase);
        FRAN_get()->coaches[0].team = c.coachholdsteam ? humans[0] : FRAN_NOCOACH;
        EXPECT_EQ(FRA_openhub(c.kind), 29);
        EXPECT_EQ(FRANHUB_openedkind(), c.kind);
        EXPECT_EQ(PLAYWEEK_iscurrent(), c.playweek) << "kind " << c.kind << ", phase " << c.phase;
    }
    FRAN_get()->phase = FRANPHASE_HUB;
    FRAN_get()->coaches[0].team = humans[0];
}

TEST_F(Franchise, SeasonOptionsAreOnWhileTheFranchiseIsOpen)
{
    // The user plays without the cap and trades; a franchise switches both on and its season gives
    // the user's choices back.
    SalaryCapSetting = 0;
    usersettings[USET_TRADEDEADLINE] = 0;
    const uint8_t humans[] = {3};
    FRANDRV_start(humans, 1);
    EXPECT_EQ(SalaryCapSetting, 1);
    EXPECT_EQ(USET_byte(USET_TRADEDEADLINE), 1);
    FRANDRV_beginseason();
    EXPECT_EQ(SalaryCapSetting, 0);
    EXPECT_EQ(USET_byte(USET_TRADEDEADLINE), 0);
    // Opened again from its slot (stored at the hub): on again, and off when it closes.
    FRAN_setphase(2);
    FRAN_setphase(FRANPHASE_HUB);
    FRAN_open(1);
    ASSERT_NE(FRAN_get(), nullptr);
    EXPECT_EQ(SalaryCapSetting, 1);
    EXPECT_EQ(USET_byte(USET_TRADEDEADLINE), 1);
    FRAN_close();
    EXPECT_EQ(SalaryCapSetting, 0);
    EXPECT_EQ(USET_byte(USET_TRADEDEADLINE), 0);
    SalaryCapSetting = 1;
    usersettings[USET_TRADEDEADLINE] = 1;
}

TEST_F(Franchise, DamagedItemsAreRefused)
{
    const uint8_t humans[] = {3, 9};
    FRANDRV_start(humans, 2);
    FRAN_save();
    const std::vector<uint8_t> good = itembytes();
    const int slot = FRAN_slot();
    const uint8_t* seas = SAVE_findchunk("SEAS", slot);
    const std::vector<uint8_t> season(seas, seas + SEASREC_SIZE);
    struct Case {
        const char* name;
        void (*damage)(FranchiseRec&);
    };
    const Case cases[] = {
        {"season 30", [](FranchiseRec& r) { r.season = 30; }},
        {"season -1", [](FranchiseRec& r) { r.season = -1; }},
        {"32 coaches", [](FranchiseRec& r) { r.coachcount = 32; }},
        {"current coach beyond the count", [](FranchiseRec& r) { r.curcoach = 2; }},
        {"coach team 31", [](FranchiseRec& r) { r.coaches[1].team = 31; }},
        {"pick owner 31", [](FranchiseRec& r) { r.picks[100][1] = 31; }},
        {"pick original 40", [](FranchiseRec& r) { r.picks[5][0] = 40; }},
    };
    // The save block is two bytes longer than the record: a block-sized buffer is written.
    struct FranchiseBlock {
        FranchiseRec rec;
        uint8_t spare[2];
    };
    for (const Case& c : cases) {
        FranchiseBlock bad{};
        std::memcpy(&bad.rec, good.data(), FRANREC_SIZE);
        c.damage(bad.rec);
        ASSERT_TRUE(SAVE_writeblock(&bad, slot, "FRAN"));
        FRAN_handleload();
        EXPECT_EQ(FRAN_get(), nullptr) << c.name;
        EXPECT_EQ(std::memcmp(SAVE_findchunk("FRAN", slot), &bad, FRANREC_SIZE), 0) << c.name;
        EXPECT_EQ(std::memcmp(SAVE_findchunk("SEAS", slot), season.data(), SEASREC_SIZE), 0) << c.name;
        // With none current every routine idles.
        FRAN_setseason(3);
        FRAN_addcoach("X");
        EXPECT_EQ(FRAN_coachofteam(3), FRAN_NOCOACH);
        EXPECT_EQ(FRAN_countpicks(0), 0);
        EXPECT_EQ(FRAN_inflate(200), 200);
        FRAN_close();
    }
    // The good item is taken; a damaged name is cut at 12 characters.
    FranchiseBlock named{};
    std::memcpy(&named.rec, good.data(), FRANREC_SIZE);
    std::memset(named.rec.coaches[0].name, 'Q', sizeof named.rec.coaches[0].name);
    ASSERT_TRUE(SAVE_writeblock(&named, slot, "FRAN"));
    FRAN_handleload();
    ASSERT_NE(FRAN_get(), nullptr);
    EXPECT_EQ(std::string(FRAN_get()->coaches[0].name), std::string(12, 'Q'));
}

TEST_F(Franchise, SlotWithoutTheItem)
{
    EXPECT_EQ(FRAN_attach(), nullptr);
    EXPECT_EQ(FRAN_get(), nullptr);
    EXPECT_EQ(FRAN_getactive(), nullptr);
    FRAN_handleload();
    EXPECT_EQ(FRAN_get(), nullptr);
    FRAN_setphase(3);
    FRAN_setteamvalue65(2, 40);
    FRAN_openplayerbytes();
    EXPECT_EQ(FRAN_getplayerbytes(), nullptr);
    FRAN_closeplayerbytes();
    FRAN_close();
    EXPECT_EQ(FRAN_phase(), -1);
    static TeamRecord team;
    EXPECT_EQ(FRAN_payroll(0, team), 0);
    EXPECT_EQ(FRAN_addcoach("NOBODY"), FRAN_NOCOACH);
}

TEST_F(Franchise, CoachEntriesAndTeamBits)
{
    FranchiseRec& rec = blank();
    rec.curcoach = FRAN_NOCOACH;
    for (int c = 0; c < FRAN_COACHES; c++)
        EXPECT_EQ(FRAN_addcoach("COACH"), c);
    EXPECT_EQ(FRAN_addcoach("ONE TOO MANY"), FRAN_NOCOACH);
    EXPECT_EQ(+rec.coachcount, FRAN_COACHES);
    FRAN_removecoach(31);
    FRAN_removecoach(-1);
    EXPECT_EQ(+rec.coachcount, FRAN_COACHES);
    for (int c = FRAN_COACHES - 1; c >= 2; c--)
        FRAN_removecoach(c);
    ASSERT_EQ(+rec.coachcount, 2);
    FRAN_setcoachname(0, "ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(rec.coaches[0].name, "ABCDEFGHIJKL");
    FRAN_setcoachname(1, "");
    EXPECT_STREQ(rec.coaches[1].name, " ");
    // Removing the last entry while it is the current one leaves the current index one lower.
    FRAN_setcurcoach(1);
    FRAN_setcoachteam(1, 6);
    FRAN_removecoach(1);
    EXPECT_EQ(+rec.curcoach, 0);
    EXPECT_EQ(+rec.coachcount, 1);
    EXPECT_EQ(+rec.coaches[1].team, FRAN_NOCOACH);
    EXPECT_EQ(FRAN_coachofteam(6), FRAN_NOCOACH);
    FRAN_removecoach(0);
    FRAN_removecoach(0);
    EXPECT_EQ(+rec.coachcount, 0);
    // Owner's comments draw below the row's size.
    FRAN_addcoach("C");
    for (int i = 0; i < 50; i++) {
        FRAN_setownercomment(0, 14, 0x80);
        EXPECT_LT(+rec.coaches[0].commentvariant, 7);
        EXPECT_EQ(+rec.coaches[0].commentrow, 14);
    }
    FRAN_setcoachseason(0, 9, -1, 3);
    FRAN_setcoachseason(0, -1, 1, -1);
    EXPECT_EQ(+rec.coaches[0].seasonwins, 9);
    EXPECT_EQ(+rec.coaches[0].seasonties, 1);
    EXPECT_EQ(+rec.coaches[0].seasonlosses, 3);
    // Team words, bits and picks.
    FRAN_setteamfields(4, 17, 9);
    FRAN_setteamfields(4, 0x80, 30);
    EXPECT_EQ(uint16_t(+rec.teamwords[4]), 17 | 30 << 5);
    FRAN_setfiredbit(30);
    FRAN_setteambit(0);
    FRAN_clearteambit(0);
    EXPECT_EQ(+rec.fired, 1u << 30);
    EXPECT_EQ(+rec.review, 0u);
    for (int p = 0; p < FRAN_PICKS; p++)
        FRAN_setdraftpick(p, p % 31, 4);
    FRAN_setdraftpick(7, -1, 9);
    EXPECT_EQ(FRAN_countpicks(3), 0);
    EXPECT_EQ(FRAN_countpicks(4), FRAN_PICKS - 1);
    EXPECT_EQ(+rec.picks[7][0], 7);
    EXPECT_EQ(POS_class(POS_RT), 5);
    EXPECT_EQ(POS_class(POS_SS), 8);
    EXPECT_EQ(POS_class(23), -1);
    EXPECT_EQ(POS_groupclass(9), 6);
    EXPECT_EQ(POS_groupclass(16), 10);
    EXPECT_EQ(FRAN_commentrowsize(6), 29);
}

TEST_F(Franchise, SeasonEndRevisionFromThePlayersSeasons)
{
    FRANDRV_start(nullptr, 0);
    FRANDRV_beginseason();
    SEASDRV_runto(SEASON_REGULARWEEKS);
    ASSERT_EQ(SeasonRecord.week, SEASON_REGULARWEEKS);
    static uint16_t ids[ROSTER_SLOTS];
    // Before the scale is built every code is 16; with it, regulars spread over 16..63 and
    // players who did not play regularly stay at 44 or below.
    TEAM_loadroster(0, ids);
    PlayerEntry first = *ROST_player(ids[0]);
    EXPECT_EQ(DEV_performancecode(0, 0, ids[0], first), 16);
    DEV_performancescale();
    int regulars = 0, above44 = 0;
    for (int t = 0; t < FRAN_TEAMS; t++) {
        TEAM_loadroster(uint16_t(t), ids);
        for (int s = 0; s < ROSTER_SLOTS && ids[s] != PLAYERID_NONE; s++) {
            PlayerEntry p = *ROST_player(ids[s]);
            int cls = POS_class(PLAYER_poscode(p));
            int code = DEV_performancecode(t, s, ids[s], p);
            EXPECT_GE(code, 16);
            EXPECT_LE(code, 63);
            if (DEV_isregular(ids[s], cls))
                regulars++, above44 += code > 44;
            else
                EXPECT_LE(code, 44) << t << "/" << s;
        }
    }
    EXPECT_GT(regulars, 31 * 11);
    EXPECT_GT(above44, 0);
    // The revision: codes by phase from the season's code, years run down.
    FranchiseRec* rec = FRAN_get();
    TEAM_loadroster(0, ids);
    const int years[4] = {0, -1, -2, 3};
    std::vector<int> expected;
    for (int s = 0; s < 4; s++) {
        FRAN_setyears(0, s, years[s] + 1);
        FRAN_setcontractcode(0, s, 40);
        PlayerEntry p = *ROST_player(ids[s]);
        FRAN_setcontractinfo(0, uint8_t(s), ids[s], p);
        expected.push_back(CONTRACT_nextcode(DEV_performancecode(0, s, ids[s], p), 40, DEV_phase(p), DEV_primeyears(p.careercurve)));
    }
    CONTRACT_revise(1);
    const int after[4] = {-1, -1, -1, 2};
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(CONTRACT_years(+rec->contracts[0][s]), after[s]) << s;
        EXPECT_EQ(CONTRACT_code(+rec->contracts[0][s]), expected[size_t(s)]) << s;
    }
    // Without a scale again, a declining player's code falls to 16 and a developing one keeps his.
    EXPECT_EQ(CONTRACT_nextcode(16, 40, DEVPHASE_DECLINING, 5), 16);
    EXPECT_EQ(CONTRACT_nextcode(16, 40, DEVPHASE_DEVELOPING, 5), 40);
}

// The box score's lines and the games' texts in the log of one simulated franchise game.
void checklog(const std::string& log, const ScheduleEntry& game)
{
    ASSERT_EQ(log.rfind("\n\n\nSTART OF GAME\n\n\n", 0), 0u) << log.substr(0, 40);
    ASSERT_NE(log.find("\n\n\nEND OF GAME\n\n\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[\([01]\) [1-4] and \d+ at (own|opp) \d+ <\d+:\d\d>\]\n)")));
    EXPECT_NE(log.find("\nEND OF QUARTER\n"), std::string::npos);
    std::smatch m;
    const std::regex score(R"(\n([^\n|]*) \|([ \d]{3}) \|([ \d]{3}) \|([ \d]{3}) \|([ \d]{3}) \|  ([ \d]{3})   \|\n)");
    std::string rest = log;
    int finals[2] = {};
    for (int side = 0; side < 2; side++) {
        ASSERT_TRUE(std::regex_search(rest, m, score)) << "score line " << side;
        int sum = 0;
        for (int q = 2; q <= 5; q++)
            sum += std::stoi(m[q].str());
        finals[side] = std::stoi(m[6].str());
        if (log.find("OVERTIME!!!") == std::string::npos) {
            EXPECT_EQ(sum, finals[side]);
        } else {
            EXPECT_LE(sum, finals[side]);
        }
        rest = m.suffix().str();
    }
    EXPECT_EQ(finals[0], game.score1);
    EXPECT_EQ(finals[1], game.score2);
    for (const char* line : {R"(\nPossession:    +\d+:\d\d +\d+:\d\d\n)", R"(\nPassing:       +\d+ - +\d+ +\d+ - +\d+\n)",
                             R"(\nRushing:       +\d+ - +-?\d+ +\d+ - +-?\d+\n)", R"(\nFirst Downs:   +\d+ +\d+\n)",
                             R"(\nThird Downs:   +\d+ - +\d+ +\d+ - +\d+\n)", R"(\nTurnovers:     +\d+ +\d+\n)"})
        EXPECT_TRUE(std::regex_search(log, std::regex(line))) << line;
}

TEST_F(Franchise, HumanCoachedGamesAreLogged)
{
    intofolder();
    // Two human teams with games in week 3, in different games of the week.
    SEASDRV_start(2);
    int first = -1, second = -1;
    for (int t = 0; t < FRAN_TEAMS && second < 0; t++) {
        int g = gameweekof(t, 3);
        if (g < 0)
            continue;
        if (first < 0)
            first = t;
        else if (g != gameweekof(first, 3))
            second = t;
    }
    ASSERT_GE(second, 0);
    int later = std::max(gameweekof(first, 3), gameweekof(second, 3));
    char name[14] = {};
    std::memcpy(name, TEAM_name(SEAS_teamofslot(SeasonRecord.schedule[3][later].team1)), 13);
    SEAS_flushplayers();
    const uint8_t humans[] = {uint8_t(first), uint8_t(second)};
    FRANDRV_start(humans, 2);
    FRANDRV_beginseason();
    ASSERT_EQ(FRAN_get()->phase, FRANPHASE_SEASON);
    EXPECT_EQ(FRAN_getactive(), nullptr);
    SEASDRV_runto(4);
    ASSERT_EQ(SeasonRecord.week, 4);
    const std::string log = readlog(3);
    ASSERT_FALSE(log.empty()) << "no Franch03.txt";
    const ScheduleEntry& game = SeasonRecord.schedule[3][later];
    checklog(log, game);
    // The later game of the week is the one kept.
    ASSERT_GT(std::strlen(name), 0u);
    EXPECT_NE(log.find(std::string(name) + " |"), std::string::npos) << name;
    for (int w = 0; w < 3; w++)
        EXPECT_EQ(readlog(w).empty(), gameweekof(first, w) < 0 && gameweekof(second, w) < 0) << "week " << w;
}

TEST_F(Franchise, NothingIsLoggedWithoutAHumanCoach)
{
    intofolder();
    SEASDRV_start(2);
    SEASDRV_week();
    EXPECT_FALSE(fs::exists(folder / "Franch00.txt")) << "a season without a franchise";
    SEAS_flushplayers();
    FRANDRV_start(nullptr, 0);
    FRANDRV_beginseason();
    SEASDRV_week();
    EXPECT_FALSE(fs::exists(folder / "Franch00.txt")) << "computer teams only";
    EXPECT_FALSE(AISTAT_logopen());
}

}  // namespace
