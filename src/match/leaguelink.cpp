/*
 * Joins the match to the saved-game, profile, replay-file and league code by filling their tables
 * of functions. The helpers at the top turn match records into the plain structures those tables
 * use, and back. The entries read the match's globals when they are called, not when the tables
 * are filled, so they follow the current state of play. MATCH_fillleaguelink also fills the
 * saved-game table, but the profile table needs its own call to MATCH_fillprofiles.
 */
#include "match/leaguelink.h"

#include <cstring>

#include "assign/compiler.h"
#include "assign/offence.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "engine/mainloop.h"
#include "frontend/frontend.h"
#include "engine/objects.h"
#include "league/matchlink.h"
#include "league/players.h"
#include "league/profiles.h"
#include "league/savedgame.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/events.h"
#include "match/fieldmarks.h"
#include "match/frametimers.h"
#include "match/gameloop.h"
#include "match/gamestart.h"
#include "match/intro.h"
#include "match/matchinput.h"
#include "match/nextseries.h"
#include "match/physics.h"
#include "match/presnap.h"
#include "match/result.h"
#include "match/signals.h"
#include "match/state.h"
#include "modes/codes.h"
#include "modes/franchise.h"
#include "net/net.h"
#include "presentation/penaltypanel.h"
#include "presentation/matchsounds.h"
#include "presentation/replayfile.h"
#include "presentation/replay.h"
#include "presentation/reportboxes.h"
#include "presentation/reports.h"
#include "scene/commentary.h"
#include "ui/sequences.h"

namespace {

// Copies event n into out; false, with out untouched, when there is no such event.
bool readevent(uint16_t n, StatEvent& out)
{
    const PlayEvent* e = n < GAME_eventcount() ? GAME_getevent(n) : nullptr;
    if (!e)
        return false;
    // A player outside the two sides of eleven counts as unnamed. Such an event gets side -1 and
    // slot 0, so the side must be tested first: slot 0 is also a real slot.
    bool named = e->player && e->player->side < 2 && e->player->slot < 11;
    out = {e->op, e->aux, e->x, e->y, e->value, int8_t(named ? e->player->side : -1), int8_t(named ? e->player->slot : 0)};
    return true;
}

bool view(const PlayerRec* p, PlayerView& out)
{
    // Records of any side above 1 are refused, since TEAM_data is asked for the side below.
    if (!p || p->side > 1)
        return false;
    // Clearing first matters for openspace: it is summed up below, and stays 0 for a player
    // without a body.
    out = {};
    out.side = int8_t(p->side);
    out.slot = int8_t(p->slot);
    out.active = p->body != nullptr;
    out.heading = p->facing;
    out.action = int16_t(p->action);
    out.toughness = p->ratings.toughness;
    out.position = p->ratings.position;
    out.knockback = uint16_t(p->knockback);
    if (p->body) {
        // The grounding rule reads how crowded he is: the open-space map summed.
        OpenSpaceMap map;
        ASSIGNO_openspace(const_cast<PlayerRec*>(p), &map);
        for (int16_t score : map.score)
            out.openspace += score;
    }
    // The place comes from prevx and prevy of the record, not from the body, so it is filled for
    // an inactive player too.
    out.x = p->prevx;
    out.y = p->prevy;
    const TeamRecord* team = TEAM_data(p->side);
    // Two steps lead to the id: the slot gives a roster row, the row gives the id. An empty or
    // out-of-range row ends in PLAYERID_NONE.
    if (team && p->slot < 11 && team->onfield[p->slot] >= 0 && team->onfield[p->slot] < ROSTER_SLOTS)
        out.id = team->ids[team->onfield[p->slot]];
    else
        out.id = PLAYERID_NONE;
    return true;
}

// The on-field player of a statistics player byte (roster row, bit 7 side 1); null for 255.
PlayerRec* playerofbyte(int byte)
{
    // 255 has to be caught before the split, or it would read as side 1, row 127.
    if (byte < 0 || byte == 255)
        return nullptr;
    int side = byte & 0x80 ? 1 : 0;
    const TeamRecord* team = TEAM_data(side);
    // Byte 0x85 is side 1, row 5: the loop looks for the slot whose onfield entry is 5. A roster
    // player who is not on the field gives null.
    for (int slot = 0; team && slot < 11; slot++)
        if (team->onfield[slot] == (byte & 0x7F))
            return gamestate.players[side][slot];
    return nullptr;
}

// Copies the state of the match into the saved-game record. setmatch must take back the same
// fields, except the controllers, which return through setcontrollers.
void getmatch(SavedGame& r)
{
    r.arcade = arcademode;
    r.period = gamestate.gamephase;
    r.secondsleft = gamestate.secondsleft;
    r.clockticks = gamestate.clockticks;
    r.periodlength = gamestate.periodlength;
    r.down = gamestate.down;
    r.linetogain = gamestate.linetogain;
    r.directiondraw = directiondraw;
    r.possessiondraw = possessiondraw;
    static_assert(sizeof r.ballspot == BALLSPOT_BYTES);
    // Copies raw bytes from spotx on, so the ball fields within BALLSPOT_BYTES are part of the
    // record's layout: their order and sizes must stay as they are.
    std::memcpy(r.ballspot, &ball.spotx, BALLSPOT_BYTES);
    r.playflags = PlayFlags;
    // controllers 0..7 (those with a stored side), the end mark within the record's nine bytes
    int n = 0;
    // Stopping one short of the record's size keeps room for an end mark. An active list of 0, 9,
    // 2 is stored as 0, 2 and seven end marks, because 9 has no stored side.
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END && n < SAVEDGAME_CONTROLLERS - 1; i++)
        if (ctrlactive[i] < SAVEDGAME_SIDES)
            r.controllers[n++] = ctrlactive[i];
    std::memset(r.controllers + n, CTRLLIST_END, SAVEDGAME_CONTROLLERS - n);
    std::memcpy(r.sides, ctrlside, SAVEDGAME_SIDES);
}

void setmatch(const SavedGame& r)
{
    arcademode = r.arcade;
    gamestate.gamephase = r.period;
    gamestate.secondsleft = r.secondsleft;
    gamestate.clockticks = r.clockticks;
    gamestate.periodlength = r.periodlength;
    // The reverse of the copy in getmatch, with the same dependence on the order of the ball's
    // fields.
    std::memcpy(&ball.spotx, r.ballspot, BALLSPOT_BYTES);
    gamestate.down = r.down;
    gamestate.linetogain = r.linetogain;
    directiondraw = r.directiondraw;
    possessiondraw = r.possessiondraw;
    PlayFlags = r.playflags;
}

// Puts back the two controller tables. sides must hold SAVEDGAME_SIDES bytes, and a list shorter
// than ctrlactive must carry its end mark.
void setcontrollers(const uint8_t* list, const uint8_t* sides)
{
    int n = 0;
    // Stops one short of the array, so the end mark written after the loop always has a place.
    for (; n < int(sizeof ctrlactive) - 1 && list[n] != CTRLLIST_END; n++)
        ctrlactive[n] = list[n];
    ctrlactive[n] = CTRLLIST_END;
    std::memcpy(ctrlside, sides, SAVEDGAME_SIDES);
}

// Compiled custom plays and their summaries by game team, side (0 offence) and slot.
bool customslot(int team, int side, int k)
{
    // Checked here once for both lookups below, which return null for a team, side or slot out of
    // range.
    return (team == 0 || team == 1) && (side == 0 || side == 1) && k >= 0 && k < PROF_CUSTOMPLAYS;
}
uint8_t* compiledcustomplay(int team, int side, int k)
{
    // Side 1's plays lie behind side 0's in one row of slots: slot k of side 1 is at
    // PROF_CUSTOMPLAYS + k. The pointer leads into gamestate itself, so writing through it changes
    // the match.
    return customslot(team, side, k) ? gamestate.customplays[team][PROF_CUSTOMPLAYS * side + k] : nullptr;
}
uint8_t* customplaysummary(int team, int side, int k)
{
    return customslot(team, side, k) ? gamestate.customsummaries[team][PROF_CUSTOMPLAYS * side + k] : nullptr;
}
// The index side * PROF_CUSTOMPLAYS + k fits only if two sides of plays make up the slot count.
// The sizes must agree because the pointers are handed out without a length.
static_assert(2 * PROF_CUSTOMPLAYS == CUSTOMPLAY_SLOTS && PROF_CUSTOMPLAYSIZE == CUSTOMPLAY_RECORDSIZE);
static_assert(CUSTOMPLAY_SIZE == PLAY_MAXSIZE && CUSTOMPLAY_SUMMARYSIZE == PLAYSUMMARY_SIZE);

// Both conversions fill the target by position, so the members of the two structures must keep
// this order.
void tooutcome(const PlayOutcome& in, PenaltyOutcome& out) { out = {in.result, in.spotx, in.spoty, in.flags, in.nextdown}; }
void fromoutcome(const PenaltyOutcome& in, PlayOutcome& out) { out = {in.result, in.spotx, in.spoty, in.flags, in.nextdown}; }

// A saved replay viewed from the front end: the match resumed from the restored saved game, its
// start of play cancelled and its music and crowd silent; false when the start did not finish.
bool startreplaymatch()
{
    SVGM_resume();
    // GAME_framecallback as the current mode is the sign that the start went through.
    if (currentmode != GAME_framecallback)
        return false;
    // Without this the booked start of play would still run, on top of the scene the replay shows.
    GAME_killtimer(GAME_beginplay);
    // A buffer that exists already is kept.
    if (!REPLAY_buffer())
        REPLAY_init();
    stopallmusic();
    SND_gameend();
    // The carrier's ring runs its animation from the first frame.
    if (ObjRecord* ring = fieldmarks.markers[MARK_CARRIERRING]) {
        // The stored picture is set together with the animation, so the record and the object
        // agree.
        fieldmarks.markerpictures[MARK_CARRIERRING] = MARKPIC_CARRIER;
        ANIM_select(ring, MARKPIC_CARRIER);
    }
    return true;
}

}  // namespace

// Only assigns pointers, so it can be called again, as MATCH_fillleaguelink does.
void MATCH_fillsavedgame()
{
    savedgameservices.getmatch = getmatch;
    savedgameservices.setmatch = setmatch;
    savedgameservices.setcontrollers = setcontrollers;
    savedgameservices.startmatch = GAME_start;
}

void MATCH_fillprofiles()
{
    profileservices.controllerside = [](int controller) {
        // -1 stands for a controller outside the table, so callers can pass a number they have not
        // checked.
        return controller >= 0 && controller < int(sizeof ctrlside) ? int(ctrlside[controller]) : -1;
    };
    profileservices.practicekind = [] { return uint16_t(practicekind); };
    profileservices.compiledplay = compiledcustomplay;
    profileservices.playsummary = customplaysummary;
    profileservices.compileplay = PANEL_compileplay;
    profileservices.summarise = PANEL_summarise;
    profileservices.mergeroute = PANEL_mergeroute;
    profileservices.defaultscript = PANEL_defaultscript;
}

void MATCH_fillleaguelink()
{
    MATCH_fillsavedgame();
    replayfileservices.rebuildscene = REPLAY_rebuildscene;
    replayfileservices.startmatch = startreplaymatch;
    replayfileservices.endmatch = GAME_end;
    // Wipes the whole table, so it must come before the entries below. An entry set elsewhere
    // earlier is lost.
    MatchLink = {};
    MatchLink.eventcount = GAME_eventcount;
    MatchLink.event = readevent;
    MatchLink.down = [] { return gamestate.down; };
    MatchLink.playflags = [] { return PlayFlags; };
    MatchLink.reviewkind = [] { return gamestate.reviewkind; };
    MatchLink.setreviewkind = [](uint8_t kind) { gamestate.reviewkind = kind; };
    MatchLink.ballstate = [] { return int32_t(ball.state); };
    MatchLink.lineofscrimmage = [] { return GAME_sixteenths(ball.spoty); };
    MatchLink.gamemode = [] { return EntryModeWord; };
    MatchLink.entrymode = [] { return EntryModeWord; };
    MatchLink.networksession = [] { return NET_isstate(1) != 0; };
    MatchLink.practiceflag = [] { return (practicerequest & PRACTICEREQ_KEEPCALLS) != 0; };
    // Tries the carrier's body, then the ball's, then the ball spot, so there is an answer even
    // when neither body exists.
    MatchLink.carriery = []() -> int32_t {
        const PlayerRec* c = gamestate.ballcarrier;
        const ObjRecord* b = c && c->body ? c->body : BALL_body();
        return GAME_sixteenths(b ? b->pos[1] : ball.spoty);
    };
    // Returns ball.spoty as it stands, while lineofscrimmage passes the same value through
    // GAME_sixteenths. The two results are in different units and must not be mixed.
    MatchLink.lineofscrimmage16 = [] { return ball.spoty; };
    MatchLink.kickspot = [] { return GAME_sixteenths(ball.goalplaney); };
    MatchLink.linetogain16 = [] { return gamestate.linetogain; };
    // Reduced to a plain flag: a negative value gives -1, zero and positive values give 0.
    MatchLink.touchback = [] { return int8_t(ball.touchback < 0 ? -1 : 0); };
    MatchLink.formationrow = [](int side) {
        const TeamRecord* team = TEAM_data(side);
        return team ? int(team->playslot) : 0;
    };
    MatchLink.yards = PHYS_diff16;
    // In spite of its name, this entry sets afterplayyards.
    MatchLink.setframetimerword = [](int32_t value) { afterplayyards = value; };
    MatchLink.clockseconds = [] { return int32_t(gamestate.secondsleft); };
    MatchLink.period = [] { return gamestate.gamephase; };
    MatchLink.periodlength = [] { return gamestate.periodlength; };
    MatchLink.codeactive = CODE_isactive;
    // A computer-run franchise team that loses players to the season injury list refills its roster.
    MatchLink.coachofteam = [](uint16_t teamid) { return uint8_t(FRAN_coachofteam(teamid)); };
    MatchLink.setteambit2 = [](uint16_t teamid) { FRAN_setteambit2(teamid); };
    MatchLink.arcaderules = [] { return arcademode != 0; };
    // Null for a side or slot out of range, and also wherever the slot itself holds no player, so
    // callers must test the result.
    MatchLink.sideplayer = [](int side, int slot) {
        return side >= 0 && side < 2 && slot >= 0 && slot < 11 ? gamestate.players[side][slot] : nullptr;
    };
    MatchLink.view = view;
    // -1 outside ball state 3 keeps "not counting" apart from a count that has reached 0.
    MatchLink.flightticks = [] { return ball.state == 3 ? int32_t(ball.flightticks) : -1; };
    MatchLink.targetx = [] { return ball.targetx; };
    MatchLink.targety = [] { return ball.targety; };
    MatchLink.clockrunning = [] { return (PlayFlags & PLAYFLAG_GAMECLOCK) != 0; };
    MatchLink.deadballpending = [] { return gamestate.deadballdelay != 0; };
    MatchLink.playlive = [] { return (PlayFlags & PLAYFLAG_BALLLIVE) != 0; };
    MatchLink.carrier = [] { return gamestate.ballcarrier != nullptr; };
    MatchLink.pcallscreen = [] { return pcallscreen != 0; };
    // A missing team reads as having no time-outs left.
    MatchLink.timeouts = [](int side) {
        const TeamRecord* team = TEAM_data(side);
        return team ? team->timeouts : int16_t(0);
    };
    // Setting comes before clearing, so a bit in both masks ends up clear: flags 1 with set 6 and
    // clear 2 give 7, then 5.
    MatchLink.setplayflags = [](uint32_t set, uint32_t clear) { PlayFlags = (PlayFlags | set) & ~clear; };
    MatchLink.getoutcome = [](PenaltyOutcome& out) { tooutcome(gamestate.outcome, out); };
    MatchLink.setoutcome = [](const PenaltyOutcome& in) { fromoutcome(in, gamestate.outcome); };
    // Writes the accepted outcome, a record apart from the current one that setoutcome writes.
    MatchLink.setaccepted = [](const PenaltyOutcome& in) { fromoutcome(in, gamestate.accepted); };
    MatchLink.applyresult = REF_applyresultwrap;
    // An empty text is turned into null, so callers may pass either for no message.
    MatchLink.setbigmsg = [](const char* text) { DISP_setbigmsg(text && *text ? text : nullptr); };
    MatchLink.resultmessage = [](int kind, int32_t value, int first, int second) {
        // Each byte goes through playerofbyte, so 255 or a player who has left the field arrives
        // as null.
        DISP_setresultmsg(kind, value, playerofbyte(first), playerofbyte(second));
    };
    MatchLink.clearresultmessage = [] { DISP_setresultmsg(0, 0, nullptr, nullptr); };
    MatchLink.endplaylong = [](int delay, int extra) { REF_endplaylong(int16_t(delay), int16_t(extra)); };
    MatchLink.setplayclock = [](int seconds, int mode) { REF_setplayclock(int16_t(seconds), uint8_t(mode)); };
    MatchLink.clockstart = REF_logevent28;
    MatchLink.restartclock = [](int mode) { REF_whistle(uint8_t(mode)); };
    MatchLink.officialsignal = REF_officialsignal;
    // The commentary takes player records where the statistics name roster rows.
    MatchLink.commentgame = [](int kind, int first, int second) {
        // The record's address travels as an integer; a byte without a player on the field becomes
        // 0.
        commentgameevent(kind, reinterpret_cast<intptr_t>(playerofbyte(first)),
                         reinterpret_cast<intptr_t>(playerofbyte(second)));
    };
    MatchLink.commentplayer = commentplayerevent;
    MatchLink.crowdcue = [](int cue) { SND_crowdevent(cue); };
    // Only the injury code charges a time-out through the link: its report says so.
    MatchLink.timeout = [](int side) {
        // The argument is set after the call and only when REF_timeout reports success, so a
        // refused time-out leaves the reports alone.
        if (REF_timeout(side))
            DISP_setlastarg(DISP_evtimeout, 2, 1);
    };
    MatchLink.penaltypanel = [](int id, int32_t acceptedspot, int acceptednextdown, int32_t declinedspot,
                                int declinednextdown) {
        // The choice is opened before its panel is queued.
        DISP_penaltychoiceopen();
        DISP_queuepenaltypanel(id, acceptedspot, acceptednextdown, declinedspot, declinednextdown);
    };
    // The reports between plays.
    MatchLink.penaltyreport = [](int id) { DISP_queuepenaltyreport(id); };
    MatchLink.review = [](int ticks, int part) { DISP_queuereview(ticks, part); };
    MatchLink.overturned = DISP_queueoverturned;
    // The play's best moment is shown again as a highlight replay.
    MatchLink.playercard = REPLAY_queuehighlight;
    MatchLink.injuryreport = [](int side, int row, int ticks) { DISP_queueinjury(side, row, ticks); };
    MatchLink.substitution = [](int side, int ticks) { DISP_queuesubstitution(side, ticks); };
    MatchLink.newrecord = [](int record, int side, int32_t oldvalue, const char* oldholder) {
        DISP_queuerecord(record, side, oldvalue, oldholder);
    };
    // The record checks ask about the user profiles: a controller byte with 0x40 names one.
    MatchLink.activeprofiles = PROF_activecount;
    MatchLink.profilename = [](uint8_t controller) -> const char* {
        // The mask takes off the 0x40 mark and the bit above it: 0x42 asks for controller 2. A
        // controller without a profile gives null, not an empty name.
        UserProfile* profile = PROF_find(controller & 0x3F);
        return profile ? PROF_name(PROF_indexof(profile)) : nullptr;
    };
}
