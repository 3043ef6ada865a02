/*
 * Follows the current drive of the running game and turns it, and the players' statistics, into
 * summaries, scores and short texts. Match state comes through the optional MatchLink hooks, with
 * a fixed fallback where one is unset. Within a drive, STAT_setsummary describes a play and
 * STAT_drivelog moves it into the drive's ring; STAT_driveresult then stores the outcome that
 * STAT_redzoneresult and STAT_driveend read. STAT_drivebegin wipes that record, so both must run
 * before the next drive starts. The scoring, card and text functions further down work from team
 * records or a reader callback instead, and only the rushing tracker there keeps state between
 * calls.
 */
#include "league/drives.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/random.h"
#include "league/gamestats.h"
#include "league/matchlink.h"

static DriveStatRec drive;
static PlaySummaryEntry summary;
static DriveSummary summaries[DRIVE_RING];
static int summarycount, summarystart;
static uint16_t restartclock;
// A side of -1 means that no player is tracked; STAT_trackrushing then returns 0.
static int trackedside = -1, trackedrow;
static int32_t trackedbase, trackedtotal;

void STAT_cleardrives()
{
    drive = DriveStatRec{};
    summary = PlaySummaryEntry{};
    for (DriveSummary& d : summaries)
        d = DriveSummary{};
    summarycount = summarystart = 0;
    restartclock = 0;
    trackedside = -1;
    trackedrow = 0;
    trackedbase = trackedtotal = 0;
}

static int16_t down() { return MatchLink.down ? MatchLink.down() : 1; }
static int32_t los() { return MatchLink.lineofscrimmage ? MatchLink.lineofscrimmage() : 0; }
// Game seconds elapsed since the start, from a clock that counts down within the period: period 2
// of 900 seconds with 300 left gives 2 * 900 - 300 = 1500. With no hooks set the result is 0.
static uint16_t now()
{
    int32_t period = MatchLink.period ? MatchLink.period() : 1;
    int32_t length = MatchLink.periodlength ? MatchLink.periodlength() : 0;
    int32_t left = MatchLink.clockseconds ? MatchLink.clockseconds() : 0;
    return uint16_t(period * length - left);
}

PlaySummaryEntry& STAT_summary() { return summary; }

// Yards are kept as a byte, so a loss of 3 is stored as 253; STAT_drivelog casts back to int8_t to
// get -3.
void STAT_setsummary(uint8_t kind, int32_t yards, uint8_t first, uint8_t second)
{
    summary = {kind, uint8_t(yards), first, second};
}

// Packs a roster row and its side into one byte: row 12 gives 12 for side 0 and 140 for side 1.
// The result 255 for no player cannot clash with a real one, as the highest row, 54, gives at most
// 182.
uint8_t STAT_playerbyte(int side, int slot)
{
    const TeamRecord* team = TEAM_data(side);
    if (!team || slot < 0 || slot > 10 || team->onfield[slot] < 0 || team->onfield[slot] >= ROSTER_SLOTS)
        return 255;
    return uint8_t(team->onfield[slot] | (side == 1 ? 0x80 : 0));
}

const DriveStatRec& STAT_drive() { return drive; }

void STAT_drivebegin()
{
    // Also empties the play ring and the red zone flag, which live in the same record.
    drive = {};
    drive.startspot = drive.endspot = int16_t(los());
    drive.startclock = drive.clock = now();
    drive.side = uint8_t(offenceside);
    drive.startline = uint8_t(los() / 16 + 50);
}

void STAT_clockmark()
{
    drive.clock = now();
    // On a try (down 0) the end spot stays where the last real down left it, so the try does not
    // alter the yards gained.
    if (down() != 0)
        drive.endspot = int16_t(los());
    drive.plays++;
}

void STAT_redzone()
{
    int16_t d = down();
    // 30 yards past midfield, spot 480, is 20 yards from the goal line. The flag stays set if the
    // offence is later pushed back.
    if (d >= 1 && d <= 4 && los() >= 30 * 16)
        drive.redzone = 1;
}

// Moves the drive's start one period length earlier, so its duration grows by that much. A start
// that wraps below zero does no harm, because STAT_driveend takes the difference in 16 bits too.
void STAT_clocksub() { drive.startclock = uint16_t(drive.startclock - (MatchLink.periodlength ? MatchLink.periodlength() : 0)); }

void STAT_setrestartclock(uint16_t clock) { restartclock = clock; }

// Closes the drive with its outcome. It must come before STAT_redzoneresult and STAT_driveend,
// which read the result fields set here. A try (down 0) changes nothing.
void STAT_driveresult(uint8_t player, int32_t value, int type, int32_t yards)
{
    if (down() == 0)
        return;
    // A result of zero yards is recorded as 1 and a negative one as 0; positive values pass
    // unchanged.
    if (yards == 0)
        yards = 1;
    else if (yards < 0)
        yards = 0;
    uint32_t flags = MatchLink.playflags ? MatchLink.playflags() : 0;
    uint8_t kind = summary.kind & 0x7F;
    // Drops the pending play of these kinds when the ball changed sides or one of the flags is
    // set, so that STAT_drivelog does not add it. The top bit of the kind is ignored in the test.
    if ((kind == 4 || kind == 5 || kind == 6) && (drive.side != offenceside || (flags & 0x800001)))
        summary = {};
    // For these results the score or return counts as a drive of its own. Type 5 does so only
    // after a change of side, which is why drive.side must still hold the old offence here.
    bool restart = type == 3 || type == 4 || type == 6 || type == 10 || type == 11 || type == 12 ||
                   (type == 5 && drive.side != offenceside);
    if (restart) {
        // This discards the logged plays and the red zone flag along with the old drive.
        drive = {};
        // The new drive runs from `yards` before the goal line to the goal: 30 yards give a start
        // spot of 320, an end spot of 800 and a start line of 70. Its clock starts at the value
        // last given to STAT_setrestartclock.
        drive.startspot = int16_t((50 - yards) * 16);
        drive.endspot = 800;
        drive.startclock = restartclock;
        drive.startline = uint8_t(std::clamp<int32_t>(50 - yards + 50, 0, 255));
        drive.plays = down() == -1 ? 1 : 0;
    } else if (type == 1 || type == 2)
        drive.endspot = 800;
    drive.startspot = int16_t(std::min<int32_t>(drive.startspot, 800));
    drive.clock = now();
    drive.side = uint8_t(offenceside);
    drive.resultplayer = player;
    drive.resultvalue = uint8_t(value);
    drive.resulttype = uint8_t(type);
    drive.resultyards = int8_t(yards);
}

// Appends the pending play to the drive's ring, then clears it so that it cannot be logged twice.
// Kind 0 means that there is nothing to log.
void STAT_drivelog()
{
    if (summary.kind != 0) {
        if (drive.ringcount == DRIVE_RING) {
            drive.startline = uint8_t(drive.startline + int8_t(drive.ring[drive.ringstart].yards));
            drive.ring[drive.ringstart] = summary;
            drive.ringstart = uint8_t((drive.ringstart + 1) % DRIVE_RING);
        } else
            drive.ring[(drive.ringstart + drive.ringcount++) % DRIVE_RING] = summary;
    }
    summary = {};
}

// Entry 0 is the oldest play kept; an index out of range gives an empty entry.
PlaySummaryEntry STAT_driveentry(int n)
{
    if (n < 0 || n >= drive.ringcount)
        return {};
    return drive.ring[(drive.ringstart + n) % DRIVE_RING];
}
int STAT_driveplays() { return drive.ringcount; }
int STAT_drivestart() { return drive.startline; }

// Credits the drive's visit to the offence and, as the opponent's visit, to the other team.
// Results 1 to 4 and 9 upwards count as touchdowns and 7 as a field goal; the rest count as a
// visit only. Clearing the flag at the end keeps a second call from counting again.
void STAT_redzoneresult()
{
    if (!drive.redzone)
        return;
    int team = drive.side, other = 1 - drive.side;
    STAT_addteam(team, TC_REDZONE, 1);
    STAT_addteam(other, TC_OPPREDZONE, 1);
    if ((drive.resulttype >= 1 && drive.resulttype <= 4) || drive.resulttype >= 9) {
        STAT_addteam(team, TC_REDZONETD, 1);
        STAT_addteam(other, TC_OPPREDZONETD, 1);
    } else if (drive.resulttype == 7) {
        STAT_addteam(team, TC_REDZONEFG, 1);
        STAT_addteam(other, TC_OPPREDZONEFG, 1);
    }
    drive.redzone = 0;
}

// Packs the finished drive into a DriveSummary. The scores are those in the team records at the
// time of the call.
void STAT_driveend()
{
    DriveSummary s{};
    uint8_t sidebit = drive.side == 1 ? 0x80 : 0;
    s.type = drive.resulttype;
    s.yards = uint8_t(drive.resultyards);
    s.player = drive.resultplayer;
    // The value keeps its low seven bits; the top bit tells the side.
    s.value = uint8_t((drive.resultvalue & 0x7F) | sidebit);
    int32_t period = MatchLink.period ? MatchLink.period() : 1;
    int32_t left = MatchLink.clockseconds ? MatchLink.clockseconds() : 0;
    // The period sits above 13 bits of seconds left: period 2 with 754 seconds gives 16384 + 754 =
    // 17138.
    s.periodclock = uint16_t(period << 13 | (left & 0x1FFF));
    s.seconds = uint16_t(drive.clock - drive.startclock);
    s.gained = uint8_t(MatchLink.yards ? MatchLink.yards(drive.startspot, drive.endspot) : (drive.endspot - drive.startspot) / 16);
    s.plays = drive.ringcount;
    const TeamRecord* a = TEAM_data(0);
    const TeamRecord* b = TEAM_data(1);
    s.score0 = a ? uint8_t(a->score) : 0;
    s.score1 = b ? uint8_t(b->score) : 0;
    STAT_pushsummary(s);
}

// Once the ring is full the oldest summary is overwritten and the start moves on, so
// STAT_summaryentry(0) stays the oldest one kept.
void STAT_pushsummary(const DriveSummary& s)
{
    if (summarycount == DRIVE_RING) {
        summaries[summarystart] = s;
        summarystart = (summarystart + 1) % DRIVE_RING;
    } else
        summaries[(summarystart + summarycount++) % DRIVE_RING] = s;
}
int STAT_summarycount() { return summarycount; }
DriveSummary STAT_summaryentry(int n)
{
    if (n < 0 || n >= summarycount)
        return {};
    return summaries[(summarystart + n) % DRIVE_RING];
}
void STAT_clearsummaries()
{
    summarycount = summarystart = 0;
    std::memset(summaries, 0, sizeof summaries);
}

// ---------------------------------------------------------------------------------------------
// The play card

int32_t STAT_cardscore(int category, int32_t value, bool ontry)
{
    int32_t t = 0;
    switch (category) {
    case 1:
    case SC_SACKED:
    case SC_SACKS: return 50;
    case SC_INTERCEPTIONS: return 200;
    case SC_FUMBLESFORCED: return 25;
    case SC_FUMBLESRECOVERED:
    case SC_FGBLOCKED:
    case SC_TRYBLOCKED:
    case SC_PUNTSBLOCKED:
    case 61: return 99;
    case SC_RUSHYARDS: t = 15; break;
    case SC_RECYARDS: t = 30; break;
    case SC_KRYARDS: t = 45; break;
    case SC_PRYARDS: t = 40; break;
    default: return 0;
    }
    // A return under 40 yards earns no card, even though the formula would give it points.
    if ((category == SC_KRYARDS || category == SC_PRYARDS) && value < 40)
        return 0;
    int32_t score = (value - t) * 200 / t + 100 + (ontry ? 50 : 0);
    return score < 0 ? 0 : score;
}

// Picks the highest rated entry of both teams' play logs and perhaps shows a card for its player.
// On equal scores the earlier entry stays, side 0 first.
void STAT_playcard()
{
    uint32_t flags = MatchLink.playflags ? MatchLink.playflags() : 0;
    uint8_t review = MatchLink.reviewkind ? MatchLink.reviewkind() : 0;
    if ((flags & 0x800000) || (review >= 1 && review <= 3))
        return;
    bool ontry = down() == 0;
    int32_t best = 0;
    int bestside = 0, bestrow = 0, bestcategory = 0;
    int32_t bestvalue = 0;
    for (int side = 0; side < 2; side++) {
        const TeamRecord* team = TEAM_data(side);
        if (!team)
            continue;
        for (int i = 0; i < std::clamp<int>(team->playlogcount, 0, PLAYLOG_ENTRIES); i++) {
            const uint8_t* e = team->playlog[i];
            if (e[1] == STATENTRY_VOID)
                continue;
            // The value is stored low byte first and is signed, hence the cast to int16_t before
            // widening.
            int32_t value = int16_t(uint16_t(e[2] | e[3] << 8));
            int32_t score = STAT_cardscore(e[1], value, ontry);
            if (score > best) {
                best = score;
                bestside = side;
                // An on-field place above 10 gives row -1, which later suppresses the card; no
                // lower rated play takes its place.
                bestrow = e[0] <= 10 ? team->onfield[e[0]] : -1;
                bestcategory = e[1];
                bestvalue = value;
            }
        }
    }
    // Drawn before the tests below, so the random sequence advances equally whether or not a card
    // appears. The score acts as the chance: 50 passes only on a draw below 50, while a try needs
    // no luck.
    int32_t r = int32_t(RAND_range(0, 200, "statgame line 1203"));
    if (best == 0 || (!ontry && r >= best) || bestrow < 0 || bestrow >= ROSTER_SLOTS)
        return;
    if ((MatchLink.entrymode && MatchLink.entrymode() == ENTRYMODE_DEMO) ||
        (MatchLink.networksession && MatchLink.networksession()))
        return;
    if (MatchLink.playercard)
        MatchLink.playercard(bestside << 8 | bestrow, bestcategory, bestvalue);
}

// ---------------------------------------------------------------------------------------------
// Performance scores

int32_t STAT_teamplayerscore(const TeamRecord& team, int row)
{
    if (row < 0 || row >= ROSTER_SLOTS)
        return 0;
    auto c = [&](int k) { return int32_t(team.stats[row][k]); };
    int32_t s = 3 * c(6) + 5 * c(11) + 5 * c(15) - 3 * c(7) - 2 * c(12) + 7 * c(23) + 5 * c(27) + 5 * c(28) +
                3 * c(20) + 3 * c(19) / 4 + c(5) / 25 + c(10) / 16 + c(14) / 16 + c(5) / 100 + 2 * (c(14) / 100) +
                2 * (c(10) / 100);
    int side = TEAM_gameside(&team);
    const TeamRecord* other = side == 0 || side == 1 ? TEAM_data(1 - side) : nullptr;
    // Leading the game is worth 5 points, even to a player without statistics.
    if (other && team.score > other->score)
        s += 5;
    return s < 0 ? 0 : s;
}

// Ties keep the lowest row, and row 0 is the answer when nobody scores above 0.
int STAT_bestplayer(const TeamRecord& team)
{
    int best = 0;
    int32_t bestscore = 0;
    for (int row = 0; row < ROSTER_SLOTS; row++)
        if (int32_t s = STAT_teamplayerscore(team, row); s > bestscore) {
            bestscore = s;
            best = row;
        }
    return best;
}

// The best scoring player of both teams whose position code lies in the range; ties keep the one
// found first.
static uint16_t bestat(int low, int high)
{
    uint16_t best = PLAYERID_NONE;
    int32_t bestscore = 0;
    for (int side = 0; side < 2; side++) {
        const TeamRecord* team = TEAM_data(side);
        if (!team)
            continue;
        // Fallback for when nobody scores above 0: the first player of side 0, whatever his
        // position.
        if (side == 0 && best == PLAYERID_NONE)
            best = team->ids[0];
        for (int row = 0; row < ROSTER_SLOTS; row++) {
            int pos = PLAYER_poscode(team->players[row]);
            if (team->ids[row] == PLAYERID_NONE || pos < low || pos > high)
                continue;
            if (int32_t s = STAT_teamplayerscore(*team, row); s > bestscore) {
                bestscore = s;
                best = team->ids[row];
            }
        }
    }
    return best;
}
// Position codes 21 and 22 fall in neither this range nor the defensive one.
uint16_t STAT_bestoffense() { return bestat(0, 9); }
uint16_t STAT_bestdefense() { return bestat(10, 20); }

// Like STAT_teamplayerscore but with its own weights and no bonus for leading. The numbers come
// through `read`, so the caller decides which totals are rated.
int32_t STAT_gamescore(uint16_t id, StatReader read)
{
    if (!read)
        return 0;
    auto c = [&](int k) { return read(id, k); };
    int32_t s = 2 * c(6) + 4 * c(11) + 4 * c(15) - 2 * c(7) + 7 * c(23) + 5 * c(28) + 5 * c(27) + 3 * c(20) +
                3 * c(19) / 4 + c(5) / 40 + c(10) / 25 + c(14) / 20 + 3 * c(30) + 2 * c(37) - c(12);
    return s < 0 ? 0 : s;
}

// Team id 255 stands for no team and gives the plain score. The team's bonus is added after the
// player's score was raised to at least 0, so it is never used up by a negative one.
int32_t STAT_gamescoreteam(uint16_t id, uint16_t teamid, StatReader read)
{
    int32_t score = STAT_gamescore(id, read);
    if (teamid == 255)
        return score;
    if (MatchLink.seasonbyte0)
        score += 3 * MatchLink.seasonbyte0(teamid);
    if (MatchLink.teamwins)
        score += 5 * MatchLink.teamwins(teamid, 17) + 10 * MatchLink.teamwins(teamid, 18) + 15 * MatchLink.teamwins(teamid, 19);
    return score;
}

// Rates a player only by what matters at his position, besides the three statistics shared by all.
// The tests run in ascending order, so each branch covers the codes above the previous limit: 3
// and 4 share one, 5 to 20 the next.
int32_t STAT_positionscore(uint16_t id, int position, StatReader read)
{
    if (!read)
        return 0;
    auto c = [&](int k) { return read(id, k); };
    int32_t s = 2 * (c(6) + c(11) + c(15));
    if (position == 0)
        s += c(5) / 40 + c(10) / 40 + c(14) / 40 - 2 * c(7);
    else if (position <= 2)
        s += c(10) / 10 + c(14) / 30;
    else if (position <= 4)
        s += c(10) / 20 + c(14) / 10 + c(13);
    else if (position <= 20)
        s += 7 * c(23) + 5 * c(28) + 5 * c(27) + 3 * c(20) + 3 * c(19) / 4;
    else
        s += 3 * c(30) + 2 * c(37);
    return s < 0 ? 0 : s;
}

// ---------------------------------------------------------------------------------------------
// Card texts

void STAT_statline(const TeamRecord& team, int row, int32_t values[5])
{
    for (int i = 0; i < 5; i++)
        values[i] = 0;
    if (row < 0 || row >= ROSTER_SLOTS)
        return;
    const int16_t* s = team.stats[row];
    int pos = PLAYER_poscode(team.players[row]);
    if (pos == 0) {
        const int k[5] = {4, 3, 5, 6, 11};
        for (int i = 0; i < 5; i++)
            values[i] = s[k[i]];
    } else if (pos <= 9) {
        const int k[4] = {9, 10, 13, 14};
        for (int i = 0; i < 4; i++)
            values[i] = s[k[i]];
        values[4] = int32_t(s[11]) + s[15] + s[42] + s[45];
    } else {
        const int k[5] = {19, 20, 23, 27, 28};
        for (int i = 0; i < 5; i++)
            values[i] = s[k[i]];
    }
}

// Writes up to `lines` texts into `out`, which must hold lines * width characters, each text
// starting at a multiple of `width`.
void STAT_playerline(int position, int lines, char* out, int width, const int32_t v[5])
{
    if (!out || lines <= 0 || width <= 1)
        return;
    int line = 0;
    // Lines past the limit are counted but not written, so callers need not check for room.
    auto put = [&](const char* format, auto... args) {
        if (line < lines)
            std::snprintf(out + line * width, size_t(width), format, args...);
        line++;
    };
    auto plural = [](int32_t n) { return n == 1 ? "" : "S"; };
    // Lines that get no text below still hold a valid string, a single blank.
    for (int i = 0; i < lines; i++)
        std::snprintf(out + i * width, size_t(width), " ");
    if (position == 0) {
        put(" %d OF %d FOR %d YARDS", v[0], v[1], v[2]);
        if (v[3] > 0)
            put(" %d TOUCHDOWN%s", v[3], plural(v[3]));
        if (v[4] > 0)
            put(" %d RUSHING TOUCHDOWN%s", v[4], plural(v[4]));
    } else if (position <= 9) {
        if (v[0] != 0)
            put(" %d %s%d YARDS", v[0], v[0] == 1 ? "CARRY - " : "CARRIES - ", v[1]);
        if (v[2] != 0)
            put(" %d %s%d YARDS", v[2], v[2] == 1 ? "CATCH - " : "CATCHES - ", v[3]);
        if (v[4] != 0)
            put(" %d TOUCHDOWN%s", v[4], plural(v[4]));
    } else {
        if (v[0] >= 6)
            put(" %d TACKLES", v[0]);
        if (v[1] != 0)
            put(" %d SACK%s", v[1], plural(v[1]));
        if (v[2] != 0)
            put(" %d INTERCEPTION%s", v[2], plural(v[2]));
        if (line < lines) {
            if (v[3] != 0)
                put(" %d %s", v[3], v[3] == 1 ? "FUMBLE FORCED" : "FUMBLES FORCED");
            else
                line++;
            if (v[4] != 0)
                put(" %d %s", v[4], v[4] == 1 ? "FUMBLE RECOVERED" : "FUMBLES RECOVERED");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The tracked rushing total

static constexpr int32_t RUSHMARK = 1457;

// `base` is the total before this game. As the previous total starts there too, a base already
// above the mark does not report a crossing.
void STAT_settracked(int side, int row, int32_t base)
{
    trackedside = side;
    trackedrow = row;
    trackedbase = trackedtotal = base;
}

// Adds the game's rushing yards to the base and reports when the total crosses RUSHMARK in either
// direction; yards taken back can undo a crossing. From a base of 1400, 57 yards only reach the
// mark and 58 cross it.
int32_t STAT_trackrushing()
{
    const TeamRecord* team = TEAM_data(trackedside);
    if (trackedside < 0 || !team || trackedrow < 0 || trackedrow >= ROSTER_SLOTS)
        return 0;
    int32_t previous = trackedtotal;
    // Updated on each call, so a crossing is reported once and not again while the total stays on
    // that side.
    trackedtotal = trackedbase + team->stats[trackedrow][SC_RUSHYARDS];
    bool up = previous <= RUSHMARK && trackedtotal > RUSHMARK;
    bool back = previous > RUSHMARK && trackedtotal <= RUSHMARK;
    if ((up || back) && MatchLink.userplaysfor && MatchLink.userplaysfor(trackedside)) {
        if (MatchLink.winnerresult)
            MatchLink.winnerresult(trackedside, trackedtotal);
        if (up && MatchLink.winnerstate && MatchLink.winnerstate() == 3 && MatchLink.seasonflag)
            MatchLink.seasonflag();
    }
    return trackedtotal;
}
