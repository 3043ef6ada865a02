/*
 * Decides fouls by weighted random rolls, holds one flag at a time and turns it into a new spot,
 * down and summary. The checks made before and during a play go through PEN_roll, which fills flag
 * and raises flagcount. After the play PEN_afterplay has PEN_outcome work out the accepted result,
 * then either enforces it at once or shows both outcomes; PEN_enforce applies the penalty and
 * PEN_finish lets the play stand. PEN_outcome must run before PEN_enforce, because it stores
 * accepted, shownyards and clockwasrunning for it.
 */
#include "league/penalties.h"

#include <algorithm>
#include <cstdlib>

#include "engine/animids.h"
#include "engine/random.h"
#include "league/drives.h"
#include "league/gamestats.h"
#include "league/players.h"

// The row index is the penalty id, shared with levels and the id tests below, so rows cannot be
// reordered on their own. A row with 0 yards takes its distance from the spot of the foul.
static constexpr PenaltyInfo table[PENALTY_IDS] = {
    {15, 6, 2, 50, "ROUGHING THE PASSER", 2, 0, 50},
    {15, 6, 2, 100, "ROUGHING THE KICKER", 1, 0, 51},
    {15, 2, 0, 70, "PERSONAL FOUL", 3, 1, 50},
    {5, 3, 0, 50, "5 YARD FACE MASKING", 4, 1, 44},
    {0, 4, 2, 80, "PASS INTERFERENCE", 5, 1, 49},
    {10, 2, 2, 30, "PASS INTERFERENCE", 6, 1, 49},
    {10, 2, 2, 40, "HOLDING", 7, 1, 46},
    {5, 2, 3, 100, "FALSE START", 8, 2, 45},
    {15, 2, 2, 60, "CLIPPING", 9, 0, 42},
    {10, 5, 0, 100, "INTENTIONAL GROUNDING", 10, 0, 47},
    {5, 2, 3, 100, "DELAY OF GAME", 11, 1, 43},
    {5, 2, 2, 100, "OFFSIDES", 12, 3, 48},
    {5, 2, 3, 100, "ENCROACHMENT", 13, 3, 48},
    {15, 4, 0, 50, "15 YARD FACE MASKING", 4, 1, 44},
    {15, 0, 0, 70, "PERSONAL FOUL", 0, 1, 50},
    {5, 2, 2, 100, "RUNNING INTO THE KICKER", 16, 0, 51},
    {15, 0, 4, 100, "FAIR CATCH INTERERENCE", 18, 1, 50},
    {15, 4, 4, 100, "PUNT RETURN INTERFERENCE", 18, 1, 50},
    {0, 7, 0, 100, "ILLEGAL PROCEDURE", 24, 1, 45},
};

// How readily each id is called: 0 never, 7 most often. The start values match PEN_defaultlevels
// and must be changed together with it.
static int8_t levels[PENALTY_IDS] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 3, 3, 3, 3, 3, 7};
// Stays filled after flagcount drops to 0, since the clock handling still reads its side and
// possession.
static PenaltyRec flag;
static int flagcount;
// Set once the flag or a review has been dealt with; a new flag or PEN_reset clears it.
static int16_t processed;
// Ticks gathered by PEN_checkcontact until plain contact is judged.
static int32_t contactcounter;
static PenaltyOutcome accepted;
// Whole yards for the summary and team statistics; negative when a spot foul ends up behind the
// line.
static int32_t shownyards;
// Taken by PEN_outcome before it sets the play clock, for runoff to read later.
static bool clockwasrunning;

static constexpr int32_t YARD = 1 << 20;
// The cap for half-the-distance moves, a sixteenth of a yard short of the goal line at 50, so
// enforcement cannot reach the goal.
static constexpr int32_t FIELDEND = 49 * YARD + YARD * 15 / 16;   // 49.9375 yards
static constexpr uint32_t PLAYFLAG_POSSCHANGED = 0x1, PLAYFLAG_ENFORCED = 0x100000;
// Bits of PenaltyOutcome::flags. PEN_outcome drops all but OUT_CHANGE of these from the play and
// decides them afresh.
static constexpr int16_t OUT_CHANGE = 0x2, OUT_TURNOVER = 0x4, OUT_FIRSTDOWN = 0x8, OUT_SCORE = 0x10;
static constexpr uint16_t GAMEMODE_PRACTICE = 13;

const PenaltyInfo& PEN_info(int id) { return table[id >= 0 && id < PENALTY_IDS ? id : 0]; }

// Falls back to 1, an ordinary down, because 0 and -1 would select the try and kickoff rules.
static int16_t down() { return MatchLink.down ? MatchLink.down() : 1; }
static uint32_t playflags() { return MatchLink.playflags ? MatchLink.playflags() : 0; }
static uint8_t review() { return MatchLink.reviewkind ? MatchLink.reviewkind() : 0; }
static bool practice() { return MatchLink.gamemode && MatchLink.gamemode() == GAMEMODE_PRACTICE; }
static int32_t los() { return MatchLink.lineofscrimmage16 ? MatchLink.lineofscrimmage16() : 0; }
static void setflags(uint32_t set, uint32_t clear)
{
    if (MatchLink.setplayflags)
        MatchLink.setplayflags(set, clear);
}
// True only for a player on side 0 or 1, so callers may index by side. For a null player v is
// zeroed with side -1.
static bool view(const PlayerRec* p, PlayerView& v)
{
    v = {};
    v.side = -1;
    return p && MatchLink.view && MatchLink.view(p, v) && v.side >= 0 && v.side <= 1;
}

// ---------------------------------------------------------------------------------------------
// Levels and state

void PEN_reset()
{
    flagcount = 0;
    processed = 0;
}

void PEN_clearmatch()
{
    // Levels are left alone: they are settings and outlast the match.
    PEN_reset();
    flag = PenaltyRec{};
    contactcounter = 0;
    accepted = PenaltyOutcome{};
    shownyards = 0;
    clockwasrunning = false;
}

int32_t PEN_level(int32_t id) { return id >= 0 && id < PENALTY_IDS ? levels[id] : 0; }

void PEN_setlevel(int32_t id, int32_t level)
{
    if (id < 0 || id >= PENALTY_IDS)
        return;
    // Stored unclamped; PEN_roll limits the value when it reads it.
    levels[id] = int8_t(level);
    // Ids 1 to 3 each have a partner row that follows them: setting id 3 also sets 13. Setting 13
    // directly leaves 3 unchanged.
    static constexpr int mirror[4] = {-1, 15, 14, 13};
    if (id >= 1 && id <= 3)
        levels[mirror[id]] = int8_t(level);
}

void PEN_defaultlevels()
{
    for (int id = 0; id < PENALTY_IDS; id++)
        levels[id] = (id == 10 || id == 11 || id == 12 || id == 18) ? 7 : 3;
}

// Review kind 4 has already been shown and no longer counts. Practice ignores the flag but not a
// review.
bool PEN_flagpending() { return (flagcount != 0 && !practice()) || (review() != 0 && review() != 4); }
int16_t PEN_done() { return processed; }
const PenaltyRec& PEN_current() { return flag; }

// Turns the flag into the other side's frame: a spot at 10 yards becomes -10. The fouling side
// stays the same, as it does not depend on the frame.
void PEN_mirrorflag()
{
    flag.possession ^= 1;
    flag.first = -flag.first;
    flag.second = -flag.second;
}
int PEN_flagcount() { return flagcount; }
int32_t PEN_shownyards() { return shownyards; }

static PlayerRec* sideplayer(int side, int slot) { return MatchLink.sideplayer ? MatchLink.sideplayer(side, slot) : nullptr; }

PlayerRec* PEN_fouler()
{
    if (flag.player == PLAYERID_NONE)
        return nullptr;
    // The slot may have been given to a substitute since the flag, so the id must still match.
    PlayerRec* p = sideplayer(flag.side, flag.slot);
    PlayerView v;
    return view(p, v) && v.id == flag.player ? p : nullptr;
}

// The statistics player byte of the flag's player: his roster row, found by his id (the slot may
// hold his replacement by now); 255 when none.
static uint8_t foulerbyte()
{
    const TeamRecord* team = TEAM_data(flag.side);
    if (!team || flag.player == PLAYERID_NONE)
        return 255;
    // The row goes in the low bits and 0x80 marks side 1: row 5 of side 1 gives 0x85.
    for (int row = 0; row < ROSTER_SLOTS; row++)
        if (team->ids[row] == flag.player)
            return uint8_t(row | (flag.side == 1 ? 0x80 : 0));
    return 255;
}

// ---------------------------------------------------------------------------------------------
// Rolls

int32_t PEN_roll(int32_t id, PlayerRec* player, int32_t first, int32_t second)
{
    if (id < 0 || id >= PENALTY_IDS)
        return 0;
    // Levels outside 0..7 come from the settings record; 8 only for a forced false start.
    int32_t level = levels[id];
    if (level == 0)
        return 0;
    level = level == 8 && id == PEN_FALSESTART ? 8 : std::clamp(level, 0, 7);
    // At level 3, d is 5 and the bound (100 - 9) * 5 = 455; a weight of 50 flags rolls up to 250,
    // a bit over half. At level 7 the bound is 79 and the limit 50, nearly two in three. Level 8
    // makes both 0, so the roll cannot miss.
    int32_t d = 8 - level;
    int32_t bound = (100 - 3 * level) * d;
    int32_t r = int32_t(RAND_range(0, uint32_t(std::max(bound, 0)), "pengame line 131"));
    // The first flag wins: while one stands, or a review of any kind is set, later fouls are
    // dropped. The draw above has been made by then, so it uses up a random number either way.
    if (r > table[id].weight * d || flagcount != 0 || review() != 0)
        return 0;
    // Outside arcade rules about half of these calls also ask for a review, which PEN_afterplay
    // shows.
    if (id == PEN_PASSINTERFERENCE && !(MatchLink.arcaderules && MatchLink.arcaderules()))
        if (RAND_range(0, 100, "pengame line 139") < 50 && MatchLink.setreviewkind)
            MatchLink.setreviewkind(1);
    PlayerView v;
    bool known = view(player, v);
    // An unknown player is charged to side 0 without an id, so PEN_fouler and foulerbyte report
    // nobody.
    flag = {uint16_t(id), uint8_t(known ? v.side : 0), uint8_t(known ? v.slot : 0), first, second, offenceside,
            known ? v.id : PLAYERID_NONE};
    if (MatchLink.officialsignal)
        MatchLink.officialsignal(id);
    // A foul before the offence's first snap may find the other side's drive still current; a new
    // one is begun so that the penalty belongs to the right drive. Kickoffs are left out.
    if (!(playflags() & PLAYFLAG_POSSCHANGED) && STAT_drive().side != offenceside && down() != -1)
        STAT_drivebegin();
    flagcount = 1;
    processed = 0;
    return 1;
}

void PEN_rollline()
{
    int32_t line = los();
    for (int slot = 0; slot < 11; slot++) {
        PlayerRec* p = sideplayer(defenceside, slot);
        PlayerView v;
        if (!view(p, v) || !v.active)
            continue;
        // Lining-up kinds 1 and 2 need 1.25 yards of room, others 0.625. With the line at 10, a
        // man at 11 is rolled if he is kind 1 and passed over if he is kind 0.
        int32_t margin = (v.liningup == 1 || v.liningup == 2) ? YARD * 5 / 4 : YARD * 5 / 8;
        // The loop goes on after a flag, but PEN_roll refuses further ones.
        if (v.y < line + margin)
            PEN_roll(PEN_OFFSIDES, p, line, line);
    }
}

static void endplay()
{
    if (MatchLink.endplaylong)
        MatchLink.endplaylong(40, 210);
}

void PEN_rolldelay()
{
    if (down() == -1)
        return;
    int32_t line = los();
    // Charged to the offence's slot 0.
    if (PEN_roll(PEN_DELAY, sideplayer(offenceside, 0), line, line))
        endplay();
}

void PEN_falsestart(PlayerRec* player)
{
    if (flagcount != 0 && flag.id == PEN_FALSESTART)
        return;
    // Level 8 forces the call even if the setting is 0. It must be put back straight after the
    // roll, or every later roll of this id would be certain.
    int8_t saved = levels[PEN_FALSESTART];
    levels[PEN_FALSESTART] = 8;
    PlayerView v;
    view(player, v);
    int32_t rolled = PEN_roll(PEN_FALSESTART, player, v.y, v.y);
    levels[PEN_FALSESTART] = saved;
    // With another foul's flag or a review standing the roll fails, and the play goes on.
    if (rolled)
        endplay();
}

void PEN_checkall()
{
    uint32_t flags = playflags();
    if ((flags & 0x4000) || (MatchLink.deadballpending && MatchLink.deadballpending()) ||
        (MatchLink.pcallscreen && MatchLink.pcallscreen()))
        return;
    for (int side = 0; side < 2; side++)
        for (int slot = 0; slot < 11; slot++) {
            PlayerRec* p = sideplayer(side, slot);
            PlayerView v;
            if (!view(p, v) || !v.colliding || !v.incontact)
                continue;
            PlayerRec* touched = MatchLink.contactpartner ? MatchLink.contactpartner(p) : nullptr;
            PlayerView t;
            if (!view(touched, t))
                continue;
            // The man touched is charged, not the one whose contact was found. The first flag ends
            // the scan along with the play.
            if (PEN_roll(PEN_ENCROACHMENT, touched, t.y, MatchLink.bally ? MatchLink.bally() : 0)) {
                endplay();
                return;
            }
        }
}

static int32_t spread(int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    // Distance without a square root: the longer leg plus half the shorter. Legs of 3 and 4 give
    // 5.5 instead of 5, so it errs on the long side.
    int32_t dx = std::abs(ax - bx), dy = std::abs(ay - by);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

void PEN_checkgrounding(PlayerRec* passer)
{
    if (down() == 0)
        return;
    // Lets the passer off now and then: at level 3 about one time in ten, less often at higher
    // levels.
    if (RAND_range(0, uint32_t(PEN_level(PEN_GROUNDING) + 7), "pengame line 1565") == 0)
        return;
    PlayerView v;
    if (!view(passer, v) || v.released || v.openspace >= -8)
        return;
    int32_t tx = MatchLink.targetx ? MatchLink.targetx() : 0, ty = MatchLink.targety ? MatchLink.targety() : 0;
    // One team-mate from slots 1 to 5 within 6 yards of the target is enough to make it a real
    // pass.
    for (int slot = 1; slot <= 5; slot++) {
        PlayerView r;
        if (view(sideplayer(v.side, slot), r) && spread(r.x, r.y, tx, ty) <= 6 * YARD)
            return;
    }
    PEN_roll(PEN_GROUNDING, passer, v.y, MatchLink.bally ? MatchLink.bally() : 0);
}

static int32_t angdiff(int32_t a, int32_t b)
{
    // The mask wraps the difference into one turn, and the return folds it to at most half a turn:
    // 0x010 against 0xFF0 gives 0x020.
    int32_t d = (a - b) & 0xFFF;
    return d > 0x800 ? 0x1000 - d : d;
}

void PEN_checkcontact(PlayerRec* receiver)
{
    PlayerView r;
    int32_t flight = MatchLink.flightticks ? MatchLink.flightticks() : -1;
    if (!view(receiver, r) || flight < 0 || !(MatchLink.playlive && MatchLink.playlive()) ||
        (MatchLink.deadballpending && MatchLink.deadballpending()) || (MatchLink.carrier && MatchLink.carrier()))
        return;
    int32_t tx = MatchLink.targetx ? MatchLink.targetx() : 0, ty = MatchLink.targety ? MatchLink.targety() : 0;
    // Contact counts only more than 5 yards past the line, and only for passes aimed within 30
    // yards of the middle.
    if (r.y <= los() + 5 * YARD || std::abs(tx) > 30 * YARD)
        return;
    int32_t l4 = PEN_level(PEN_PASSINTERFERENCE), l5 = PEN_level(PEN_OFFENSIVEPI);
    if (l4 == 0 && l5 == 0)
        return;
    contactcounter += MatchLink.frameticks ? MatchLink.frameticks() : 1;
    PlayerRec* defender = MatchLink.contactpartner ? MatchLink.contactpartner(receiver) : nullptr;
    PlayerView d;
    if (!view(defender, d))
        return;
    int32_t f = spread(r.x, r.y, tx, ty), h = spread(d.x, d.y, tx, ty);
    // Radius around the target with its own, stricter conditions for a call. Levels 3 and 3 give
    // (13 - 3) / 2 + 1 = 6 yards; 7 and 7 shrink it to 4.
    int32_t near = (13 * YARD - (l4 + l5) * YARD / 2) / 2 + YARD;
    if (f < near) {
        if (!(MatchLink.ballshort && MatchLink.ballshort(receiver)))
            return;
        if (d.contactaction == ACT_POWER) {
            if (PEN_roll(PEN_PASSINTERFERENCE, defender, d.y, r.y) && r.tacklepending && MatchLink.setstep)
                MatchLink.setstep(receiver, 26, 0);
        } else if (d.contactaction == ACT_CATCH && flight > 3)
            PEN_roll(PEN_PASSINTERFERENCE, defender, d.y, r.y);
        else if (r.action == ACT_CATCH && h < f && flight > 12)
            PEN_roll(PEN_OFFENSIVEPI, receiver, r.y, d.y);
        return;
    }
    if (d.contactaction == ACT_POWER || d.contactaction == ACT_CATCH)
        PEN_roll(PEN_PASSINTERFERENCE, defender, d.y, r.y);
    else if (r.action == ACT_CATCH)
        PEN_roll(PEN_OFFENSIVEPI, receiver, r.y, d.y);
    else if (contactcounter >= 6 - l4 / 3) {
        // Plain contact is judged after 6 ticks at level 0, 5 at level 3 and 4 at level 7.
        int32_t totarget = r.totarget;
        // In 12-bit angles 910 is about 80 degrees and 398 about 35, so an airborne receiver must
        // face the target more squarely.
        bool faces = angdiff(r.heading, totarget) <= (r.airbornecatch ? 398 : 910);
        if (faces) {
            // The defender is at fault when he is nearer the target but turned more than about 70
            // degrees from it; for an airborne receiver any turn will do. A receiver who is nearer
            // but looks away is charged himself.
            if (angdiff(d.heading, totarget) > (r.airbornecatch ? 0 : 796) && h < f)
                PEN_roll(PEN_PASSINTERFERENCE, defender, d.y, r.y);
        } else if (f < h)
            PEN_roll(PEN_OFFENSIVEPI, receiver, r.y, d.y);
        // Restarts the count even when nobody was flagged, so lasting contact is judged at
        // intervals rather than every tick.
        contactcounter = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The accepted outcome

static int32_t linetogain() { return MatchLink.linetogain16 ? MatchLink.linetogain16() : 0; }

// A new series at spot f after a change of possession.
static void newseries(PenaltyOutcome& out, int32_t f)
{
    // Midfield is 0, so -30 is the side's own 20-yard line, used when the spot lies behind its
    // goal and a touchback is set. Other spots are held within the goal lines.
    int32_t line = f < -50 * YARD && MatchLink.touchback && MatchLink.touchback() >= 0 ? -30 * YARD
                                                                                       : std::clamp(f, -50 * YARD, 50 * YARD);
    out.spoty = line;
    out.flags |= OUT_FIRSTDOWN;
    out.nextdown = 1;
}

static void lossofdown(PenaltyOutcome& out)
{
    if (out.flags & OUT_FIRSTDOWN)
        return;
    // Third down becomes fourth; fourth would become fifth, so the ball is turned over and the
    // down stays at 4.
    out.nextdown = int16_t(down() + 1);
    if (out.nextdown > 4) {
        out.flags |= OUT_TURNOVER;
        out.nextdown = 4;
    }
}

static void yardage(PenaltyOutcome& out, int id, int32_t f, int32_t playspot)
{
    const PenaltyInfo& info = table[id];
    int32_t line = los();
    int16_t d = down();
    int32_t base = playspot;
    out.nextdown = d;
    // Kickoffs and tries override the table: a kickoff foul is measured from the play's spot, a
    // try foul from the line.
    int type = d == -1 ? -1 : d == 0 ? 2 : info.type;
    switch (type) {
    case -1: base = playspot; break;
    case 0:
        out.flags |= OUT_FIRSTDOWN;
        out.spotx = 0;
        break;
    case 1: break;
    case 2: base = line; break;
    case 3: lossofdown(out); break;
    case 4:
        out.flags |= OUT_FIRSTDOWN;
        out.spotx = 0;
        // Enforced from the foul itself. Behind the own goal the line is used instead; in the far
        // end zone the ball goes to the 1, or, from a line at 48 or beyond, half the way to
        // FIELDEND.
        if (f <= -50 * YARD)
            base = line;
        else if (f >= 50 * YARD)
            base = line < 48 * YARD ? 49 * YARD : line + (FIELDEND - line) / 2;
        else
            base = f;
        break;
    case 5:
        base = line;
        lossofdown(out);
        break;
    case 6:
        base = line;
        out.flags |= OUT_FIRSTDOWN;
        out.spotx = 0;
        break;
    default: break;
    }
    // A foul by the side without the ball moves it forward. After a change of possession the new
    // offence heads the other way in this frame, which is why the line-to-gain test below is
    // reversed too.
    bool forward = flag.side != flag.possession;
    if (out.flags & OUT_CHANGE)
        forward = !forward;
    int32_t y = info.yards * YARD;
    // No penalty covers more than half the distance to the goal: 15 yards from the 40 shrinks to
    // (49.9375 - 40) / 2, just under 5, and is shown as 4.
    int32_t half = forward ? (FIELDEND - base) / 2 : (base + FIELDEND) / 2;
    int32_t move = std::min(y, std::max(half, 0));
    out.spoty = forward ? base + move : base - move;
    shownyards = info.yards == 0 ? (out.spoty - line) / YARD : move / YARD;
    bool reached = (out.flags & OUT_CHANGE) ? linetogain() >= out.spoty : out.spoty >= linetogain();
    if (reached || d == -1) {
        // Reaching the line to gain outweighs a loss of down, so the turnover lossofdown may have
        // set is removed.
        out.flags = int16_t((out.flags | OUT_FIRSTDOWN) & ~OUT_TURNOVER);
        out.nextdown = 1;
    }
    // Must come last: a repeated try stays down 0, whatever the cases above gave.
    if (d == 0) {
        out.flags &= ~OUT_FIRSTDOWN;
        out.nextdown = 0;
    }
}

PenaltyOutcome PEN_outcome(bool* forced)
{
    PenaltyOutcome play{};
    if (MatchLink.getoutcome)
        MatchLink.getoutcome(play);
    PenaltyOutcome out = play;
    out.flags &= ~0x1C;
    out.result = 0;
    bool force = false;
    int id = flag.id < PENALTY_IDS ? flag.id : 0;
    int32_t f = flag.first, line = los();
    int16_t d = down();
    bool done = false;
    shownyards = table[id].yards;
    clockwasrunning = MatchLink.clockrunning && MatchLink.clockrunning();
    if (id == PEN_ILLEGALPROCEDURE) {
        if (f > line - 20 * YARD) {
            force = true;
            // Integer division truncates toward zero.
            if (!((line / 20480) & 0x100)) {
                out.spoty = line + 5 * YARD;
                out.nextdown = -1;
                done = true;
            } else
                out.flags |= OUT_FIRSTDOWN;
        } else {
            out.spoty = line - 30 * YARD;
            out.flags |= OUT_FIRSTDOWN;
        }
    }
    if (!done) {
        bool changed = playflags() & PLAYFLAG_POSSCHANGED;
        // The flag's frame is still the offence's, so f can be compared with the line directly.
        if (flag.possession == offenceside) {
            if (changed)
                newseries(out, f);
            if (flag.side == flag.possession) {
                if (d == -1) {
                    newseries(out, f);
                    // A kicking-side foul takes whichever is worse for it, the foul or the end of
                    // the play.
                    out.spoty = std::min(f, play.spoty);
                } else if (f <= line)
                    out.spoty = line;
                else if (f <= play.spoty)
                    out.spoty = f;
                else if (play.spoty < line)
                    out.spoty = line;
                // At or behind the own goal the foul scores, and the result set here keeps yardage
                // from moving the ball.
                if (f <= -50 * YARD || out.spoty <= -50 * YARD) {
                    out.result = -2;
                    out.flags |= OUT_SCORE;
                }
            } else {
                if (id == PEN_FAIRCATCH)
                    out.spoty = f;
                if (d == -1) {
                    // A kickoff that already had a result keeps it, and no yards are added.
                    if (play.result != 0)
                        out.result = play.result;
                    else {
                        out.flags |= OUT_FIRSTDOWN;
                        out.spoty = f;
                        out.nextdown = 1;
                    }
                }
                setflags(PLAYFLAG_ENFORCED, 0);
            }
        } else {
            if (flag.side == offenceside) {
                int32_t t = MatchLink.turnoverspot ? MatchLink.turnoverspot() : 0;
                // The foul is in the frame of the side that took the ball, hence the negation.
                // With the line at 10 and t at 5, f = -3 gives 3, f = -12 gives the line and f = 8
                // gives -5.
                if (id == PEN_FAIRCATCH)
                    out.spoty = -f;
                else if (f < -line)
                    out.spoty = line;
                else if (f > t)
                    out.spoty = t < -line ? line : -t;
                else
                    out.spoty = -f;
                setflags(PLAYFLAG_ENFORCED, 0);
            }
            out.flags |= OUT_CHANGE;
        }
        if (out.result == 0)
            yardage(out, id, f, out.spoty);
    }
    int16_t period = MatchLink.period ? MatchLink.period() : 1;
    int32_t left = MatchLink.clockseconds ? MatchLink.clockseconds() : 0;
    // The last two minutes of the second period, the last five from the fourth on, and any delay
    // of game use mode 3.
    bool onsnap = (period == 2 && left < 120) || (period >= 4 && left < 300) || id == PEN_DELAY;
    if (MatchLink.setplayclock)
        MatchLink.setplayclock(25, onsnap ? 3 : 2);
    accepted = out;
    if (MatchLink.setaccepted)
        MatchLink.setaccepted(out);
    if (forced)
        *forced = force;
    return out;
}

// ---------------------------------------------------------------------------------------------
// After the play, accept and decline

int PEN_afterplay()
{
    if (practice()) {
        flagcount = 0;
        return 0;
    }
    if (flagcount == 0 || processed) {
        // A review not yet shown is shown now, whatever an earlier play's flag left in the processed
        // word (it lasts the period): passed over, the request would keep the flag pending and the
        // officials from spotting the ball, and the match would stand still.
        uint8_t kind = review();
        if (kind != 0 && kind != 4) {
            if (MatchLink.review) {
                MatchLink.review(175, 0);
                MatchLink.review(0, 1);
            }
            processed = 1;
            if (MatchLink.setreviewkind)
                MatchLink.setreviewkind(4);
            if (MatchLink.restartclock)
                MatchLink.restartclock(3);
            return 1;
        }
        return 0;
    }
    if (review() != 0 && review() != 4) {
        if (MatchLink.review)
            MatchLink.review(350, 0);
        // Shown: upheld or overturned, the request is over (left standing, it would hold the
        // next snap for ever).
        if (MatchLink.setreviewkind)
            MatchLink.setreviewkind(4);
        // About one review in ten overturns the call; the flag is dropped and the play stands.
        if (RAND_range(0, 100, "pengame line 270") < 10) {
            if (MatchLink.overturned)
                MatchLink.overturned();
            flagcount = 0;
            return 0;
        }
    }
    // Keeps a second call from handling the same flag, which stays up while the choice is open.
    processed = 1;
    bool forced = false;
    PenaltyOutcome out = PEN_outcome(&forced);
    if (MatchLink.penaltyreport)
        MatchLink.penaltyreport(flag.id);
    // Nothing to choose here, so the panel is skipped.
    if ((table[flag.id % PENALTY_IDS].flags & PENFLAG_FORCED) || forced) {
        PEN_enforce();
        return 1;
    }
    PenaltyOutcome play{};
    if (MatchLink.getoutcome)
        MatchLink.getoutcome(play);
    if (MatchLink.penaltypanel)
        MatchLink.penaltypanel(flag.id, out.spoty, out.nextdown, play.spoty, play.nextdown);
    return 1;
}

static void runoff(const PenaltyOutcome& out)
{
    int16_t period = MatchLink.period ? MatchLink.period() : 1;
    int32_t left = MatchLink.clockseconds ? MatchLink.clockseconds() : 0;
    // Applies only in the last 30 seconds of the second period or of the fourth and later, with
    // the clock running before the penalty and no turnover.
    if (!(period == 2 || period >= 4) || left > 30 || (out.flags & OUT_TURNOVER) || !clockwasrunning)
        return;
    bool bydefence = flag.side != flag.possession;
    if (out.flags & OUT_CHANGE)
        bydefence = !bydefence;
    if (!bydefence)
        return;
    int16_t timeouts = MatchLink.timeouts ? MatchLink.timeouts(defenceside) : 0;
    const TeamRecord* fouling = TEAM_data(flag.side);
    const TeamRecord* other = TEAM_data(1 - flag.side);
    // The defence must also be out of timeouts and behind: then its foul must not win it a stopped
    // clock, and the clock is started again.
    if (timeouts != 0 || !fouling || !other || fouling->score >= other->score)
        return;
    if (MatchLink.clockstart)
        MatchLink.clockstart();
    if (MatchLink.restartclock)
        MatchLink.restartclock(2);
    setflags(0, PLAYFLAG_ENFORCED);
}

void PEN_enforce()
{
    int id = flag.id % PENALTY_IDS;
    // Uses the stored outcome rather than a new one, so what was shown is what is applied.
    if (MatchLink.setoutcome)
        MatchLink.setoutcome(accepted);
    if (table[id].flags & PENFLAG_NOPLAY) {
        // The play did not count, so its statistics go before the penalty's own are added.
        STAT_clearplay();
        if (MatchLink.clearresultmessage)
            MatchLink.clearresultmessage();
    }
    if (table[id].flags & PENFLAG_NORETURN)
        STAT_voidentries(1 - flag.side, SC_PUNTRETURNS, SC_PRTD);
    if (STAT_summary().kind != 0) {
        // The play's summary is marked and logged first, because STAT_setsummary below replaces
        // it.
        STAT_summary().kind |= SUMMARY_SUPERSEDED;
        STAT_drivelog();
    }
    // Negative when the side in possession fouled.
    int32_t signedyards = flag.side == flag.possession ? -shownyards : shownyards;
    STAT_setsummary(9, signedyards, foulerbyte(), uint8_t(id));
    STAT_addteamcat(flag.side, TC_PENALTIES, 1);
    // Counts at least one yard, even when the move rounds down to 0.
    STAT_addteamcat(flag.side, TC_PENALTYYARDS, std::max<int32_t>(std::abs(shownyards), 1));
    flagcount = 0;
    if (MatchLink.applyresult)
        MatchLink.applyresult();
    runoff(accepted);
    if (MatchLink.setplayclock)
        MatchLink.setplayclock(25, 0);
}

void PEN_finish()
{
    if (MatchLink.commentplayer)
        MatchLink.commentplayer(1, 17, 0, 0, 0);
    // The play stands: the enforcement mark is removed and the play's own outcome is applied, with
    // no penalty statistics.
    setflags(0, PLAYFLAG_ENFORCED);
    flagcount = 0;
    if (MatchLink.applyresult)
        MatchLink.applyresult();
    PenaltyOutcome play{};
    if (MatchLink.getoutcome)
        MatchLink.getoutcome(play);
    // The clock rule still looks at who fouled, but takes the turnover and change bits from the
    // play.
    runoff(play);
}

void PEN_spot(PlayerRec* passer) { PEN_checkgrounding(passer); }

void PEN_checklist(PlayerRec* player)
{
    PlayerView v;
    // Defenders and men outside the play are ignored; for the rest the call is forced, not left to
    // chance.
    if (view(player, v) && v.active && v.side == offenceside)
        PEN_falsestart(player);
}
