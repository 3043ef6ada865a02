/*
 * Runs the computer coach's bytecode scripts and turns what they decide into play words, time-outs
 * and penalty answers. A run routine first fills gamestate.situation, because script operands read
 * from it, then looks up the script's offset and has PCALL_interpret walk the block until it
 * yields a verdict. A verdict naming a formation goes on to PCALL_pickplay, which adjusts the
 * weights of its plays and draws one. The script block is shared by all runs, and so is a memory
 * of plays per defending side, which PCALL_remember feeds and the recognition test reads.
 * PCALL_setscripts must come before PCALL_loadscripts, which clears the memory for a new match.
 */
#include "match/cpuscripts.h"

#include <algorithm>

#include "assign/assign.h"
#include "assign/compiler.h"
#include "engine/random.h"
#include "frontend/usersettings.h"
#include "league/penalties.h"
#include "league/playbook.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/humancontrol.h"
#include "match/matchinput.h"
#include "match/player.h"
#include "match/playcallservices.h"
#include "match/playscripts.h"
#include "match/state.h"

int16_t pcalllastplay = -1;
int16_t pcallscreenplay = -1;

namespace {

// Variables the program itself reads.
enum : int {
    VAR_PLAYTYPE = 20,
    VAR_RANDOM1 = 10,
    VAR_RANDOM2 = 11,
};
// Coach tendency bytes of the settings record.
enum : int { USET_OFFENCELEAN = 18, USET_DEFENCELEAN = 19, USET_PASSRUN = 20 };
// Assignment codes the defensive tendencies look for.
enum : uint8_t { CODE_NOTHING = 55, CODE_MAN = 25 };

constexpr uint32_t BLOCK_OFFSETS = 14;
constexpr int MAX_SWITCHES = 9;
// A script never needs more; a longer run is a loop in the data.
constexpr int MAX_INSTRUCTIONS = 20000;
// Three windows of eight, which PCALL_recognitionlevel counts separately; a change here needs its
// window bounds changed too.
constexpr int RING_SIZE = 24;
// Limits weights that recognition or a tendency has moved; weights left alone may lie above it.
constexpr int WEIGHT_CAP = 90;

// Borrowed, not copied: the memory must stay valid until PCALL_setscripts hands over another block
// or null.
const uint8_t* block;
uint32_t blocksize;

// Per defending side: the plays called against it, newest first.
uint16_t ring[MATCH_SIDES][RING_SIZE];
// How many ring entries are real. Counting stops here, so leftover or zeroed entries never match a
// play id.
int ringcount[MATCH_SIDES];
// Percent chances indexed by recognition level 0..2; PCALL_setskill replaces them.
uint8_t chances[3] = {30, 60, 90};

// Jump offsets and literal operands are big-endian, while the offset table, the play words and the
// value of opcode 0x5n are little-endian, so the two readers can't be swapped.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before the shift, since shifting a set high bit into a
// signed int's sign is not portable.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Bytes [at, at + n) lie inside the block.
bool inside(uint32_t at, uint32_t n) { return block && at <= blocksize && n <= blocksize - at; }

// The interpreter's position and its switch stack; `bad` ends the run with no verdict.
struct Run {
    uint32_t pc;
    // Block offsets where the open switches end, innermost last.
    uint32_t ends[MAX_SWITCHES];
    int open;
    bool bad;
};

// An operand at `at`: a variable (top bits 10) or a 2-byte literal; `at` moves past it.
int16_t operand(Run& run, uint32_t& at)
{
    if (!inside(at, 1)) {
        run.bad = true;
        return 0;
    }
    uint8_t b = block[at];
    // The low bits are the variable's number: byte 0x83 reads situation[3], the down.
    if ((b & 0xC0) == 0x80) {
        at++;
        int v = b & 0x7F;
        if (v >= SITUATION_VARS) {
            run.bad = true;
            return 0;
        }
        return gamestate.situation[v];
    }
    if (!inside(at, 2)) {
        run.bad = true;
        return 0;
    }
    uint16_t value = be16(block + at);
    at += 2;
    // Literals carry their sign in bit 13, because the top two bits tell operand kinds apart.
    // Bytes 3F FF give 0x3FFF, which is widened to 0xFFFF, or -1.
    if (value & 0x2000)
        value |= 0xC000;
    return int16_t(value);
}

// Skips an operand without reading a variable.
void skipoperand(Run& run, uint32_t& at)
{
    if (!inside(at, 1)) {
        run.bad = true;
        return;
    }
    // Only the first byte is known to lie in the block here, so `at` may end up past the block;
    // the caller checks the bytes that follow.
    at += (block[at] & 0xC0) == 0x80 ? 1 : 2;
}

bool compare(int16_t a, uint8_t how, int16_t b)
{
    // Codes 0 and 1 both mean equal. conditional() turns away codes above 6, so the default case
    // stands for 6 alone.
    switch (how) {
    case 0:
    case 1: return a == b;
    case 2: return a < b;
    case 3: return a > b;
    case 4: return a <= b;
    case 5: return a >= b;
    default: return a != b;
    }
}

// True when the play id is among the plays of formation g of book n.
bool information(int n, uint32_t g, int16_t selector)
{
    const uint8_t* f = PLAYBK_formation(n, g);
    if (!f)
        return false;
    // A formation starts with a 16-bit play count; from byte 4 on, each play takes four bytes, its
    // play word first and its weight in the third. Play 2's word is therefore at byte 12.
    uint32_t count = le16(f);
    for (uint32_t i = 0; i < count; i++)
        if ((le16(f + 4 + 4 * i) & PLAYW_SLOT) == (uint16_t(selector) & PLAYW_SLOT))
            return true;
    return false;
}

// A case label's first byte: a formation label (0x40 + g or 0xC0 + g) is that one byte, anything
// else starts an operand (a literal below 0x40, a variable 0x80-0xBF).
bool formationlabel(uint8_t b) { return b >= 0x40 && (b & 0xC0) != 0x80; }

// Skips a case label.
void skiplabel(Run& run, uint32_t& at)
{
    if (inside(at, 1) && formationlabel(block[at]))
        at++;
    else
        skipoperand(run, at);
}

// A case label at `at` against the selector; `at` moves past the label.
bool matchlabel(Run& run, uint32_t& at, int16_t selector)
{
    if (!inside(at, 1)) {
        run.bad = true;
        return false;
    }
    uint8_t b = block[at];
    if (!formationlabel(b))
        return operand(run, at) == selector;
    at++;
    // The top bits choose the book and the low six the formation: 0x45 is formation 5 of book 0,
    // 0xC5 formation 5 of book 1.
    return information(b >= 0xC0 ? 1 : 0, b & 0x3F, selector);
}

// The next address after a jump of `offset` from `from`: a zero offset would loop for ever.
void jump(Run& run, uint32_t from, uint16_t offset)
{
    // Offsets are unsigned and count from the instruction's opcode, not from the byte after the
    // offset, so jumps lead forward only.
    if (offset == 0 || !inside(from + uint32_t(offset), 1))
        run.bad = true;
    else
        run.pc = from + offset;
}

// Opcode 0x10 + n at run.pc.
void conditional(Run& run, int n)
{
    // The n tests are joined by "and": the first that fails jumps, and when all hold the run goes
    // on behind the last one. With 11 00 0A 83 03 00 02 at byte 100, a down above 2 continues at
    // 107 and any other down jumps to 110.
    uint32_t op = run.pc;
    if (!inside(op + 1, 2)) {
        run.bad = true;
        return;
    }
    uint16_t offset = be16(block + op + 1);
    uint32_t at = op + 3;
    for (int i = 0; i < n; i++) {
        int16_t a = operand(run, at);
        if (run.bad || !inside(at, 1)) {
            run.bad = true;
            return;
        }
        uint8_t how = block[at++];
        if (how > 6) {
            run.bad = true;
            return;
        }
        int16_t b = operand(run, at);
        if (run.bad)
            return;
        if (!compare(a, how, b)) {
            jump(run, op, offset);
            return;
        }
    }
    run.pc = at;
}

// Opcode 0x20 + n at run.pc.
void switchcase(Run& run, int n)
{
    // Layout: opcode, selector operand, end offset, default offset, then n entries of 0x60, label,
    // link and body. The end and default offsets count from the opcode, each link from its own
    // entry.
    uint32_t op = run.pc;
    uint32_t at = op + 1;
    int16_t selector = operand(run, at);
    if (run.bad || !inside(at, 4) || run.open == MAX_SWITCHES) {
        run.bad = true;
        return;
    }
    uint16_t endoffset = be16(block + at);
    uint16_t defaultoffset = be16(block + at + 2);
    at += 4;
    // Pushed before any label is tried, so that a matching case and the default can both leave
    // through endofcase(). The end is checked against the block only when it is used.
    run.ends[run.open++] = op + endoffset;
    for (int i = 0; i < n; i++) {
        uint32_t entry = at;
        if (!inside(entry, 1) || block[entry] != 0x60) {
            run.bad = true;
            return;
        }
        at = entry + 1;
        bool hit = matchlabel(run, at, selector);
        if (run.bad || !inside(at, 2)) {
            run.bad = true;
            return;
        }
        uint16_t next = be16(block + at);
        if (hit) {
            run.pc = at + 2;
            return;
        }
        // A zero link would test the same entry again. This holds for the last entry too, although
        // its link leads to no further test.
        if (next == 0) {
            run.bad = true;
            return;
        }
        at = entry + next;
    }
    jump(run, op, defaultoffset);
}

// End of a case: leave the innermost switch that ends beyond here; none open ends the script.
bool endofcase(Run& run)
{
    // Switches whose end is already behind the position are dropped on the way. With ends 300 and
    // 150 open and the position at 200, 150 is discarded and the run goes on at 300.
    while (run.open > 0) {
        uint32_t end = run.ends[--run.open];
        if (end > run.pc) {
            if (!inside(end, 1))
                run.bad = true;
            run.pc = end;
            return true;
        }
    }
    return false;
}

int16_t seconds(int periods) { return int16_t(gamestate.secondsleft + periods * gamestate.periodlength); }

TeamRecord* team(int side) { return TEAM_data(side); }

// The variables both sides share, from the offence's point of view.
void commonvars(int side)
{
    int16_t* v = gamestate.situation;
    // Variables that a call type doesn't fill must read as 0 rather than keep a value from an
    // earlier call. Everything else that writes variables therefore has to run after this.
    std::fill(v, v + SITUATION_VARS, int16_t(0));
    TeamRecord* off = team(offenceside);
    TeamRecord* def = team(defenceside);
    v[0] = off ? off->timeouts : 0;
    v[1] = def ? def->timeouts : 0;
    v[2] = int16_t((off ? off->score : 0) - (def ? def->score : 0));
    // Scripts see only ordinary downs: a kickoff reads as first down, a try as fourth for the
    // offence and first for the defence. Variables 16 and 17 tell the real case.
    int16_t down = gamestate.down;
    if (down == DOWN_KICKOFF)
        down = 1;
    else if (down == DOWN_TRY)
        down = side == offenceside ? 4 : 1;
    v[3] = down;
    v[4] = int16_t((int64_t(gamestate.linetogain) - ball.spoty) / YARD);
    // Yards from the spot to the line at +50: a spot at -30 yards gives 80, one at +20 gives 30.
    v[5] = int16_t(50 - ball.spoty / YARD);
    int period = gamestate.gamephase;
    v[6] = int16_t(period);
    v[7] = gamestate.secondsleft;
    // Variable 8 is the time left in the half and 9 the time left in all four periods. With
    // periods of 900 seconds and 100 left in the first, they are 1000 and 2800. Phases beyond 3
    // add nothing.
    v[8] = seconds(period == 1 || period == 3 ? 1 : 0);
    v[9] = seconds(period == 1 ? 3 : period == 2 ? 2 : period == 3 ? 1 : 0);
    v[12] = gamestate.playclock;
    v[13] = int16_t(ball.spotx >> 16);
    v[15] = (PlayFlags & PLAYFLAG_GAMECLOCK) ? 1 : 0;
    v[16] = gamestate.down == DOWN_KICKOFF ? 1 : 0;
    v[17] = gamestate.down == DOWN_TRY ? 1 : 0;
    v[18] = int16_t(PlayFlags & 0xFFFF);
    TeamRecord* own = team(side);
    v[21] = own ? own->header.teamid : 0;
    v[22] = pcalllastplay < 0 ? int16_t(-1) : int16_t(pcalllastplay & PLAYW_SLOT);
    v[23] = int16_t(uint16_t(pcallscreenplay) & PLAYW_SLOT);
}

int32_t roundyards(int64_t units) { return int32_t((units + (units >= 0 ? YARD / 2 : -YARD / 2)) / YARD); }

bool changespossession(const PlayOutcome& o) { return o.flags & (OUTCOME_TURNOVER | OUTCOME_PENALTYCHANGE); }

// Call type 4: the penalty's accepted outcome against the play's own.
void penaltyvars(bool offence)
{
    int16_t* v = gamestate.situation;
    const PlayOutcome& play = gamestate.outcome;
    const PlayOutcome& accepted = gamestate.accepted;
    v[19] = int16_t(PEN_current().id);
    int16_t down = gamestate.down;
    v[3] = play.nextdown;
    if (!offence)
        v[5] = int16_t(50 - play.spoty / YARD);
    // Positive when the accepted result is better for the side that asks. With a result of 7 for
    // the play and 3 if accepted, the offence reads -4 and the defence 4. Variable 25 is not
    // turned round like this: it has the same sign for both sides.
    v[24] = int16_t(offence ? accepted.result - play.result : play.result - accepted.result);
    v[25] = int16_t(roundyards(int64_t(accepted.spoty) - play.spoty));
    v[26] = offence && down > 1 && accepted.nextdown > 0 ? accepted.nextdown : down;
    bool changed = PlayFlags & PLAYFLAG_POSSCHANGED;
    bool playdowns = play.flags & OUTCOME_TURNOVER;
    bool accepteddowns = accepted.flags & OUTCOME_TURNOVER;
    // While possession has not changed, the two outcomes are compared by OUTCOME_TURNOVER alone.
    // After a change only the accepted outcome counts, and either of its two flags sets the
    // variable, to 1 for the offence and -1 for the defence.
    if (offence) {
        if (!changed)
            v[27] = playdowns && !accepteddowns ? 1 : 0;
        else
            v[27] = changespossession(accepted) ? 1 : 0;
        v[28] = int16_t(accepted.spoty / YARD);
    } else if (!changed) {
        v[27] = accepteddowns && !playdowns ? 1 : playdowns && !accepteddowns ? -1 : 0;
    } else {
        v[27] = changespossession(accepted) ? -1 : 0;
    }
}

uint16_t slotword(int side)
{
    TeamRecord* t = team(side);
    return t ? uint16_t(t->playslot) : 0;
}

// The script of a call type: entries 0..4 the offence's, 5..8 the defence's types 0..3.
int interpretentry(uint32_t entry)
{
    // The whole table of 56 bytes must fit before any entry is read, even though the run routines
    // use only entries 0..8.
    if (!inside(0, BLOCK_OFFSETS * 4) || entry >= BLOCK_OFFSETS)
        return VERDICT_NONE;
    return PCALL_interpret(le32(block + 4 * entry));
}

// The user controller word of a side after JOY_setuserteams.
int16_t controlword(bool offence) { return offence ? gamestate.offencecontrol : gamestate.defencecontrol; }

uint16_t penaltyresult(int verdict, bool offence)
{
    if (verdict != VERDICT_VALUE)
        return PCALL_NOCALL;
    // JOY_setuserteams puts 0x40 into the word of a side with a user, so even controller 0 tests
    // as true here.
    bool user = controlword(offence) & 0xC0;
    // 254 and 255 answer for anyone, whereas 252 and 253 answer only for a side the computer runs
    // and leave a user's side without a call.
    switch (uint16_t(gamestate.scriptverdict)) {
    case 254: return PCALL_DECLINE;
    case 255: return PCALL_ACCEPT;
    case 252: return user ? PCALL_NOCALL : PCALL_DECLINE;
    case 253: return user ? PCALL_NOCALL : PCALL_ACCEPT;
    default: return PCALL_NOCALL;
    }
}

uint16_t callresult(int verdict, int book)
{
    if (verdict == VERDICT_PICK)
        return PCALL_pickplay(book);
    if (verdict == VERDICT_VALUE)
        return uint16_t(gamestate.scriptverdict);
    return PCALL_NOCALL;
}

// A run cut short gives 0, unlike the other calls. A script that ends without a choice gives
// PCALL_NOCALL, which the audible bit leaves unchanged; play word 0x0012 becomes 0x8012.
uint16_t audibleresult(int verdict, int book)
{
    if (verdict == VERDICT_NONE)
        return 0;
    return callresult(verdict, book) | PCALL_AUDIBLEBIT;
}

// Occurrences of the play id among ring entries [from, to).
int occurrences(int side, int from, int to, uint16_t id)
{
    int n = 0;
    for (int i = from; i < to && i < ringcount[side]; i++)
        n += ring[side][i] == id;
    return n;
}

// The defence recognises the offence's last play at its level with one draw.
bool recognised()
{
    int level = PCALL_recognitionlevel();
    // With no level there is no draw, so the random sequence doesn't advance.
    return level >= 0 && RAND_range(0, 100, RAND_HERE) < chances[level];
}

int clampweight(int w) { return std::clamp(w, 0, WEIGHT_CAP); }

bool playhas(int book, uint16_t word, uint8_t code)
{
    uint32_t index = word & PLAYW_SLOT;
    const uint8_t* play = PLAYBK_playhdr(book, index);
    // A play missing from the book counts as lacking the code.
    return play && ASSIGN_playhascode(play, PLAYBK_playhdrsize(book, index), code);
}

// The coach tendencies of the settings; a play whose weight is not moved keeps it.
void tendencies(int book, const uint8_t* f, int count, int* w)
{
    if (PlayFlags & PLAYFLAG_KICKPLAY)
        return;
    int add[ASSIGN_MAXWEIGHTS] = {};
    if (book == 1) {
        uint8_t lean = USET_byte(USET_DEFENCELEAN);
        for (int i = 0; i < count; i++) {
            uint16_t word = le16(f + 4 + 4 * i);
            if ((lean == 1 && playhas(book, word, CODE_NOTHING)) || (lean == 2 && !playhas(book, word, CODE_MAN)))
                add[i] = 15;
        }
    } else {
        uint8_t lean = USET_byte(USET_OFFENCELEAN);
        int g = USET_byte(USET_PASSRUN);
        // e is the bonus for passes and f2 the one for other plays, and the pass-run setting g
        // shifts both around its middle, 5. With no lean, g = 2 gives passes -9 and the rest +9,
        // while g = 8 gives the reverse. At 5 only the lean counts.
        int e = lean == 1 ? 15 : 0, f2 = lean == 2 ? 15 : 0;
        int pass, other;
        if (g <= 4) {
            f2 += 15 - 3 * g;
            pass = e - f2;
            other = f2;
        } else if (g >= 6) {
            e += 3 * g - 15;
            pass = e;
            other = f2 - e;
        } else {
            pass = e;
            other = f2;
        }
        for (int i = 0; i < count; i++) {
            uint16_t word = le16(f + 4 + 4 * i);
            add[i] = ((word & PLAYW_KIND) >> 13) == PLAYKIND_PASS ? pass : other;
        }
    }
    // Unmoved plays are skipped because clamping would cut a weight of 100 to 90.
    for (int i = 0; i < count; i++)
        if (add[i])
            w[i] = clampweight(w[i] + add[i]);
}

}  // namespace

void PCALL_setscripts(const uint8_t* scripts, uint32_t size)
{
    // Without a block the size is 0 and inside() fails for every read, so each script run ends
    // with VERDICT_NONE.
    block = scripts;
    blocksize = scripts ? size : 0;
}

void PCALL_loadscripts()
{
    gamestate.scriptblock = const_cast<uint8_t*>(block);
    // A match's calls start with no history of an earlier match's.
    pcalllastplay = pcallscreenplay = -1;
    for (auto& calls : ring)
        std::fill(std::begin(calls), std::end(calls), uint16_t(0));
    PCALL_reset();
}

void PCALL_reset()
{
    // Zeroing the counts is enough: occurrences() doesn't look beyond them, and PCALL_remember
    // writes an entry before counting it.
    ringcount[0] = ringcount[1] = 0;
}

void PCALL_setskill(int32_t skill)
{
    // One row per skill, one column per recognition level. A skill outside 0..3 leaves the present
    // chances in place.
    static constexpr uint8_t TABLE[4][3] = {{15, 30, 45}, {15, 30, 45}, {30, 60, 90}, {40, 70, 90}};
    if (skill >= 0 && skill <= 3)
        std::copy(TABLE[skill], TABLE[skill] + 3, chances);
}

void PCALL_offensevars(int type)
{
    commonvars(offenceside);
    int16_t* v = gamestate.situation;
    // Drawn after commonvars(), which would wipe them. Each run gets two fresh numbers, and a
    // script that reads one twice sees the same value.
    v[VAR_RANDOM1] = int16_t(RAND_range(0, 100, RAND_HERE));
    v[VAR_RANDOM2] = int16_t(RAND_range(0, 100, RAND_HERE));
    bool presnap = !(PlayFlags & PLAYFLAG_BALLLIVE);
    if ((type == PCALLTYPE_CALL || type == PCALLTYPE_AUDIBLE) && presnap) {
        TeamRecord* def = team(defenceside);
        const uint8_t* slot = def ? PLAYBK_slot(1, uint32_t(uint16_t(def->playslot))) : nullptr;
        v[VAR_PLAYTYPE] = slot && def->playslot >= 0 ? int16_t(slot[SLOT_FLAGS] & 7) : int16_t(0);
    } else if (type == PCALLTYPE_CHECK) {
        // PCALL_runoffense returns this variable as the result of the check, so here it holds the
        // offence's present play rather than a type.
        v[VAR_PLAYTYPE] = int16_t(slotword(offenceside) & PLAYW_SLOT);
    }
    if (type == PCALLTYPE_PENALTY)
        penaltyvars(true);
}

void PCALL_defensevars(int type)
{
    commonvars(defenceside);
    int16_t* v = gamestate.situation;
    v[VAR_RANDOM1] = int16_t(RAND_range(0, 100, RAND_HERE));
    v[VAR_RANDOM2] = int16_t(RAND_range(0, 100, RAND_HERE));
    v[VAR_PLAYTYPE] = int16_t(PCALL_playtype());
    // Must follow commonvars(), as it replaces the down and field position set there.
    if (type == PCALLTYPE_PENALTY)
        penaltyvars(false);
}

int PCALL_interpret(uint32_t offset)
{
    Run run{offset, {}, 0, false};
    if (!inside(offset, 1))
        return VERDICT_NONE;
    for (int steps = 0; steps < MAX_INSTRUCTIONS && !run.bad; steps++) {
        if (!inside(run.pc, 1))
            return VERDICT_NONE;
        uint8_t op = block[run.pc];
        int n = op & 0x0F;
        // The high nibble is the operation; the low one is its count of tests or cases, or for
        // 0x3n the result itself.
        switch (op >> 4) {
        case 0x0:
            if (op != 0x00) {   // 0x01..0x0F: ignored
                run.pc++;
                break;
            }
            if (!endofcase(run))
                return run.bad ? VERDICT_NONE : VERDICT_ENDED;
            break;
        case 0x1: conditional(run, n); break;
        case 0x2: switchcase(run, n); break;
        case 0x3:
            gamestate.scriptresult = int16_t(n);
            return VERDICT_RESULT;
        case 0x4:
            if (!inside(run.pc + 1, 1))
                return VERDICT_NONE;
            gamestate.scriptverdict = block[run.pc + 1];
            return VERDICT_PICK;
        case 0x5:
            if (!inside(run.pc + 1, 2))
                return VERDICT_NONE;
            // Little-endian, unlike the jump offsets: 50 FF 00 gives 255.
            gamestate.scriptverdict = int16_t(le16(block + run.pc + 1));
            return VERDICT_VALUE;
        // Reached when the body of one case runs on into the next entry. Marker, label and link
        // are stepped over to land in that entry's body: with a one-byte formation label at 41, an
        // entry at 40 continues at 44.
        case 0x6: {
            uint32_t at = run.pc + 1;
            skiplabel(run, at);
            if (!run.bad && !inside(at, 2))
                run.bad = true;
            run.pc = at + 2;
            break;
        }
        default: run.pc++; break;
        }
    }
    return VERDICT_NONE;
}

int PCALL_recognitionlevel()
{
    int side = defenceside & 1;
    uint16_t id = uint16_t(pcalllastplay) & PLAYW_SLOT;
    int n = pcalllastplay < 0 ? 0 : occurrences(side, 0, 8, id);
    gamestate.recognitioncount = uint8_t(n);
    if (pcalllastplay < 0)
        return -1;
    // The windows widen to the newest 16 and then 24 calls, and a wider one can raise the level
    // but not lower it. No match in the newest 8 but three in the next 8 gives level 1; a single
    // match among the oldest 8 gives level 0.
    int t2 = n + occurrences(side, 8, 16, id);
    int t3 = t2 + occurrences(side, 16, 24, id);
    int level = n >= 3 ? 2 : n >= 1 ? 1 : -1;
    if (level < 2)
        level = t2 >= 5 ? 2 : t2 >= 3 ? std::max(level, 1) : t2 >= 1 ? std::max(level, 0) : level;
    if (level < 2)
        level = t3 >= 9 ? 2 : t3 >= 4 ? std::max(level, 1) : t3 >= 1 ? std::max(level, 0) : level;
    return level;
}

uint16_t PCALL_pickplay(int book)
{
    const uint8_t* f = PLAYBK_formation(book, uint32_t(uint16_t(gamestate.scriptverdict)));
    if (!f)
        return PCALL_NOCALL;
    int count = std::min<int>(le16(f), ASSIGN_MAXWEIGHTS);
    if (count == 0)
        return PCALL_NOCALL;
    int w[ASSIGN_MAXWEIGHTS];
    for (int i = 0; i < count; i++)
        w[i] = f[4 + 4 * i + 2];
    bool presnap = !(PlayFlags & PLAYFLAG_BALLLIVE);
    // Bytes 6 and 7 belong to the first play's entry, 6 being its weight. When both are 0, the
    // defence's weights are worked out from a coach value instead.
    if (book == 1 && presnap && f[6] == 0 && f[7] == 0) {
        TeamRecord* def = team(defenceside);
        bool passlast = pcalllastplay >= 0 && ((pcalllastplay & PLAYW_KIND) >> 13) == PLAYKIND_PASS;
        int t = def ? (passlast ? def->header.coachB : def->header.coachA) : 0;
        t = std::clamp(t, 0, 29);
        // The coach value tilts the weights from one end of the list to the other. With four
        // plays, s is 25: a value of 0 gives 100, 75, 50, 25 and a value of 29 gives 25, 50, 75,
        // 100.
        int s = 100 / count;
        for (int i = 0; i < count; i++) {
            int top = 100 - i * s;
            w[i] = std::clamp(top - t * (top - (i + 1) * s) / 29, 0, 255);
        }
    }
    // A recognised play moves half of each second-half weight to its partner in the first half,
    // and what exceeds the cap goes back. Weights 80 and 40 become 100 and 20, then 90 and 30, so
    // the sum stays 120. With an odd count the last play is left out.
    if (book == 1 && recognised()) {
        int half = count / 2;
        for (int i = 0; i < half; i++) {
            int give = w[i + half] / 2;
            w[i] += give;
            w[i + half] -= give;
            if (w[i] > WEIGHT_CAP) {
                w[i + half] += w[i] - WEIGHT_CAP;
                w[i] = WEIGHT_CAP;
            }
        }
    }
    tendencies(book, f, count, w);
    uint8_t bytes[ASSIGN_MAXWEIGHTS];
    for (int i = 0; i < count; i++)
        bytes[i] = uint8_t(std::clamp(w[i], 0, 255));
    ASSIGN_setweights(count, bytes);
    int32_t pick = ASSIGN_pickweighted();
    // Falls back to the first play, so a formation that has plays always yields one.
    if (pick < 0 || pick >= count)
        pick = 0;
    return le16(f + 4 + 4 * pick);
}

void PCALL_remember(uint16_t playword)
{
    int side = defenceside & 1;
    // Shifts the memory by one and drops the oldest call. Source and target overlap, so the copy
    // has to run from the back.
    std::copy_backward(ring[side], ring[side] + RING_SIZE - 1, ring[side] + RING_SIZE);
    // Only the slot bits are kept, because PCALL_recognitionlevel compares with an id masked the
    // same way.
    ring[side][0] = playword & PLAYW_SLOT;
    ringcount[side] = std::min(ringcount[side] + 1, RING_SIZE);
}

uint16_t PCALL_runoffense(int type)
{
    if (type < PCALLTYPE_CALL || type > PCALLTYPE_PENALTY)
        return PCALL_NOCALL;
    // penaltyresult() reads the control words that this sets, so it has to run first.
    if (type == PCALLTYPE_PENALTY)
        JOY_setuserteams();
    PCALL_offensevars(type);
    int verdict = interpretentry(uint32_t(type));
    uint16_t value = uint16_t(gamestate.scriptverdict);
    switch (type) {
    case PCALLTYPE_CALL: return callresult(verdict, 0);
    case PCALLTYPE_CHECK: return uint16_t(gamestate.situation[VAR_PLAYTYPE]);
    case PCALLTYPE_AUDIBLE: return audibleresult(verdict, 0);
    case PCALLTYPE_TIMEOUT:
        if (verdict != VERDICT_VALUE)
            return PCALL_NOCALL;
        // Values 252 to 254 change how the snap is taken and still report no call; only 255 asks
        // for a time-out.
        if (value == 252)
            snapat = 40;
        else if (value == 253)
            PlayFlags |= PLAYFLAG_SNAPATTWO;
        else if (value == 254)
            PlayFlags |= PLAYFLAG_QUICKSNAP;
        else if (value == 255)
            return PCALL_TIMEOUTCALL;
        return PCALL_NOCALL;
    default: return penaltyresult(verdict, true);
    }
}

uint16_t PCALL_rundefense(int type)
{
    if (type < PCALLTYPE_CALL || type > PCALLTYPE_PENALTY)
        return PCALL_NOCALL;
    if (type == PCALLTYPE_PENALTY)
        JOY_setuserteams();
    PCALL_defensevars(type);
    // The defence's entries start at 5, so an audible, type 2, runs entry 7. Penalties share entry
    // 4 with the offence, told apart by the variables filled before.
    int verdict = interpretentry(type == PCALLTYPE_PENALTY ? 4u : 5u + uint32_t(type));
    switch (type) {
    // Any value verdict means a time-out here; the value itself is not looked at.
    case PCALLTYPE_TIMEOUT: return verdict == VERDICT_VALUE ? PCALL_TIMEOUTCALL : PCALL_NOCALL;
    case PCALLTYPE_AUDIBLE: return audibleresult(verdict, 1);
    case PCALLTYPE_PENALTY: return penaltyresult(verdict, false);
    default: return callresult(verdict, 1);
    }
}

int PCALL_playtype()
{
    int slot = playcallwords.screenoffence;
    TeamRecord* off = team(offenceside);
    if (slot < 0 || !off || slot >= off->offslots)
        return 0;
    const uint8_t* s = PLAYBK_slot(0, uint32_t(slot));
    return s ? s[SLOT_FLAGS] & SLOTF_TYPE : 0;
}

void JOY_setuserteams()
{
    gamestate.offencecontrol = 0;
    gamestate.defencecontrol = 0;
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++) {
        uint8_t c = ctrlactive[i];
        if (c >= sizeof ctrlside)
            continue;
        // The first listed controller of a side wins, since a word once set is no longer 0. The
        // added 0x40 makes that true for controller 0 as well.
        if ((PlayFlags & PLAYFLAG_USEROFFENCE) && !gamestate.offencecontrol && ctrlside[c] == offenceside)
            gamestate.offencecontrol = int16_t(c | 0x40);
        if ((PlayFlags & PLAYFLAG_USERDEFENCE) && !gamestate.defencecontrol && ctrlside[c] == defenceside)
            gamestate.defencecontrol = int16_t(c | 0x40);
    }
}
