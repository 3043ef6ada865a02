// What each side of the play-calling screen does with its input: the cursor over formations, sets
// and pages of plays, the three play buttons, the offence's flip, the mouse highlight, the computer's
// browsing, and what the screen shows (diagrams, formation preview, names, scoreboard texts).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/controllers.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/depthchart.h"
#include "league/players.h"
#include "match/fieldmarks.h"
#include "match/player.h"
#include "match/playcalls.h"
#include "match/state.h"
#include "match/ball.h"
#include "match/physics.h"
#include "presentation/display.h"
#include "presentation/playcalling.h"
#include "presentation/matchsounds.h"

static constexpr uint32_t PCALL_STREAM = 7;
// The kickoff scale is one and a half times the normal one.
static constexpr int32_t SCALE_NORMAL = 0x10000, SCALE_KICKOFF = 0x18000;
static constexpr int32_t GOALLINE = 50 * YARD;

static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static bool demo() { return EntryModeWord == ENTRYMODE_DEMO; }
// Books count the offence first while sides count the defence first, so a side number cannot serve
// as a book number.
static int bookof(int side) { return side == PCALL_OFFENCE ? 0 : 1; }

static void uicue(bool right) {
    if (right)
        MSND_rightcue();
    else
        MSND_leftcue();
}

// Looked up at each call, since the two teams change roles during the match.
int PCALL_team(int side) { return side == PCALL_OFFENCE ? int(offenceside) : int(defenceside); }

bool PCALL_user(int side) {
    int16_t word = side == PCALL_OFFENCE ? gamestate.offencecontrol : gamestate.defencecontrol;
    // Only the low byte counts: 63 is a computer's side, 64 a user's.
    return (word & 0xFF) >= 64;
}

bool PCALL_kickoff() { return gamestate.down == DOWN_KICKOFF; }

static uint16_t count(const PlaybookCursor* cursor, int level) { return PLAYBK_cursorcount(cursor, level); }

// ---- input ----

// A computer side's browsing: every 35 to 69 ticks a draw of the screen's stream gives up, down, or
// "pick" (formation phase) / "back"; the offence and arcade games never pick.
static uint32_t browse(int side, int32_t ticks) {
    PcallSide& s = pcallsides[side];
    // The countdown stands still while a picked formation or a step back is pending.
    if (PCALL_kickoff() || (s.flags & (PCF_FORMATION | PCF_BACK))) return 0;
    s.browse = int16_t(s.browse - ticks);
    if (s.browse >= 0) return 0;
    // With three outcomes the draw gives nothing, up or down; the fourth adds the pick or the step
    // back.
    uint32_t n = (side == PCALL_OFFENCE || arcademode) ? 3 : 4;
    uint32_t r = RAND_range(PCALL_STREAM, n, RAND_HERE);
    // Set anew, not added to, so ticks past zero are dropped. Both draws are made at each expiry,
    // in this order, whatever the first one gives.
    s.browse = int16_t(35 + RAND_range(PCALL_STREAM, 35, RAND_HERE));
    switch (r) {
    case 1: return PCIN_UP;
    case 2: return PCIN_DOWN;
    case 3: return (s.flags & PCF_FORMPHASE) ? PCIN_PLAY2 : PCIN_BACK;
    default: return 0;
    }
}

// Gives the input that counts for this tick: nothing for a locked side or the practice defence,
// browsing for a computer, and new presses for a user with a controller.
uint32_t PCALL_readinput(int side, int32_t ticks) {
    PcallSide& s = pcallsides[side];
    if (s.flags & PCF_LOCKED) return 0;
    if (practice() && side == PCALL_DEFENCE) return 0;
    if (!PCALL_user(side)) return browse(side, ticks);
    int c = AI_usercontroller(PCALL_team(side));
    if (c < 0) return 0;
    uint32_t raw = getcontrollerpresses(c, nullptr);
    // A button kept down counts once: its bit stays in previous until a read finds it released.
    // The PCIN_HELD bits are left out of previous, so they count at every read.
    uint32_t fresh = raw & ~s.previous;
    s.previous = raw & ~uint32_t(PCIN_HELD);
    return fresh;
}

// Rewrites the input in place, so the rest of the input code sees ordinary buttons and needs no
// mouse case.
void PCALL_mousehighlight(int side, uint32_t* input) {
    PcallSide& s = pcallsides[side];
    // The offence has a fourth stop, the flip button; the defence ends at its third play.
    uint8_t top = side == PCALL_OFFENCE ? 3 : 2;
    if ((*input & PCIN_RIGHT) && s.highlight < top) s.highlight++;
    if ((*input & PCIN_LEFT) && s.highlight > 0) s.highlight--;
    *input &= ~uint32_t(PCIN_RIGHT | PCIN_LEFT);
    // The click arrives as PLAY2 and becomes the button under the bar. With the bar at 3 an
    // offence click turns into a flip.
    if (*input & PCIN_PLAY2) {
        static constexpr uint32_t BUTTONS[4] = {PCIN_PLAY1, PCIN_PLAY2, PCIN_PLAY3, PCIN_FLIP};
        *input = (*input & ~uint32_t(PCIN_PLAY2)) | BUTTONS[s.highlight];
    }
    if (*input & PCIN_MOUSESPECIAL) {
        // Back in the middle, a click stays PLAY2, which is the button the formation phase waits
        // for.
        s.highlight = 1;
        *input = (*input & ~uint32_t(PCIN_MOUSESPECIAL)) | PCIN_BACK;
    }
}

// ---- cursor routines ----

static int16_t wrap(int32_t i, int32_t n) { return int16_t(((i % n) + n) % n); }

// Formations a practice screen offers: the last one or two are the practice's own.
static int32_t formationcount(const PlaybookCursor* cursor) {
    // Can reach zero or less in practice, so callers test it before stepping or wrapping.
    int32_t n = count(cursor, 0);
    if (practice()) n -= pcall.practicemode == 2 ? 1 : pcall.practicemode == 1 ? 2 : 0;
    return n;
}

// Wraps at both ends: with five formations, a step of -1 from 0 goes to 4.
void PCALL_formationstep(PlaybookCursor* cursor, int step) {
    int32_t n = formationcount(cursor);
    if (n <= 0) return;
    PLAYBK_cursorset(cursor, 0, wrap(PLAYBK_cursorlevel(cursor, 0) + step, n));
    // The set and play positions belonged to the old formation and may not exist in the new one,
    // so both return to 0.
    PLAYBK_cursorset(cursor, 1, 0);
    PLAYBK_cursorset(cursor, 2, 0);
}

// Moves the set and the formation in one call if both directions are pressed; the formation step
// then puts the set back to 0. Left wins over right, and up over down.
bool PCALL_cursormove(PlaybookCursor* cursor, uint32_t input) {
    bool moved = false;
    int32_t sets = count(cursor, 1);
    if ((input & (PCIN_LEFT | PCIN_RIGHT)) && sets > 1) {
        int step = (input & PCIN_LEFT) ? -1 : 1;
        PLAYBK_cursorset(cursor, 1, wrap(PLAYBK_cursorlevel(cursor, 1) + step, sets));
        PLAYBK_cursorset(cursor, 2, 0);
        moved = true;
    }
    if ((input & (PCIN_UP | PCIN_DOWN)) && formationcount(cursor) > 1) {
        PCALL_formationstep(cursor, (input & PCIN_UP) ? -1 : 1);
        moved = true;
    }
    return moved;
}

// Turns a page of three plays. True means the play level moved and the diagrams must be drawn
// again.
bool PCALL_pagemove(uint32_t input, int side) {
    PlaybookCursor* cursor = &pcallsides[side].cursor;
    int32_t n = count(cursor, 2);
    if (n <= 3 || !(input & (PCIN_UP | PCIN_DOWN))) return false;
    int32_t at = PLAYBK_cursorlevel(cursor, 2);
    if (input & PCIN_DOWN) {
        at += 3;
        // With 7 plays the pages start at 0, 3 and 6; from 6 the step gives 9 and returns to 0.
        if (at >= n) at = 0;
    } else {
        at -= 3;
        // Finds the start of the last page: 7, 8 and 9 plays all give 6.
        if (at < 0) at = n - ((n - 1) % 3) - 1;
    }
    PLAYBK_cursorset(cursor, 2, int16_t(at));
    return true;
}

// Turns a play button into an index in the set, or -1 without a button or plays. If several are
// pressed, the first button wins.
int32_t PCALL_playindex(const PlaybookCursor* cursor, uint32_t input, uint32_t modifiers) {
    int32_t place = (input & PCIN_PLAY1) ? 0 : (input & PCIN_PLAY2) ? 1 : (input & PCIN_PLAY3) ? 2 : -1;
    int32_t n = count(cursor, 2);
    if (place < 0 || n <= 0) return -1;
    // With two plays the third button comes round to play 0.
    if (n <= 3) return place % n;
    int32_t at = PLAYBK_cursorlevel(cursor, 2);
    if (modifiers & PCIN_PREVPAGE) {
        // On the first page the step goes to the last one: with 7 plays its start is 6, so the
        // second button gives 7 % 7 = 0. From 3 the same button gives 1.
        int32_t i = at > 2 ? at + place - 3 : place + n - ((n - 1) % 3) - 1;
        return i % n;
    }
    // Past the last page the buttons count from the first page again.
    if (modifiers & PCIN_NEXTPAGE) return at + 3 < n ? (at + 3 + place) % n : place % n;
    // Wraps as the diagrams do, so the button gives the play drawn above it: at 6 of 7, the third
    // button gives play 1.
    return (at + place) % n;
}

// ---- picks ----

void PCALL_pickformation(int side) {
    PcallSide& s = pcallsides[side];
    PlaybookCursor* cursor = &s.cursor;
    // A formation without sets cannot be picked, and no flag is raised.
    if (count(cursor, 1) == 0) return;
    PLAYBK_cursorset(cursor, 2, 0);
    // A user's team gets the set's first play as its call at once, so the call already belongs to
    // this set before a play button is pressed.
    if (count(cursor, 2) > 0 && PCALL_user(side)) {
        uint16_t word;
        PLAYBK_cursorpair(cursor, 2, &word, nullptr);
        AI_setcall(PCALL_team(side), int16_t(word & CALL_PLAY));
    }
    // PCF_FORMATION also holds a computer side's browsing until it is cleared.
    s.flags |= PCF_FORMATION | PCF_REDRAW | PCF_HURRY4;
    if (practice() && pcall.practicemode == 1) {
        s.flags |= PCF_PICKED;
        // In this mode the choice ends with the set, so chosen holds a set id here and not a play
        // word.
        pcall.chosen[side] = int16_t(PLAYBK_cursorget(cursor, 1));
    }
    if (!demo()) uicue(true);
}

void PCALL_pickplay(int side, int32_t place) {
    PcallSide& s = pcallsides[side];
    PlaybookCursor* cursor = &s.cursor;
    int32_t n = count(cursor, 2);
    if (n <= 0) return;
    // A negative place takes the play the cursor already stands on.
    if (place < 0) place = PLAYBK_cursorlevel(cursor, 2);
    if (place < 0 || place >= n) return;
    // The cursor must move first, because the pair read below comes from its present play.
    PLAYBK_cursorset(cursor, 2, int16_t(place));
    uint16_t word;
    uint8_t extra;
    PLAYBK_cursorpair(cursor, 2, &word, &extra);
    // Records the defence's play. For a user outside kickoffs the team's call is set here too,
    // while the offence branch only records its choice.
    if (side == PCALL_DEFENCE) {
        pcall.chosen[side] = int16_t(word & CALL_PLAY);
        pcall.extra[side] = extra;
        if (!PCALL_kickoff() && PCALL_user(side)) {
            AI_setcall(PCALL_team(side), pcall.chosen[side]);
            const PcallSide& off = pcallsides[PCALL_OFFENCE];
            // Raised only while a user's offence is still free to choose.
            if (off.status == PCSTATUS_USER && !(off.flags & PCF_LOCKED)) s.flags |= PCF_READY;
        }
    } else {
        // Only the flip bit of the modifier word joins the play word: its other bits would change
        // the play's index.
        pcall.chosen[side] = int16_t((pcall.modifier & PCALL_FLIPBIT) | (word & CALL_PLAY));
        pcall.extra[side] = extra;
        if (practice()) pcall.resultcalled = 1;
    }
    if (!demo()) uicue(true);
    s.flags |= PCF_PICKED;
}

// Takes one side's input through its phase: flip first, then either the formation cursor or the
// page, back and play buttons. Results leave as flags in the side's state.
void PCALL_applyinput(int side, uint32_t input) {
    PcallSide& s = pcallsides[side];
    if (s.flags & PCF_LOCKED) return;
    // The flip needs an offence outside a kickoff and a usable set. It only raises a flag, and the
    // same input then goes on to the code below.
    if (side == PCALL_OFFENCE && (input & PCIN_FLIP) && !PCALL_kickoff() &&
        PLAYBK_slotusable(0, uint32_t(PLAYBK_cursorget(&s.cursor, 1)))) {
        s.flags |= PCF_FLIP | ((s.flags & PCF_FORMPHASE) ? PCF_HURRY2 : PCF_REDRAW);
        if (!demo()) uicue(true);
    }
    if (s.flags & PCF_FORMPHASE) {
        if (PCALL_cursormove(&s.cursor, input)) {
            uicue(false);
            s.flags |= PCF_HURRY2 | PCF_READY;
        } else if (input & PCIN_PLAY2) {
            PCALL_pickformation(side);
        }
        // In the formation phase paging, back and the play choice are never reached.
        return;
    }
    // The page turns before the play button is read, so both in one input pick from the new page.
    if (PCALL_pagemove(input, side)) {
        uicue(false);
        s.flags |= PCF_REDRAW | PCF_HURRY4;
    }
    if ((input & PCIN_BACK) && !arcademode) {
        s.flags |= PCF_BACK | PCF_HURRY2 | PCF_READY;
        uicue(true);
        // Leaving here keeps a play button in the same input from picking a play while stepping
        // back.
        return;
    }
    // The page modifiers travel in the same word as the buttons, so the input is passed twice.
    int32_t place = PCALL_playindex(&s.cursor, input, input);
    if (place >= 0) PCALL_pickplay(side, place);
}

void PCALL_localinput(int32_t ticks) {
    // The offence goes first, so the defence's step already sees flags the offence raised in this
    // tick. The index must be signed for the loop to end.
    for (int side = PCALL_OFFENCE; side >= PCALL_DEFENCE; side--) {
        uint32_t input = PCALL_readinput(side, ticks);
        // Must come before the input is applied: left and right move the bar here and would
        // otherwise move the set cursor.
        if (pcall.mouseside == side) PCALL_mousehighlight(side, &input);
        if (side == PCALL_OFFENCE) PCALL_computerdelay(ticks);
        PCALL_applyinput(side, input);
    }
}

// ---- cursors on entering ----

// Puts a cursor on the first formation holding the set (slot) id; false when none does.
static bool findset(PlaybookCursor* cursor, int32_t slot) {
    for (int16_t f = 0; f < count(cursor, 0); f++) {
        // The outer level is set before the inner one is counted, since the number of sets depends
        // on the formation.
        PLAYBK_cursorset(cursor, 0, f);
        for (int16_t i = 0; i < count(cursor, 1); i++) {
            PLAYBK_cursorset(cursor, 1, i);
            if (PLAYBK_cursorget(cursor, 1) == slot) {
                PLAYBK_cursorset(cursor, 2, 0);
                return true;
            }
        }
    }
    // After a failed search the cursor would be left on the last set tried, so it goes back to the
    // start.
    PLAYBK_cursorset(cursor, 0, 0);
    PLAYBK_cursorset(cursor, 1, 0);
    PLAYBK_cursorset(cursor, 2, 0);
    return false;
}

// The set id of a side's present call, -1 when it has none.
static int32_t callslot(int side) {
    // A call may carry the flip bit, which the mask removes before the word serves as a play
    // index.
    int16_t call = AI_call(PCALL_team(side));
    if (call < 0) return -1;
    uint32_t index = uint32_t(call & CALL_PLAY);
    int book = bookof(side);
    // Both the index and the header's size are checked before header bytes are read.
    if (index >= PLAYBK_playcount(book) || PLAYBK_playhdrsize(book, index) < PLAYHDR_SCRIPTS) return -1;
    const uint8_t* h = PLAYBK_playhdr(book, index);
    return (h[PLAYHDR_WORD] | h[PLAYHDR_WORD + 1] << 8) & PLAYW_SLOT;
}

void PCALL_entercursors(bool reentry) {
    // Entering again counts as an ordinary down for the cursor modes even when the down is a
    // kickoff.
    bool kick = PCALL_kickoff() && !reentry;
    int16_t offmode = kick ? 2 : 1;
    int16_t defmode = kick ? ((PlayFlags & PLAYFLAG_FREEKICK) ? 0 : 2) : 1;
    for (int side = 0; side < 2; side++) {
        PcallSide& s = pcallsides[side];
        PLAYBK_cursorinit(&s.cursor, side == PCALL_OFFENCE ? offmode : defmode, bookof(side));
        // Entering again keeps the flags, and so the phase each side was in.
        if (!reentry) s.flags = PCF_FORMPHASE;
        // All bits set means a button still held on entry is not taken for a press; it must be
        // released first.
        s.previous = ~0u;
        // A computer side's formation is known from its call: the screen starts there.
        bool known = !PCALL_user(side) && (side == PCALL_DEFENCE ? PCALL_kickoff() : true);
        // Entering again at a kickoff opens the cursor in the ordinary mode, so the computer's
        // call is not looked up there.
        if (side == PCALL_OFFENCE && !PCALL_user(side) && gamestate.down == DOWN_KICKOFF && !kick) known = false;
        if (known || (side == PCALL_OFFENCE && pcall.lastcomputer && gamestate.down != DOWN_KICKOFF)) {
            int32_t slot = callslot(side);
            // When the call names no set in this cursor's lists, findset leaves it at the start.
            if (slot >= 0) findset(&s.cursor, slot);
        }
    }
}

// ---- what the screen shows ----

void PCALL_drawdiagrams(int side) {
    PcallSide& s = pcallsides[side];
    PlaybookCursor* cursor = &s.cursor;
    int book = bookof(side);
    int32_t n = count(cursor, 2);
    // The loop below moves the cursor to read each play, so its place is kept here and put back at
    // the end.
    int16_t at = PLAYBK_cursorlevel(cursor, 2);
    bool kick = PCALL_kickoff();
    PLAYDIAG_setoffset(int16_t(kick ? (side == PCALL_OFFENCE ? 15 : 5) : 30));
    PLAYDIAG_setscale(kick ? SCALE_KICKOFF : SCALE_NORMAL);
    // The route setting is shared with the drawer's other users, so it is saved and restored;
    // offset and scale are not.
    bool routes = PLAYDIAG_routeson();
    // Routes are drawn only for a user's offence.
    PLAYDIAG_setroutes(side == PCALL_OFFENCE && PCALL_user(side));
    int32_t slotid = PLAYBK_cursorget(cursor, 1);
    bool variant = side == PCALL_OFFENCE && (pcall.modifier & PCALL_FLIPBIT) && slotid >= 0 &&
                   PLAYBK_slotusable(0, uint32_t(slotid));
    const DiagramPicture picture = {uint16_t(PCALL_DIAGW), uint16_t(PCALL_DIAGH)};
    for (int place = 0; place < 3; place++) {
        uint8_t* pixels = pcall.pictures[side][place];
        // Everything about a place is cleared before the tests that may skip it, so no old name,
        // mark or picture stays.
        std::memset(pixels, 0, PCALL_DIAGPIXELS);
        s.names[place][0] = 0;
        s.passmark[place] = 0;
        s.diagramplay[place] = -1;
        s.diagramsum[place] = 0;
        if (n <= 0 || at < 0) continue;
        // With 7 plays and the cursor at 6 the places show plays 6, 0 and 1.
        PLAYBK_cursorset(cursor, 2, int16_t((at + place) % n));
        uint16_t word;
        PLAYBK_cursorpair(cursor, 2, &word, nullptr);
        uint32_t index = word & PLAYW_SLOT;
        // Written before the header check, so a play that cannot be drawn still shows its name.
        std::snprintf(s.names[place], sizeof s.names[place], "%s", PLAYBK_cursorname(cursor, 2));
        if (index >= PLAYBK_playcount(book) || PLAYBK_playhdrsize(book, index) < PLAYHDR_SCRIPTS) continue;
        const uint8_t* header = PLAYBK_playhdr(book, index);
        uint16_t playword = uint16_t(header[PLAYHDR_WORD] | header[PLAYHDR_WORD + 1] << 8);
        // The kind is read from bit 13 up in the header word; only the offence gets the mark.
        s.passmark[place] = side == PCALL_OFFENCE && ((playword & PLAYW_KIND) >> 13) == PLAYKIND_PASS;
        const uint8_t* spots = PLAYBK_slotdata(book, playword & PLAYW_SLOT);
        const uint8_t* data = PLAYBK_playdata(book, index);
        // The drawer writes into the bitmap's pixel area only.
        std::memset(pcall.diagram, 0, sizeof pcall.diagram);
        uint8_t* area = pcall.diagram + PCALL_DIAGHEADER;
        if (variant)
            PLAYDIAG_drawalt(&picture, area, spots, data, book);
        else
            PLAYDIAG_draw(&picture, area, spots, data, book);
        std::memcpy(pixels, area, PCALL_DIAGPIXELS);
        s.diagramplay[place] = int16_t(index);
        uint32_t set = 0;
        // Counts coloured pixels, two to a byte: 0x30 adds one and 0x35 adds two.
        for (uint32_t i = 0; i < PCALL_DIAGPIXELS; i++) set += (pixels[i] & 0x0F ? 1 : 0) + (pixels[i] >> 4 ? 1 : 0);
        s.diagramsum[place] = set;
    }
    PLAYBK_cursorset(cursor, 2, at);
    PLAYDIAG_setroutes(routes);
}

// Bit 11 is the sign: 0x7FF is 2047 and 0xFFF is -1.
static int32_t signed12(uint32_t v) { return (v & 0x800) ? int32_t(v & 0xFFF) - 0x1000 : int32_t(v & 0xFFF); }

// Rounds down for negative values as well: -7 over 2 gives -4, where plain division gives -3.
static int32_t floordiv(int32_t a, int32_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Moves the preview's tags apart across so that no two touch: tags less than a tag's height apart
// down form a band (a line, its wings and slot men), and a band's tags keep their order across and
// stand at least a tag's pitch apart, each as near its own place as the others allow (the least
// squares fit of ordered places, pooling neighbours that would cross), inside the preview.
static void spreadtags(PcallSpot* spots) {
    int order[11];
    for (int k = 0; k < 11; k++) order[k] = k;
    // Ties go by player number, so equal rows come out in the same order each time.
    std::sort(order, order + 11, [&](int a, int b) { return spots[a].y != spots[b].y ? spots[a].y < spots[b].y : a < b; });
    int band[11];
    // Each tag is compared with the one before it, so a band can be taller in all than one tag
    // row.
    for (int first = 0; first < 11;) {
        int last = first;
        while (last + 1 < 11 && spots[order[last + 1]].y - spots[order[last]].y < PCALL_TAGROW) last++;
        const int n = last - first + 1;
        std::copy(order + first, order + last + 1, band);
        first = last + 1;
        if (n < 2) continue;
        // The order across is fixed here; later steps only change distances, so numbers never swap
        // places.
        std::sort(band, band + n, [&](int a, int b) { return spots[a].x != spots[b].x ? spots[a].x < spots[b].x : a < b; });
        // Places less i pitches must not fall: pool runs that do and put each run at its mean.
        int32_t sum[11], count[11], runs = 0;
        for (int i = 0; i < n; i++) {
            // Taking i pitches off turns the needed distance into a plain rising order. With a
            // pitch of 20, tags at 100 and 104 become 100 and 84, which fall and are pooled.
            sum[runs] = spots[band[i]].x - i * PCALL_TAGPITCH;
            count[runs] = 1;
            runs++;
            // Compares two means by cross products, which avoids rounding; the 64-bit product
            // avoids overflow. It repeats because a pooled run may now cross the one before it.
            while (runs > 1 && int64_t(sum[runs - 2]) * count[runs - 1] > int64_t(sum[runs - 1]) * count[runs - 2]) {
                sum[runs - 2] += sum[runs - 1];
                count[runs - 2] += count[runs - 1];
                runs--;
            }
        }
        int32_t x[11];
        // Adds the pitches back: the pooled pair above has the mean 92 and ends at 92 and 112.
        for (int r = 0, i = 0; r < runs; r++)
            for (int32_t c = 0; c < count[r]; c++, i++) x[i] = floordiv(sum[r], count[r]) + i * PCALL_TAGPITCH;
        // Inside the preview: a band of eleven is narrower than it.
        if (x[n - 1] > PCALL_PREVIEWRIGHT) x[n - 1] = PCALL_PREVIEWRIGHT;
        // Pushes from the right edge leftward. The left edge is then applied and pushes back to
        // the right, so the distances hold after both.
        for (int i = n - 1; i-- > 0;) x[i] = std::min(x[i], x[i + 1] - PCALL_TAGPITCH);
        if (x[0] < PCALL_PREVIEWLEFT) x[0] = PCALL_PREVIEWLEFT;
        for (int i = 1; i < n; i++) x[i] = std::max(x[i], x[i - 1] + PCALL_TAGPITCH);
        for (int i = 0; i < n; i++) spots[band[i]].x = int16_t(x[i]);
    }
}

void PCALL_formationpreview(int side) {
    // Cleared first, so each early return below leaves a preview without tags.
    pcall.spotcount[side] = 0;
    if (arcademode) return;
    const PlaybookCursor* cursor = &pcallsides[side].cursor;
    int book = bookof(side);
    int32_t slotid = PLAYBK_cursorget(cursor, 1);
    if (slotid < 0) return;
    const uint8_t* slot = PLAYBK_slot(book, uint32_t(slotid));
    if (!slot) return;
    bool offence = side == PCALL_OFFENCE;
    bool special = offence && std::strcmp(PLAYBK_cursorname(cursor, 0), "SPECIAL") == 0;
    const uint8_t* table = slot + (special ? SLOT_MIRRORED : SLOT_PLACEMENT);
    int32_t x[11], y[11];
    int32_t minx = 0, maxx = 0, miny = 0, maxy = 0;
    for (int k = 0; k < 11; k++) {
        // Three bytes of each four hold two signed 12-bit values, x in the low half: 05 E0 FF
        // makes 0xFFE005, so x is 5 and y is -2.
        uint32_t w = uint32_t(table[4 * k]) | uint32_t(table[4 * k + 1]) << 8 | uint32_t(table[4 * k + 2]) << 16;
        x[k] = signed12(w);
        y[k] = signed12(w >> 12);
        if (k == 0 || x[k] < minx) minx = x[k];
        if (k == 0 || x[k] > maxx) maxx = x[k];
        if (k == 0 || y[k] < miny) miny = y[k];
        if (k == 0 || y[k] > maxy) maxy = y[k];
    }
    // A wide formation is measured evenly about x 0: from -30 to 20 the range becomes -30 to 30,
    // which keeps x 0 in the middle.
    if (maxx - minx > 10) {
        int32_t half = maxx > -minx ? maxx : -minx;
        minx = -half;
        maxx = half;
    }
    // The box is the preview area: 374 wide from x 168, 60 high around the side's base line.
    int32_t left = minx, width = maxx - minx, top = miny, height = maxy - miny;
    // These amounts fit the box by hand: more width or height draws the formation smaller, and
    // less width spreads it until the outer players meet the clamp below.
    if (PCALL_kickoff()) {
        if (offence) {
            width += 100;
            left -= 60;
        } else {
            height += 130;
            top -= 100;
            left -= 25;
        }
    } else if (offence) {
        const char* set = PLAYBK_cursorname(cursor, 1);
        if (std::strcmp(set, "FIELD GOAL") == 0) {
            width += 90;
            left -= 45;
        } else if (std::strcmp(set, "GOAL LINE") == 0) {
            width += 80;
            left += 40;
        } else {
            width -= 50;
            left += 25;
        }
    }
    // Taking 50 off a narrow formation can leave zero or less, and both values are divisors below.
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    int32_t base = offence ? 284 : 75;
    // The offence's rows take 44 of the box's 60 from its back: a quarterback raised over his centre
    // keeps his number inside the box, clear of the panel's help line above it.
    const int32_t depth = offence ? 44 : 60, from = offence ? 24 : 30;
    int team = PCALL_team(side);
    const uint8_t* personnel = PLAYBK_slotpersonnel(book, uint32_t(slotid));
    for (int k = 0; k < 11; k++) {
        PcallSpot& spot = pcall.spots[side][k];
        // A player 30 into a width of 60 lands halfway across the preview.
        int32_t px = PCALL_PREVIEWLEFT + (x[k] - left) * (PCALL_PREVIEWRIGHT - PCALL_PREVIEWLEFT) / width;
        int32_t py = from + (y[k] - top) * depth / height;
        spot.x = int16_t(std::clamp<int32_t>(px, PCALL_PREVIEWLEFT, PCALL_PREVIEWRIGHT));
        // Turns the rows over: this equals base + 60 - py, so on the defence py 30 gives 105 and
        // py 90 gives 45.
        spot.y = int16_t(2 * base - (base + py - 60));
        int roster = DEPTH_get(team, book, slotid, k);
        int jersey = roster >= 0 ? PLAYER_jersey(team, roster) : -1;
        // A missing player or a number outside 1 to 99 leaves the tag empty, but its spot still
        // counts.
        if (jersey > 0 && jersey < 100)
            std::snprintf(spot.text, sizeof spot.text, "%d", jersey);
        else
            spot.text[0] = 0;
    }
    if (offence && personnel) {
        for (int k = 0; k < 11; k++) {
            // Looks for a player of code 0 standing within 16 pixels, both ways, of one with code
            // 7.
            if ((personnel[2 * k] & 0x1F) != 0) continue;
            for (int j = 0; j < 11; j++) {
                if ((personnel[2 * j] & 0x1F) != 7) continue;
                int32_t dx = pcall.spots[side][k].x - pcall.spots[side][j].x;
                int32_t dy = pcall.spots[side][k].y - pcall.spots[side][j].y;
                // Raised a whole tag over the centre's line (the highest of its tags), so that his
                // mark clears their numbers and he stays over the centre.
                if (dx > -16 && dx < 16 && dy > -16 && dy < 16) {
                    const PcallSpot* s = pcall.spots[side];
                    // Smaller y is higher on the screen, so the highest tag is found with min. The
                    // player being raised is left out, or he would be measured against himself.
                    int32_t highest = s[j].y;
                    for (int i = 0; i < 11; i++)
                        if (i != k && std::abs(s[i].y - s[j].y) < PCALL_TAGROW) highest = std::min<int32_t>(highest, s[i].y);
                    // Exactly one row above the highest tag, which spreadtags no longer counts as
                    // touching it.
                    pcall.spots[side][k].y = int16_t(highest - PCALL_TAGROW);
                    break;
                }
            }
        }
    }
    // Runs after the raise, since the rows decide which tags are spread together.
    spreadtags(pcall.spots[side]);
    pcall.spotcount[side] = 11;
}

void PCALL_scoretexts() {
    auto put = [](int i, const char* text) { std::snprintf(pcall.scoretext[i], sizeof pcall.scoretext[i], "%s", text); };
    char buffer[32];
    int16_t down = gamestate.down;
    // A down below 1 has no number to show, and practice keeps the text blank too.
    if (down < 1 || practice()) put(PCTEXT_DOWN, "");
    else {
        std::snprintf(buffer, sizeof buffer, "%d", down);
        put(PCTEXT_DOWN, buffer);
    }
    // Distance and spot rounded to the nearest yard as the score bug shows them over the same screen
    // (cut down to whole yards, the two read 9 and 10, or the 39 and the 40).
    // No series at a kickoff or a try: the distance stays blank with the down (it read "& 1").
    int32_t togo = DISP_yards((gamestate.linetogain - ball.spoty) >> 16);
    if (down < 1 && !practice()) put(PCTEXT_TOGO, "");
    else if (gamestate.linetogain >= GOALLINE) put(PCTEXT_TOGO, "GOAL");
    else {
        // Less than a yard still reads 1.
        std::snprintf(buffer, sizeof buffer, "%d", togo < 1 ? 1 : togo);
        put(PCTEXT_TOGO, buffer);
    }
    std::snprintf(buffer, sizeof buffer, "%d", int(PHYS_steps800(ball.spoty >> 16)));
    put(PCTEXT_BALL, buffer);
    int16_t period = gamestate.gamephase;
    if (practice() || period < 1) put(PCTEXT_PERIOD, "");
    else if (period > 4) put(PCTEXT_PERIOD, "OT");
    else {
        std::snprintf(buffer, sizeof buffer, "%d", period);
        put(PCTEXT_PERIOD, buffer);
    }
    // A negative clock reads as 0:00. 125 seconds read as 2:05, with a space before the 2.
    int32_t seconds = gamestate.secondsleft < 0 ? 0 : gamestate.secondsleft;
    std::snprintf(buffer, sizeof buffer, "%2d:%02d", int(seconds / 60 % 100), int(seconds % 60));
    put(PCTEXT_CLOCK, buffer);
    if (PCALL_kickoff() || practice())
        put(PCTEXT_PLAYCLOCK, "");
    else {
        std::snprintf(buffer, sizeof buffer, ":%02d", int(gamestate.playclock < 0 ? 0 : gamestate.playclock % 100));
        put(PCTEXT_PLAYCLOCK, buffer);
    }
    for (int team = 0; team < 2; team++) {
        const TeamRecord* record = TEAM_data(team);
        // Practice and a missing team record both read 0.
        int left = practice() || !record ? 0 : record->timeouts;
        std::snprintf(buffer, sizeof buffer, "%d", left);
        put(PCTEXT_TIMEOUTS0 + team, buffer);
    }
    const PcallSide& off = pcallsides[PCALL_OFFENCE];
    const PcallSide& def = pcallsides[PCALL_DEFENCE];
    // A formation is named only while a user is still choosing; the name goes as soon as the side
    // has called.
    if (PCALL_user(PCALL_OFFENCE) && off.status != PCSTATUS_CALLED) {
        std::snprintf(buffer, sizeof buffer, "%s - %s", PLAYBK_cursorname(&off.cursor, 0),
                      PLAYBK_cursorname(&off.cursor, 1));
        put(PCTEXT_OFFFORM, buffer);
    } else {
        put(PCTEXT_OFFFORM, "");
    }
    put(PCTEXT_DEFFORM, PCALL_user(PCALL_DEFENCE) && def.status != PCSTATUS_CALLED ? PLAYBK_cursorname(&def.cursor, 0) : "");
}

void PCALL_buttonlabels() {
    static constexpr uint32_t BUTTONS[3] = {PCIN_PLAY1, PCIN_PLAY2, PCIN_PLAY3};
    for (int side = 0; side < 2; side++) {
        // In practice the defence takes no input of its own, and its labels come from the
        // offence's controller.
        int labelside = practice() && side == PCALL_DEFENCE ? PCALL_OFFENCE : side;
        int c = PCALL_user(labelside) ? AI_usercontroller(PCALL_team(labelside)) : -1;
        for (int i = 0; i < 3; i++) {
            pcall.buttonlabel[side][i][0] = 0;
            // A computer side or a remote controller leaves the label empty, which also removes
            // the hint on the formation panel.
            if (c >= 0 && !controllerisremote(c)) JOY_buttonname(c, BUTTONS[i], pcall.buttonlabel[side][i], 16);
        }
    }
}

const char* PCALL_helpline(int line) {
    static const char* const NEWPLAY[3] = {"SELECT A FORMATION TO USE AS THE", "STARTING POINT FOR CREATING YOUR",
                                           "NEW PLAY."};
    static const char* const PRACTISE[3] = {"SELECT A FORMATION AND A PLAY", "TO PRACTICE YOUR CURRENT PLAY",
                                            " AGAINST."};
    // An empty text is returned instead of null, so callers can test the first character directly.
    if (line < 0 || line > 2) return "";
    if (pcall.practicemode == 1) return NEWPLAY[line];
    if (pcall.practicemode == 2) return PRACTISE[line];
    return "";
}
