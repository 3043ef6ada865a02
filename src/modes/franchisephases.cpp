/*
 * Moves a franchise through its off-season, phases 8 to 19, and on into the next season. The phase
 * number is kept in the franchise record; entering a phase builds the working block it needs, and
 * leaving it settles what is still open and frees blocks no longer used. On entry to some phases,
 * human coaches may hand the decisions to the computer; the answers form a bit set which the
 * phase's work and the test for a finished phase both consult. Most steps do nothing without a
 * record. Work runs under a nested wait box, so routines that open it may call one another freely.
 */
#include "modes/franchisephases.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/playerindex.h"
#include "league/rosterdb.h"
#include "menus/franchisehub.h"
#include "modes/coaches.h"
#include "modes/contracts.h"
#include "modes/draft.h"
#include "modes/franchise.h"
#include "modes/freeagency.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/news.h"
#include "modes/resign.h"
#include "modes/retire.h"
#include "modes/rosterrules.h"
#include "modes/seasonrec.h"
#include "modes/seasonweek.h"
#include "modes/standings.h"
#include "modes/trades.h"
#include "ui/msgbox.h"

static uint32_t delegation;        // bit c: coach entry c handed the phase to the computer
// Tells an empty set, where nobody handed over, from no set at all; FRAN_getdelegation gives null
// only for the latter.
static bool delegating;            // the set exists
// Makes repeated holds count once, so that one PIDX_close balances them.
static bool indexheld;             // the off-season's use of the player-to-team index
static FranAskRoutine askroutine;
// Open calls not yet closed; only the change from 0 to 1 shows the box and only the change from 1
// to 0 removes it.
static int waitdepth;

static FranchiseRec* rec() { return FRAN_get(); }
static int phase() { return FRAN_phase(); }

// ---------------------------------------------------------------------------------------------
// Boxes and the wait box

void FRAN_setaskroutine(FranAskRoutine routine) { askroutine = routine; }

// Every box of these routines passes through here, so one replacement routine can answer them all.
int FRAN_ask(const MsgBoxDesc* desc) { return askroutine ? askroutine(desc) : MSGBOX_showmodal(desc); }

// A modal box of three lines with the given buttons; the answer from the ask routine.
static int askbox(const char* line1, const char* line2, const char* line3, const char* first, const char* second,
                  uint32_t flags)
{
    MsgBoxDesc desc;
    MSGBOX_init(&desc);
    desc.lines[0] = line1;
    desc.lines[1] = line2;
    desc.lines[2] = line3;
    desc.buttons[0] = first;
    desc.buttons[1] = second;
    desc.flags = flags;
    return FRAN_ask(&desc);
}

// YES is button 0. The default is button 1, and a box closed without a choice returns -1, so both
// count as no.
bool FRAN_yesno(const char* line1, const char* line2, const char* line3)
{
    return askbox(line1, line2, line3, "YES", "NO", MSGF_MODAL | MSGF_DEFAULT(1)) == 0;
}

void FRAN_message(const char* line1, const char* line2, const char* line3)
{
    askbox(line1, line2, line3, "OK", nullptr, MSGF_MODAL);
}

// The depth rises even when no hook is set, so each call needs its own FRAN_waitclose. The
// outermost opening also runs three steps of the frame hook before the work begins.
void FRAN_waitopen()
{
    if (waitdepth++ == 0 && GameTeamHooks.openwaitbox) {
        GameTeamHooks.openwaitbox();
        for (int i = 0; i < 3; i++)
            FRAN_waitstep();
    }
}

void FRAN_waitstep()
{
    if (GameTeamHooks.stepframe)
        GameTeamHooks.stepframe();
}

// The test for a positive depth comes before the decrement, so a surplus close cannot drive the
// count below zero and keep a later box from opening.
void FRAN_waitclose()
{
    if (waitdepth > 0 && --waitdepth == 0 && GameTeamHooks.closewaitbox)
        GameTeamHooks.closewaitbox();
}

// ---------------------------------------------------------------------------------------------
// Delegation

void FRAN_begindelegation()
{
    delegation = 0;
    delegating = true;
}

const uint32_t* FRAN_getdelegation() { return delegating ? &delegation : nullptr; }

// Ignored unless a set was begun. The range check also keeps the shift inside the 32-bit word: the
// highest coach, 30, uses bit 30.
void FRAN_setdelegatedbit(int c)
{
    if (delegating && c >= 0 && c < FRAN_COACHES)
        delegation |= 1u << c;
}

int FRAN_isdelegatedbit(int c) { return delegating && c >= 0 && c < FRAN_COACHES && (delegation >> c & 1); }

void FRAN_enddelegation()
{
    delegating = false;
    delegation = 0;
}

// False for a team without a human coach: this tells who handed a phase over, not which teams the
// computer runs.
bool FRAN_cpudelegated(int t)
{
    int c = FRAN_coachofteam(t);
    return c != FRAN_NOCOACH && FRAN_isdelegatedbit(c);
}

// Null marks a phase without a hand-over, which makes FRAN_askdelegation return at once. Phase 13
// has two questions: before the trade state exists it is about proposing, afterwards about
// accepting.
static const char* delegationquestion(int p)
{
    switch (p) {
    case FRANPHASE_RESIGNING: return "COACH ~A, WOULD YOU LIKE THE CPU TO RE-SIGN YOUR PLAYERS?";
    case FRANPHASE_PROPOSEDTRADES:
        return TRADE_getstate() ? "COACH ~A, WOULD YOU LIKE THE CPU TO ACCEPT TRADES FOR YOUR TEAM?"
                          : "COACH ~A, WOULD YOU LIKE THE CPU TO PROPOSE TRADES FOR YOUR TEAM?";
    case FRANPHASE_FREEAGENCY: return "COACH ~A, WOULD YOU LIKE THE CPU TO SIGN FREE-AGENTS FOR YOUR TEAM?";
    case FRANPHASE_DRAFT: return "COACH ~A, WOULD YOU LIKE THE CPU TO DRAFT FOR YOUR TEAM?";
    case FRANPHASE_DRAFTSIGNING: return "COACH ~A, WOULD YOU LIKE THE CPU TO SIGN YOUR DRAFT PICKS?";
    case FRANPHASE_DEPTHCHART: return "COACH ~A, WOULD YOU LIKE THE CPU TO FILL YOUR ROSTER?";
    default: return nullptr;
    }
}

// Only the first ~A is replaced. The name is cut at 12 characters, so a stored name without its
// closing zero cannot be read past its field.
static std::string withname(const char* text, const char* name)
{
    std::string s = text;
    size_t at = s.find("~A");
    if (at != std::string::npos)
        s.replace(at, 2, std::string(name, strnlen(name, COACH_NAMELENGTH)));
    return s;
}

// Asks each coach who runs a team, in entry order, and collects the answers in a fresh set. When
// it returns early, because there is no question, no coach or skill is 3, it begins no set and
// leaves an existing one untouched.
void FRAN_askdelegation()
{
    FranchiseRec* r = rec();
    const char* question = delegationquestion(phase());
    if (!r || !question || FRAN_numcoaches() == 0 || SeasonRecord.skill == 3)
        return;
    FRAN_begindelegation();
    MsgBoxDesc desc;
    MSGBOX_init(&desc);
    desc.buttons[0] = "YES";
    desc.buttons[1] = "NO";
    desc.buttons[2] = "YES TO REMAINING";
    desc.buttons[3] = "NO TO REMAINING";
    desc.flags = MSGF_MODAL | MSGF_NOBACK | MSGF_DEFAULT(1);
    bool asking = true, lastyes = false;
    int count = std::min<int>(r->coachcount, FRAN_COACHES);
    for (int c = 0; c < count; c++) {
        if (r->coaches[c].team == FRAN_NOCOACH)
            continue;
        // After a "remaining" answer the later coaches are not asked but share it. With coaches 0,
        // 2 and 3 running teams, NO from 0 and YES TO REMAINING from 2 set bits 2 and 3, so the
        // set is 12.
        if (!asking) {
            if (lastyes)
                FRAN_setdelegatedbit(c);
            continue;
        }
        // The string must outlive the call to FRAN_ask, since the box description holds only a
        // pointer to its characters.
        std::string text = withname(question, r->coaches[c].name);
        desc.lines[0] = text.c_str();
        switch (FRAN_ask(&desc)) {
        case 0: FRAN_setdelegatedbit(c); lastyes = true; break;
        case 1: lastyes = false; break;
        case 2: FRAN_setdelegatedbit(c); lastyes = true; asking = false; break;
        case 3: lastyes = false; asking = false; break;
        // A box closed without a button repeats the previous coach's answer; for the first coach
        // that is no.
        default:
            if (lastyes)
                FRAN_setdelegatedbit(c);
            break;
        }
    }
    // If the current coach handed the phase over, the first coach who kept it becomes current.
    // When all of them handed it over, the current coach stays.
    int cur = r->curcoach;
    if (cur != FRAN_NOCOACH && FRAN_isdelegatedbit(cur))
        for (int c = 0; c < count; c++)
            if (r->coaches[c].team != FRAN_NOCOACH && !FRAN_isdelegatedbit(c)) {
                FRAN_setcurcoach(c);
                break;
            }
}

// A player joining team t during a phase (by trade): the phase's working block counts him.
void FRAN_playerjoined(int t, const PlayerEntry* player, int slot, uint16_t id)
{
    if (!player)
        return;
    // Only re-signing and the draft keep figures that a newcomer changes; in other phases nothing
    // needs doing.
    switch (phase()) {
    case FRANPHASE_RESIGNING: CONTRACT_resetplayer(t, *player, slot); break;
    case FRANPHASE_DRAFT: DRAFT_tradein(t, *player, id); break;
    default: break;
    }
}

// A player leaving team t during a phase, before he moves.
void CONTRACT_dispatch(int t, const PlayerEntry* player, int slot, uint16_t id)
{
    if (!player)
        return;
    // Must run while he still occupies the slot, because the re-signing and trade blocks are told
    // of him by slot number.
    switch (phase()) {
    case FRANPHASE_RESIGNING: CONTRACT_removeslot(t, *player, slot); break;
    case FRANPHASE_PROPOSEDTRADES: TRADE_playerleft(t, slot, *player, id); break;
    case FRANPHASE_DRAFT: DRAFT_tradeout(t, *player, id); break;
    default: break;
    }
}

// Whether team t waits for a human coach who kept the phase's decisions.
static bool humanwaits(int t) { return FRAN_coachofteam(t) != FRAN_NOCOACH && !FRAN_cpudelegated(t); }

// ---------------------------------------------------------------------------------------------
// Phases

int FRAN_nextphase(int p) { return p >= FRANPHASE_PROGRESSION && p < FRANPHASE_DEPTHCHART ? p + 1 : FRANPHASE_NONE; }

// Phases in which the computer's teams get their depth charts set anew on entry, before the
// phase's own work.
static bool automaticdepth(int p)
{
    return p == 8 || p == 10 || p == 12 || p == 13 || p == 14 || p == 16 || p == 19;
}

// The phase must already be stored in the record, because FRAN_askdelegation picks its question
// from there and not from p.
void FRAN_phaseenter(int p)
{
    if (!rec())
        return;
    FRAN_waitopen();
    if (automaticdepth(p))
        for (int t = 0; t < FRAN_TEAMS; t++)
            if (FRAN_cpurun(t))
                ROSTER_autodepth(t);
    switch (p) {
    case FRANPHASE_RETIREMENT:
        RETIRE_build();
        RETIRE_applyall();
        RETIRE_freeagents();
        break;
    case FRANPHASE_RESIGNING:
        SINJ_clear();
        // The coaches answer first, so the set is in place when the signing records are built.
        FRAN_askdelegation();
        CONTRACT_begin(1);
        break;
    case FRANPHASE_PROPOSEDTRADES:
        // Two rounds of questions: the first set covers proposing and serves TRADE_begin, then it
        // is dropped. With the trade state now built, the second round asks about accepting, and
        // that set lasts until the phase is left.
        FRAN_askdelegation();
        TRADE_begin();
        FRAN_enddelegation();
        FRAN_askdelegation();
        break;
    // The flags begun here stay through free agency and end when phase 15 is left.
    case FRANPHASE_CREATION: FA_beginflags(); break;
    case FRANPHASE_FREEAGENCY:
        FRAN_askdelegation();
        FA_makecaproom();
        FA_begin();
        break;
    case FRANPHASE_DRAFT:
        FRAN_askdelegation();
        DRAFT_begin();
        break;
    case FRANPHASE_DRAFTSIGNING: FRAN_askdelegation(); break;
    case FRANPHASE_DEPTHCHART: {
        FRAN_askdelegation();
        // Bit t stands for team t; 31 teams fit the word. The set is dropped right after the
        // filling, since leaving phase 19 has no step that would end it.
        uint32_t teams = 0;
        for (int t = 0; t < FRAN_TEAMS; t++)
            if (FRAN_cpurun(t))
                teams |= 1u << t;
        ROSTER_fillteams(teams);
        FRAN_enddelegation();
        break;
    }
    default: break;
    }
    FRAN_waitclose();
}

// Within each case the open decisions are settled before the block holding them is freed. The
// draft block outlives phase 17, since signing the picks in phase 18 still needs it.
void FRAN_phaseexit(int p)
{
    if (!rec())
        return;
    FRAN_waitopen();
    switch (p) {
    case FRANPHASE_RETIREMENT:
        RETIRE_free();
        SINJ_clear();
        break;
    case FRANPHASE_RESIGNING:
        // The mask is 0x7FFFFFFF, one bit for each of the 31 teams.
        CONTRACT_processteam((1u << FRAN_TEAMS) - 1);
        CONTRACT_end();
        FRAN_enddelegation();
        break;
    case FRANPHASE_PROPOSEDTRADES:
        TRADE_resolve();
        TRADE_end();
        FRAN_enddelegation();
        break;
    case FRANPHASE_FREEAGENCY:
        FA_end();
        FRAN_enddelegation();
        FA_endflags();
        break;
    case FRANPHASE_DRAFT: FRAN_enddelegation(); break;
    case FRANPHASE_DRAFTSIGNING:
        DRAFT_finish();
        DRAFT_end();
        FRAN_enddelegation();
        break;
    default: break;
    }
    // The phase may have changed rosters, so the order of the teams is brought up to date where
    // the needs tables exist.
    if (FRAN_getneeds())
        NEEDS_sortteams();
    FRAN_waitclose();
}

// Leaves the current phase and enters the next at once. The new phase is stored between exit and
// entry because the entry work reads it. From phase 19 there is no next phase: the exit runs and
// the record stays at 19 until FRAN_newseason.
void FRAN_advancephase()
{
    int p = phase();
    if (p < FRANPHASE_PROGRESSION || p > FRANPHASE_DEPTHCHART)
        return;
    FRAN_phasecleanup(p);
    FRAN_phaseexit(p);
    int next = FRAN_nextphase(p);
    if (next == FRANPHASE_NONE)
        return;
    FRAN_setphase(next);
    FRANHUB_setcaption(next);
    FRAN_phaseenter(next);
    FRAN_openphasescreen(next);
}

// For phases with a working block, tells whether it exists; team 0's signing record stands for the
// whole set. Phase 14 gives 0 every time, so FRAN_enteroffseason repeats its entry whenever it is
// called.
int FRAN_canadvance()
{
    switch (phase()) {
    case FRANPHASE_RETIREMENT: return RETIRE_getlists() != nullptr;
    case FRANPHASE_RESIGNING: return FRAN_getsigning(0) != nullptr;
    case FRANPHASE_PROPOSEDTRADES: return TRADE_getstate() != nullptr;
    case FRANPHASE_CREATION: return 0;
    case FRANPHASE_FREEAGENCY: return FA_getstate() != nullptr;
    case FRANPHASE_DRAFT:
    case FRANPHASE_DRAFTSIGNING: return DRAFT_getstate() != nullptr;
    default: return 1;
    }
}

int FRAN_phasedone()
{
    switch (phase()) {
    case FRANPHASE_RESIGNING:
        // Only teams whose human coach kept the phase can hold it open. With expired 1101 and
        // signedbits 0101 in binary, 1000 remains: one player is undecided and the phase is not
        // done.
        for (int t = 0; t < FRAN_TEAMS; t++) {
            const SigningRecord* s = FRAN_getsigning(t);
            if (s && humanwaits(t) && (s->expired & ~s->signedbits))
                return 0;
        }
        return 1;
    case FRANPHASE_PROPOSEDTRADES:
        if (const TradeState* s = TRADE_getstate())
            for (const TradeEntry& e : s->entries) {
                // Entries are filled from the front, so the first free one ends the search.
                if (TRADE_status(e) == TRADESTATUS_FREE)
                    break;
                if (TRADE_status(e) == TRADESTATUS_PROPOSED &&
                    (humanwaits(TRADE_side(e, 0).team) || humanwaits(TRADE_side(e, 1).team)))
                    return 0;
            }
        return 1;
    case FRANPHASE_FREEAGENCY: {
        const FreeAgencyState* s = FA_getstate();
        return s && s->ticksleft == 0;
    }
    case FRANPHASE_DRAFT: {
        const DraftState* s = DRAFT_getstate();
        // The draft is over once the current pick has moved past the last index, DRAFT_PICKS - 1.
        return s && s->current > DRAFT_PICKS - 1;
    }
    case FRANPHASE_DRAFTSIGNING:
        if (const DraftState* s = DRAFT_getstate())
            for (int g = 0; g < DRAFT_CLASSSIZE; g++)
                if (s->team[g] < FRAN_TEAMS && humanwaits(s->team[g]) && !DRAFT_isagreed(*s, g))
                    return 0;
        return 1;
    default: return 1;
    }
}

// Unlike FRAN_advancephase, this only stores the next phase and does not enter it;
// FRAN_enteroffseason does the entry where the working block is missing. The draft is kept out of
// the test, so its screen is reopened even after the last pick.
void FRAN_advanceifdone()
{
    int p = phase();
    if (p != FRANPHASE_DRAFT && FRAN_phasedone()) {
        switch (p) {
        case FRANPHASE_CREATION: FA_endflags(); return;
        case FRANPHASE_RETIREMENT:
        case FRANPHASE_RESIGNING:
        case FRANPHASE_PROPOSEDTRADES:
        case FRANPHASE_FREEAGENCY:
        case FRANPHASE_DRAFTSIGNING: {
            FRAN_phasecleanup(p);
            FRAN_phaseexit(p);
            int next = FRAN_nextphase(p);
            FRAN_setphase(next);
            FRANHUB_setcaption(next);
            return;
        }
        default: return;
        }
    }
    FRAN_openphasescreen(p);
    FRAN_refreshphasescreen(p);
}

int FRAN_confirmadvance()
{
    switch (phase()) {
    case FRANPHASE_RESIGNING:
        return FRAN_yesno("THERE ARE STILL UNSIGNED PLAYERS.", "RELEASE ALL REMAINING UNSIGNED",
                          "PLAYERS?  (EXCLUDES HOLD-OUTS)");
    case FRANPHASE_PROPOSEDTRADES: return FRAN_yesno("THERE ARE STILL OPEN TRADES.", "REJECT REMAINING OPEN TRADES?", nullptr);
    case FRANPHASE_FREEAGENCY:
        return FRAN_yesno("ARE YOU SURE YOU WANT TO ADVANCE", "TO THE END OF THE PRE-SEASON", "FREE AGENT SIGNING PERIOD?");
    case FRANPHASE_DRAFT: return FRAN_yesno("ARE YOU SURE YOU WANT TO ADVANCE", "TO THE END OF THE PGX DRAFT?", nullptr);
    case FRANPHASE_DRAFTSIGNING:
        return FRAN_yesno("THERE ARE STILL UNSIGNED DRAFT", "PICKS.  RELEASE ALL REMAINING", "UNSIGNED PLAYERS?");
    default: return 1;
    }
}

// Entry work is not saved as such, so it is done again when the phase's block is absent, for
// instance after a load. An existing block is left alone, which keeps decisions already made.
void FRAN_enteroffseason()
{
    int p = phase();
    if (p >= FRANPHASE_PROGRESSION && p <= FRANPHASE_DEPTHCHART && !FRAN_canadvance())
        FRAN_phaseenter(p);
}

// ---------------------------------------------------------------------------------------------
// From season to season

static void holdindex()
{
    if (!indexheld)
        PIDX_open();
    indexheld = true;
}

static void releaseindex()
{
    if (indexheld)
        PIDX_close();
    indexheld = false;
}

// Copies the development codes of the contract and free-agent words into the working block.
static void backupcodes()
{
    FranchiseRec* r = rec();
    // All roster slots are copied, used or not; team number 255 addresses the free agents. The
    // mask 0x3F takes the code from bits 0-5 and leaves out the salary above it.
    for (int t = 0; t < FRAN_TEAMS; t++)
        for (int s = 0; s < ROSTER_SLOTS; s++)
            FROST_setdevbyte(t, s, uint8_t(CONTRACT_code(r->contracts[t][s])));
    for (int n = 0; n < FREEAGENT_COUNT; n++)
        FROST_setdevbyte(255, n, uint8_t(r->fawords[n] & 0x3F));
}

// The reverse: the working block's codes back into the words.
static void restorecodes()
{
    // Unlike the backup, this writes only occupied slots, stopping at the first empty id, so words
    // of unused slots are not touched.
    for (int t = 0; t < FRAN_TEAMS; t++) {
        const uint16_t* ids = FROST_ids(t);
        for (int s = 0; ids && s < ROSTER_SLOTS && ids[s] != PLAYERID_NONE; s++)
            FRAN_setcontractcode(t, s, FROST_devbyte(t, s) & 0x3F);
    }
    for (int n = 0; n < FREEAGENT_COUNT && ROST_freeagentid(n) != PLAYERID_NONE; n++)
        FRAN_setfacode(n, FROST_devbyte(255, n) & 0x3F);
}

// Closes the played season and starts phase 8. The codes are backed up before the two revising
// calls, because FRAN_endoffseason needs the old ones if the off-season is abandoned. The needs
// are built before the phase is entered.
void FRAN_endseason()
{
    FranchiseRec* r = rec();
    if (!r)
        return;
    FRAN_waitopen();
    holdindex();
    NEWS_clearall();
    FRAN_setseason(r->season + 1);
    if (!FRAN_getplayerbytes())
        FRAN_openplayerbytes();
    backupcodes();
    CONTRACT_revise(0);
    FA_revisecodes();
    DRAFT_setorder();
    NEEDS_build();
    FRAN_setphase(FRANPHASE_PROGRESSION);
    FRAN_phaseenter(FRANPHASE_PROGRESSION);
    FRANHUB_setcaption(FRANPHASE_PROGRESSION);
    FRAN_waitclose();
}

void FRAN_suspend()
{
    FRAN_waitopen();
    // Entries 2 and 3 of the needs ranking go into the team words, which are part of the saved
    // record, before NEEDS_free discards the tables. The fields have five bits, 0..31; an entry of
    // 255 is passed as 0x80.
    if (const NeedsTables* n = FRAN_getneeds())
        for (int i = 0; i < FRAN_TEAMS; i++) {
            int a = n->ranking[2][i], b = n->ranking[3][i];
            FRAN_setteamfields(i, a == 255 ? 0x80 : a, b == 255 ? 0x80 : b);
        }
    NEEDS_free();
    NEWS_clearall();
    FRAN_enddelegation();
    FRAN_setphase(FRANPHASE_HUB);
    FRAN_waitclose();
}

// Works only from phase 19. FRAN_suspend puts the record back in the hub phase, so
// FRAN_endoffseason will no longer restore the old codes and the off-season's changes stand.
void FRAN_newseason()
{
    if (phase() != FRANPHASE_DEPTHCHART)
        return;
    FRAN_phaseexit(FRANPHASE_DEPTHCHART);
    FRAN_suspend();
    FRAN_waitopen();
    FRAN_startphases(1);
    FRAN_waitclose();
}

void FRAN_startphases(int flag)
{
    FranchiseRec* r = rec();
    if (!r)
        return;
    FRAN_waitopen();
    for (int c = 0; c < FRAN_COACHES; c++)
        FRAN_setcoachseason(c, 0, 0, 0);
    // The pick table: each round in reverse order of the teams' overall ratings.
    PlayerList* ranking = SEAS_ratinglist(12);
    int order[FRAN_TEAMS], n = 0;
    if (ranking)
        for (int i = 0; i < ranking->count && n < FRAN_TEAMS; i++)
            if (ranking->values[i] < uint32_t(FRAN_TEAMS))
                order[n++] = int(ranking->values[i]);
    PLIST_free(ranking);
    // Teams missing from the rating list, or all of them without a list, follow in number order,
    // so the pick table has no gaps.
    for (int t = 0; t < FRAN_TEAMS && n < FRAN_TEAMS; t++)
        if (std::find(order, order + n, t) == order + n)
            order[n++] = t;
    // Each pick gets the same original and owning team, which wipes earlier pick trades. In round
    // index 1, the list's first team gets pick 31 + 30 = 61, the last of the round, and its last
    // team gets pick 31, the first.
    for (int round = 0; round < 4; round++)
        for (int rank = 0; rank < FRAN_TEAMS; rank++)
            FRAN_setdraftpick(round * FRAN_TEAMS + (FRAN_TEAMS - 1 - rank), order[rank], order[rank]);
    for (int c = 0; c < std::min<int>(r->coachcount, FRAN_COACHES); c++)
        if (r->coaches[c].team != FRAN_NOCOACH)
            FRAN_setownercomment(c, 2, 0x80);
    // Only flag 1 makes a new schedule and marks the coached teams as user teams; the work above
    // is done for any value.
    if (flag == 1) {
        SEAS_generateschedule(0, r->season);
        for (int c = 0; c < std::min<int>(r->coachcount, FRAN_COACHES); c++)
            if (r->coaches[c].team != FRAN_NOCOACH)
                SEAS_setuserteam(r->coaches[c].team, 1);
    }
    holdindex();
    FRAN_waitclose();
}

// Clears up from any phase, so it frees the blocks of all phases and not just the current one. The
// codes are put back first, and only when the record is still in phases 8 to 19 and the backup
// exists.
void FRAN_endoffseason()
{
    FranchiseRec* r = rec();
    if (!r)
        return;
    // Left in the middle of an off-season: the players go back to the codes of the season that ended.
    if (r->phase >= FRANPHASE_PROGRESSION && r->phase <= FRANPHASE_DEPTHCHART && FRAN_getplayerbytes())
        restorecodes();
    NEEDS_free();
    releaseindex();
    FRAN_enddelegation();
    FA_end();
    FA_endflags();
    RETIRE_free();
    CONTRACT_end();
    TRADE_end();
    DRAFT_end();
}

// Resumes a franchise. The needs tables live only in memory, so they are rebuilt when the record
// stands in the off-season; the phase's own block is left to FRAN_enteroffseason.
void FRAN_reenter(int flag)
{
    FranchiseRec* r = rec();
    if (!r)
        return;
    SEAS_begin(flag != 0);
    holdindex();
    if (r->phase >= FRANPHASE_PROGRESSION && r->phase <= FRANPHASE_DEPTHCHART)
        NEEDS_build();
}
