/*
 * Keeps the franchise's coaches up to date: win records, job security, ratings, warnings, firings
 * and the owner's comments. COACH_weekly enters the week's games from SeasonRecord.schedule into
 * the franchise record, then judges each team by its new security. Hiring, releasing and firing
 * keep the coach's team, the season's user-team mark and the team's fired and left bits in step,
 * and COACH_replacefired reads those bits to install computer coaches. The helpers in the unnamed
 * namespace use the franchise record unchecked, so the public functions that enter them test it
 * for null first.
 */
#include "modes/coaches.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/random.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "menus/playweek.h"
#include "modes/franchise.h"
#include "modes/news.h"
#include "modes/seasonrec.h"
#include "modes/seasonweek.h"
#include "modes/standings.h"
#include "ui/msgbox.h"
#include "ui/textformats.h"

namespace {

constexpr int SECURITY_MIN = 2, SECURITY_MAX = 229, RATING_MIN = 2, RATING_MAX = 255;

// Changes by round (0 the regular season, 1..4 the play-off weeks): loser, winner.
constexpr int SECURITY_CHANGE[5][2] = {{-2, 2}, {-12, 5}, {-10, 7}, {-7, 10}, {-5, 12}};
// From the first play-off round on even the loser gains, unlike in the security table.
constexpr int RATING_CHANGE[5][2] = {{-2, 2}, {2, 5}, {5, 10}, {7, 15}, {10, 20}};

enum Result { NOGAME, WIN, LOSS, TIE };

FranchiseRec* rec() { return FRAN_get(); }
bool teamok(int t) { return t >= 0 && t < FRAN_TEAMS; }

bool bit(uint32_t word, int t) { return word >> t & 1; }

// The league's teams ranked by overall team rating (0 the best).
struct Ranking {
    int rank[FRAN_TEAMS];
    Ranking()
    {
        PlayerList* list = SEAS_ratinglist(12);
        for (int t = 0; t < FRAN_TEAMS; t++)
            rank[t] = std::clamp(SEAS_listrank(list, t), 0, FRAN_TEAMS - 1);
        PLIST_free(list);
    }
};

int rankof(int t)
{
    Ranking ranking;
    return ranking.rank[t];
}

// The result of team t's final game in the week from its side (NOGAME without one).
Result resultof(int t, int week, int* own = nullptr, int* other = nullptr)
{
    // Without a final game own and other are left untouched, so callers set them beforehand.
    const ScheduleEntry* e = SEAS_gameentryofteam(t, week);
    if (!e || GAME_status(*e) < GAME_FINAL)
        return NOGAME;
    int f = e->team1 == t ? e->score1 : e->score2;
    int a = e->team1 == t ? e->score2 : e->score1;
    if (own)
        *own = f;
    if (other)
        *other = a;
    return f > a ? WIN : f < a ? LOSS : TIE;
}

// A tie counts as a win for the home team and a loss for the away team.
Result streakresult(int t, int week)
{
    // Agrees with updatesecurity, where score1 >= score2 makes team1 the winner. A week without a
    // game stays NOGAME and so breaks a streak.
    Result r = resultof(t, week);
    if (r != TIE)
        return r;
    const ScheduleEntry* e = SEAS_gameentryofteam(t, week);
    return e && e->team1 == t ? WIN : LOSS;
}

void clearcoachseason(CoachEntry& e) { e.seasonwins = e.seasonties = e.seasonlosses = 0; }

// The first coach entry that runs a team, 255 when none.
int firstwithteam()
{
    FranchiseRec* r = rec();
    for (int c = 0; c < std::min<int>(r->coachcount, FRAN_COACHES); c++)
        if (r->coaches[c].team != FRAN_NOCOACH)
            return c;
    return FRAN_NOCOACH;
}

// Human coach c leaves his team: no season record, no team, no longer current, the team no
// longer played by a user.
void coachleaves(int c, int t)
{
    FranchiseRec* r = rec();
    CoachEntry& e = r->coaches[c];
    clearcoachseason(e);
    // Has to come before firstwithteam, which could otherwise pick the leaving coach again.
    e.team = FRAN_NOCOACH;
    if (r->curcoach == c)
        r->curcoach = uint8_t(firstwithteam());
    if (SEAS_active())
        SEAS_setuserteam(t, 0);
}

std::string teamname(int t)
{
    const TeamEntry* entry = TEAM_headerptr(uint16_t(t));
    return entry ? std::string(entry->header.name, strnlen(entry->header.name, sizeof entry->header.name)) : "";
}

void firedbox(int c, int t)
{
    std::string coach = c == FRAN_NOCOACH ? "" : std::string(rec()->coaches[c].name, strnlen(rec()->coaches[c].name, 12));
    std::string name = teamname(t);
    const char* args1[] = {name.c_str()};
    const char* args2[] = {coach.c_str(), name.c_str()};
    TextArgs args = c == FRAN_NOCOACH ? TextArgs{1, args1} : TextArgs{2, args2};
    const char* text = c == FRAN_NOCOACH ? "THE ~A COACH HAS BEEN FIRED. THE OWNERSHIP IS LOOKING FOR A REPLACEMENT."
                                         : "COACH ~A, YOU HAVE BEEN FIRED AS HEAD COACH OF THE ~B.";
    char* lines[3] = {};
    TextLines out{3, lines};
    TEXT_formatflags(text, &args, &out, 36, 0, 1);
    if (GameTeamHooks.closewaitbox)
        GameTeamHooks.closewaitbox();
    MSGBOX_ok(lines[0], lines[1], lines[2]);
    if (GameTeamHooks.openwaitbox)
        GameTeamHooks.openwaitbox();
    // Freed last, since the message box is given these lines.
    TEXT_freelines(&out);
}

int playoffstatus(int t) { return SEAS_divisionrank(t); }
bool playoffbound(int t) { int s = playoffstatus(t); return s >= 0 && s <= 2; }

// The owner's comment row for a human coach's week.
int commentrow(int t, int week, Result result, bool warned, bool fired)
{
    // The order decides: fired goes before warned, and both need a loss, so a coach warned in a
    // week he won gets the ordinary row for a win.
    if (result == LOSS && fired)
        return week < 17 ? 10 : 24;
    if (result == LOSS && warned)
        return week < 17 ? 9 : 23;
    auto bystatus = [&] {
        int s = playoffstatus(t);
        return s == 0 ? 11 : (s == 1 || s == 2) ? 12 : 13;
    };
    if (result == NOGAME) {
        if (week <= 15)
            return 8;
        if (week == 16)
            return bystatus();
        if (week == 17)
            return playoffbound(t) ? 12 : 14;
        if (week <= 19)
            return 14;
        return 3;
    }
    if (week <= 15)
        return result == WIN ? 5 : result == LOSS ? 6 : 7;
    if (week == 16)
        return bystatus();
    // From week 17 on wins take the odd rows 15 to 21: week 18 gives 15 + 2 * 1 = 17.
    int round = std::clamp(week - 17, 0, 3);
    return (result == WIN ? 15 : 16) + 2 * round;
}

void updaterecords(int week)
{
    FranchiseRec* r = rec();
    for (int c = 0; c < std::min<int>(r->coachcount, FRAN_COACHES); c++) {
        CoachEntry& e = r->coaches[c];
        int t = e.team;
        if (!teamok(t))
            continue;
        int f = 0, a = 0;
        Result result = resultof(t, week, &f, &a);
        if (result != NOGAME) {
            if (result == WIN) {
                e.seasonwins++;
                e.careerwins = uint16_t(e.careerwins + 1);
                e.bestwin = uint8_t(std::max(int(e.bestwin), f - a));
                if (week == WEEK_FINAL)
                    e.titles++;
            } else if (result == TIE) {
                e.seasonties++;
                e.careerties++;
            } else {
                e.seasonlosses++;
                e.careerlosses = uint16_t(e.careerlosses + 1);
                e.worstloss = uint8_t(std::max(int(e.worstloss), a - f));
            }
            e.pointsfor = uint16_t(e.pointsfor + f);
            e.pointsagainst = uint16_t(e.pointsagainst + a);
        }
        // Stands outside the test for a game, so a team idle in this week is counted too. The
        // week's own result is already in the season counts; 8 wins and 8 losses are no winning
        // season.
        if (week == SEASON_REGULARWEEKS - 1) {
            if (playoffbound(t))
                e.playoffs++;
            if (e.seasonlosses < e.seasonwins)
                e.winningseasons++;
        }
    }
}

int roundof(int week) { return week <= 16 ? 0 : std::min(week - 16, 4); }

void updatesecurity(int week)
{
    FranchiseRec* r = rec();
    int round = roundof(week);
    int change[FRAN_TEAMS] = {};
    bool played[FRAN_TEAMS] = {};
    for (const ScheduleEntry& e : SeasonRecord.schedule[week]) {
        if (e.team1 == SLOT_NONE || !teamok(e.team1) || !teamok(e.team2))
            continue;
        bool homewins = e.score1 >= e.score2;
        int winner = homewins ? e.team1 : e.team2, loser = homewins ? e.team2 : e.team1;
        change[winner] = SECURITY_CHANGE[round][1];
        change[loser] = SECURITY_CHANGE[round][0];
        played[winner] = played[loser] = true;
        for (int t : {winner, loser}) {
            // A second equal result in a row doubles the regular-season change, 2 to 4 or -2 to
            // -4. Week 0 has no week before it to look at.
            if (round == 0 && week > 0 && streakresult(t, week - 1) == (t == winner ? WIN : LOSS))
                change[t] *= 2;
            if (round > 0)
                change[t] *= r->season % 4;
        }
    }
    for (int t = 0; t < FRAN_TEAMS; t++) {
        int v = r->security[t];
        if (played[t] && v > 4)
            v += change[t];
        // Computed as int and clamped before it is stored in a byte, so a low value cannot wrap
        // round: 5 - 4 = 1 becomes 2.
        r->security[t] = uint8_t(std::clamp(v, SECURITY_MIN, SECURITY_MAX));
    }
}

// Stores the team's rating and copies the clamped value to its coach entry, if it has one, so the
// two stay equal.
void setrating(int t, int v)
{
    FranchiseRec* r = rec();
    r->rating[t] = uint8_t(std::clamp(v, RATING_MIN, RATING_MAX));
    int c = FRAN_coachofteam(t);
    if (c != FRAN_NOCOACH)
        FRAN_setcoachentryrating(c, r->rating[t]);
}

void updateratings(int week)
{
    FranchiseRec* r = rec();
    int round = roundof(week);
    Ranking ranking;
    for (const ScheduleEntry& e : SeasonRecord.schedule[week]) {
        if (e.team1 == SLOT_NONE || !teamok(e.team1) || !teamok(e.team2))
            continue;
        bool homewins = e.score1 >= e.score2;
        int winner = homewins ? e.team1 : e.team2, loser = homewins ? e.team2 : e.team1;
        // A rounded fixed-point form of about rank * 0.05 * 2.55, so a win by a weaker team pays
        // more. Rank 20: 25600 / 100 = 256, 256 * 255 / 100 = 652, (652 + 128) >> 8 = 3, which
        // lifts a regular-season win from 2 to 5.
        int bonus = ((ranking.rank[winner] * 5 * 256 / 100) * 255 / 100 + 128) >> 8;
        setrating(loser, r->rating[loser] + RATING_CHANGE[round][0]);
        setrating(winner, r->rating[winner] + RATING_CHANGE[round][1] + bonus);
    }
}

void evaluate(int week)
{
    FranchiseRec* r = rec();
    for (int t = 0; t < FRAN_TEAMS; t++) {
        int security = r->security[t];
        // Read before COACH_fire takes the team away from him, so the comment below still reaches
        // the fired coach.
        int c = FRAN_coachofteam(t);
        bool warned = false, fired = false;
        if (security >= COACH_WARNED && security < COACH_WATCHED) {
            COACH_warn(t);
            warned = true;
        } else if (security < COACH_WARNED) {
            // A team with a coach entry fires at once, and so does any team from the final week
            // on. Otherwise a chance decides that grows through week 11: in week 3 a draw below (3
            // + 1) * 5 = 20 fires. From week 12 until the final such a team just gets the warning.
            if (c != FRAN_NOCOACH || week >= WEEK_FINAL)
                fired = true;
            else if (week <= 11 && int(RAND_range(1, 100, RAND_HERE)) < (week + 1) * 5)
                fired = true;
            if (fired) {
                COACH_fire(t);
            } else {
                COACH_warn(t);
                warned = true;
            }
        }
        if (c != FRAN_NOCOACH)
            FRAN_setownercomment(c, commentrow(t, week, resultof(t, week), warned, fired), 0x80);
    }
}

}  // namespace

int COACH_startsecurity(int rank)
{
    // About a fifth of the rank, so weaker teams give a new coach more security. Rank 12: (3072 +
    // 128) / 5 = 640, 640 >> 8 = 2, 2 * 255 / 100 = 5, and the start is 15 + 5 + v with v at least
    // 5.
    int q = ((rank * 256 + 128) / 5) >> 8;
    int v;
    do
        v = int(RAND_range(1, 11, RAND_HERE));
    while (v < 5);
    return std::clamp(15 + q * 255 / 100 + v, SECURITY_MIN, SECURITY_MAX);
}

void COACH_hire(int c, int t)
{
    FranchiseRec* r = rec();
    if (!r || !teamok(t) || c < 0 || c >= std::min<int>(r->coachcount, FRAN_COACHES))
        return;
    r->security[t] = uint8_t(COACH_startsecurity(rankof(t)));
    if (r->coaches[c].rating <= 2)
        r->coaches[c].rating = 2;
    r->coaches[c].team = uint8_t(t);
    if (SEAS_active())
        SEAS_setuserteam(t, 1);
    // With a bit left set, COACH_replacefired would treat the team as vacant and draw its security
    // and rating anew.
    FRAN_clearfiredbit(t);
    FRAN_clearleftbit(t);
}

void COACH_release(int t)
{
    FranchiseRec* r = rec();
    if (!r || !teamok(t))
        return;
    int c = FRAN_coachofteam(t);
    if (c != FRAN_NOCOACH)
        coachleaves(c, t);
    else if (SEAS_active())
        SEAS_setuserteam(t, 0);
    FRAN_setleftbit(t);
}

void COACH_fire(int t)
{
    FranchiseRec* r = rec();
    if (!r || !teamok(t))
        return;
    NEWS_add(NEWS_FIRED, t, 255, 0);
    // Looked up before coachleaves unlinks him, because the box still needs to know who was fired;
    // his name stays in the entry.
    int c = FRAN_coachofteam(t);
    if (c != FRAN_NOCOACH)
        coachleaves(c, t);
    FRAN_setfiredbit(t);
    if (PLAYWEEK_iscurrent())
        firedbox(c, t);
}

void COACH_warn(int t) { NEWS_add(NEWS_WARNING, t, 255, 0); }

void COACH_newcpucoach(int t)
{
    FranchiseRec* r = rec();
    if (!r || !teamok(t))
        return;
    struct Row {
        int threshold, rise, fall;
    };
    int rank = rankof(t);
    r->security[t] = uint8_t(COACH_startsecurity(rank));
    // The threshold is the highest draw that raises the rating. Below rank 10, draws up to 15 give
    // a rise of 1..5 and higher ones a fall of 1..10. From rank 22 on no draw exceeds 100, so the
    // rating rises and the fall of 0 goes unused.
    const Row row = rank < 10 ? Row{15, 5, 10} : rank < 22 ? Row{50, 10, 10} : Row{100, 15, 0};
    int change = 0;
    // A zero change is drawn again; a row whose ranges give only zero keeps the rating.
    for (int tries = 0; change == 0 && tries < 1000; tries++) {
        int x = int(RAND_range(1, 100, RAND_HERE));
        int c = x > row.threshold ? -int(RAND_range(1, uint32_t(row.fall), RAND_HERE))
                                  : int(RAND_range(1, uint32_t(row.rise), RAND_HERE));
        // Scales percent to the byte range, truncating: a rise of 5 becomes 12, a fall of 10
        // becomes -25.
        change = c * 255 / 100;
    }
    setrating(t, r->rating[t] + change);
    FRAN_clearfiredbit(t);
    FRAN_clearleftbit(t);
}

void COACH_replacefired(int week)
{
    FranchiseRec* r = rec();
    if (!r || week > 16)
        return;
    uint32_t fired = r->fired, left = r->left;
    for (int t = 0; t < FRAN_TEAMS; t++)
        if (bit(fired, t) || bit(left, t))
            COACH_newcpucoach(t);
}

void COACH_weekly(int week)
{
    FranchiseRec* r = rec();
    if (!r || week < 0 || week > WEEK_ALLSTARS)
        return;
    if (week == WEEK_ALLSTARS) {
        for (int t = 0; t < FRAN_TEAMS; t++) {
            const StandingRec& s = SeasonRecord.standings[t];
            if (s.wins < s.losses)
                setrating(t, r->rating[t] - 3);
        }
        return;
    }
    // The order matters: evaluate may fire a coach, which clears his season record and unlinks
    // him, so his results and rating have to be entered first. It also judges by the security just
    // updated.
    updaterecords(week);
    updatesecurity(week);
    updateratings(week);
    evaluate(week);
    uint32_t fired = r->fired;
    if (fired && getsimweeksleft() > 0)
        setsimstop(1);
}

void COACH_clearseason()
{
    FranchiseRec* r = rec();
    if (!r)
        return;
    for (CoachEntry& e : r->coaches)
        clearcoachseason(e);
}

int FRAN_numcoaches()
{
    FranchiseRec* r = rec();
    if (!r)
        return 0;
    int n = 0;
    for (int c = 0; c < std::min<int>(r->coachcount, FRAN_COACHES); c++)
        n += r->coaches[c].team != FRAN_NOCOACH;
    return n;
}

bool COACH_comment(int c, int* row, int* variant)
{
    FranchiseRec* r = rec();
    if (!r || c < 0 || c >= FRAN_COACHES)
        return false;
    CoachEntry& e = r->coaches[c];
    // Mends a stored comment before handing it out: a row without variants falls back to row 0,
    // and a variant past the row's size has the same row set again.
    if (FRAN_commentrowsize(e.commentrow) == 0)
        FRAN_setownercomment(c, 0, 0x80);
    else if (e.commentvariant >= FRAN_commentrowsize(e.commentrow))
        FRAN_setownercomment(c, e.commentrow, 0x80);
    if (row)
        *row = e.commentrow;
    if (variant)
        *variant = e.commentvariant;
    return true;
}
