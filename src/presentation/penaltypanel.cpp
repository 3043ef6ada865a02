#include "presentation/penaltypanel.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/sound.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "league/gameteams.h"
#include "league/penalties.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/cpuscripts.h"
#include "match/humancontrol.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/display.h"
#include "presentation/reports.h"
#include "presentation/results.h"
#include "ui/graphicobjects.h"
#include "ui/pointer.h"

namespace {

constexpr uint16_t PANELPICTURE = 264;
constexpr int32_t PANELMODE = 9;              // the pointer's cursor mode while the panel is up
constexpr int16_t OPENWAIT = 30;              // ticks before anyone may decide
constexpr int16_t COMPUTERWAIT = -120;        // the computer decides once the countdown is below this
constexpr int16_t CLOSEWAIT = 20;             // ticks from the confirmation to the close
// The wait counter the panel keeps up: above the 15 ticks at which the dead-ball flow clears the
// boxes and the portrait, whatever the step's ticks.
constexpr int16_t HOLD = 30;
constexpr uint8_t DECLINE = 1, CONFIRMED = 0x80;
constexpr uint32_t UP = 0x100000, DOWN = 0x400000, CONFIRM = 0x40000000;
constexpr int32_t CHOOSESOUND = 19, CONFIRMSOUND = 20, SOUNDVOLUME = 105, SOUNDPAN = 16;
constexpr int32_t LINEWIDTH = 500;
constexpr int PLAYOFFWEEK = 17;
constexpr int32_t YD = 1 << 20;
// Own texts of the panel (1-based): name, player line, the accept row, the offence or defence,
// the player line's rest, the decline row.
enum : uint32_t {
    FIELD_NAME = 1, FIELD_PLAYER = 2, FIELD_ACCEPT = 3, FIELD_ACCEPTRESULT = 4, FIELD_SIDE = 5, FIELD_PLAYER2 = 6,
    FIELD_SPARE = 7, FIELD_DECLINE = 8, FIELD_DECLINERESULT = 9, FIELDS = 9,
};
// The highlight children of the two rows, and the label colours (text colour rows: 0 white, 1 gold).
constexpr uint32_t CHILD_ACCEPT = 2, CHILD_DECLINE = 3;
constexpr uint8_t LABEL_PLAIN = 0, LABEL_LIT = 1;
// Outcome flags.
constexpr int16_t OUT_CHANGE = 0x2, OUT_DOWNS = 0x4, OUT_FIRSTDOWN = 0x8, OUT_KICK = 0x10;

int16_t panelitem = -1;
uint8_t choice;
int16_t countdown;
int32_t prevbuttons = -1;
bool inmode;
char area[260];                               // the panel's texts, back to back
const char* fields[FIELDS];

bool scoresequal()
{
    const TeamRecord* a = TEAM_data(0);
    const TeamRecord* b = TEAM_data(1);
    return !a || !b || a->score == b->score;
}

// Whole yards to go for a down at a spot (offence frame): a new series goes 10 yards, a line at the
// goal reads "GOAL" (-1).
int32_t togo(int32_t spot, bool newseries)
{
    int32_t line = newseries ? spot + 10 * YD : gamestate.linetogain;
    if (line >= 50 * YD)
        return -1;
    int32_t yards = DISP_yards((line - spot) >> 16);
    return yards < 0 ? 0 : yards;
}

std::string downspot(int down, int32_t spot, int16_t flags, int newoffence)
{
    char text[48];
    bool newseries = (flags & (OUT_FIRSTDOWN | OUT_CHANGE)) || down == 1;
    DISP_downspot(text, down, togo(spot, newseries), spot, newoffence == 1 ? -1 : 1);
    return text;
}

std::string ordinaldown(int down)
{
    char ordinal[32];
    DISP_ordinal(ordinal, down);
    return std::string("REPEAT ") + ordinal + " DOWN";
}

bool seasongame() { return EntryModeWord == ENTRYMODE_SEASON; }

std::string accepttext(int id, int down, int32_t spot)
{
    const PlayOutcome& out = gamestate.accepted;
    if (out.result == -2)
        return "SAFETY";
    if (out.flags & OUT_DOWNS)
        return "TURNOVER ON DOWNS";
    if (down == 0)
        return "RETRY EXTRA POINT";
    std::string text;
    if (out.flags & OUT_CHANGE)
        text = down < 1 ? "REVERSE TURNOVER" : ordinaldown(down);
    else
        text = downspot(down, spot, out.flags, offenceside);
    // A foul that ends the period when accepted, with no time left.
    const PenaltyRec& flag = PEN_current();
    bool byoffence = flag.side == offenceside;
    bool replay = PlayFlags & PLAYFLAG_REPLAYDOWN;
    if (byoffence != bool(PlayFlags & PLAYFLAG_POSSCHANGED) && id != 17 && gamestate.secondsleft == 0) {
        int16_t period = gamestate.gamephase;
        if (period == 2 && !replay)
            text = "END OF HALF";
        else if ((period == 4 || period == 5) && scoresequal())
            text = period == 5 && seasongame() && SEAS_week() < SEAS_lastweek() && !replay ? "END OF GAME" : "OVERTIME";
        else if ((period == 4 || period == 5) && !replay)
            text = "END OF GAME";
    }
    return text;
}

std::string declinetext(int down, int32_t spot)
{
    const PlayOutcome& out = gamestate.outcome;
    switch (out.result) {
    case 1: return "PAT GOOD";
    case 2: return "2 PT GOOD";
    case 3: return "FIELD GOAL";
    case 6: return "TOUCHDOWN";
    case -2: return "SAFETY";
    default: break;
    }
    int16_t period = gamestate.gamephase;
    if (gamestate.secondsleft == 0) {
        if (period == 2)
            return "END OF HALF";
        if (period == 4 || period == 5) {
            if (!scoresequal())
                return "END OF GAME";
            bool regular = seasongame() && SEAS_week() < PLAYOFFWEEK;
            bool ends = period == 5 && (regular || EntryModeWord == ENTRYMODE_EXHIBITION || EntryModeWord == ENTRYMODE_DEMO);
            return ends ? "END OF GAME" : "OVERTIME";
        }
    }
    if (out.flags & OUT_DOWNS)
        return "TURNOVER ON DOWNS";
    if (down != -1 && !(out.flags & OUT_KICK) && gamestate.down != DOWN_TRY)
        return downspot(down, spot, out.flags, offenceside);
    return "PAT NO GOOD";
}

// Copies the texts into the argument area; a text that does not fit is cut.
void settexts(const std::string (&texts)[FIELDS])
{
    std::memset(area, 0, sizeof area);
    size_t used = 0;
    for (uint32_t i = 0; i < FIELDS; i++) {
        size_t room = sizeof area - used - 1;
        size_t n = texts[i].size() < room ? texts[i].size() : room;
        std::memcpy(area + used, texts[i].data(), n);
        fields[i] = area + used;
        used += n + 1;
        if (used >= sizeof area)
            used = sizeof area - 1;
    }
}

// The chosen row is lit and its label turns gold; the other row's label is white.
void highlight(bool decline)
{
    if (GObj* root = GOBJ_data(DISP_textobject(panelitem))) {
        GOBJ_setchildstate(&root->item, CHILD_ACCEPT, decline ? 0 : 1, false);
        GOBJ_setchildstate(&root->item, CHILD_DECLINE, decline ? 1 : 0, false);
        GOBJ_setslotflags(root, FIELD_ACCEPT, decline ? LABEL_PLAIN : LABEL_LIT);
        GOBJ_setslotflags(root, FIELD_DECLINE, decline ? LABEL_LIT : LABEL_PLAIN);
    }
}

void refresh()
{
    for (uint32_t field : {FIELD_ACCEPT, FIELD_DECLINE, FIELD_ACCEPTRESULT, FIELD_DECLINERESULT})
        DISP_settext(panelitem, field, fields[field - 1]);
}

void choose(uint8_t decline)
{
    if ((choice & DECLINE) == decline)
        return;
    SND_playeffect(CHOOSESOUND, SOUNDVOLUME, SOUNDPAN);
    choice = decline;
    highlight(decline);
    refresh();
}

void confirm()
{
    SND_playeffect(CONFIRMSOUND, SOUNDVOLUME, SOUNDPAN);
    choice |= CONFIRMED;
    countdown = CLOSEWAIT;
}

// The controller word of the deciding side: the defence's when the side in possession fouled.
int16_t decider()
{
    return PEN_current().side == offenceside ? gamestate.defencecontrol : gamestate.offencecontrol;
}

// Whether the computer asks the offence's script (else the defence's).
bool offencedecides()
{
    const PenaltyRec& flag = PEN_current();
    bool notbyoffence = flag.side != offenceside;
    if (gamestate.accepted.result != gamestate.outcome.result)
        return notbyoffence;
    return notbyoffence != (offenceside != flag.possession);
}

// A user's stick and newly pressed buttons.
void userstep(int controller)
{
    uint32_t buttons = 0;
    if (controller >= 0 && controller < MATCH_CONTROLLERS) {
        buttons = gamestate.stepbuttons[controller];
        const CtrlInput& input = gamestate.inputs[controller];
        if (input.analog && (input.x != 16 || input.y != 16)) {
            if (input.y < 16)
                buttons = (buttons | UP) & ~DOWN;
            else if (input.y > 16)
                buttons = (buttons | DOWN) & ~UP;
        }
    }
    uint32_t fresh = prevbuttons == -1 ? 0 : buttons & ~uint32_t(prevbuttons);
    prevbuttons = int32_t(buttons);
    countdown = 0;
    if (fresh & UP)
        choose(0);
    else if (fresh & DOWN)
        choose(DECLINE);
    if (fresh & CONFIRM)
        confirm();
}

}  // namespace

void DISP_clearpenaltypanel()
{
    panelitem = -1;
    choice = 0;
    countdown = 0;
    prevbuttons = -1;
    inmode = false;
}

void DISP_penaltyresults(int id, int32_t acceptedspot, int acceptednextdown, int32_t declinedspot, int declinednextdown,
                         char* accepted, char* declined, uint32_t size)
{
    std::snprintf(accepted, size, "%s", accepttext(id, acceptednextdown, acceptedspot).c_str());
    std::snprintf(declined, size, "%s", declinetext(declinednextdown, declinedspot).c_str());
}

void DISP_penaltypanel(int id, int32_t acceptedspot, int acceptednextdown, int32_t declinedspot, int declinednextdown)
{
    if (panelitem != -1)
        return;
    // The pointer's mode, when the pointer runs at all.
    if (MOUSE_currentmode() >= 0) {
        MOUSE_setmode(PANELMODE);
        inmode = true;
    }
    DISP_setmsgactive(1);
    const PenaltyRec& flag = PEN_current();
    PlayerRec* fouler = PEN_fouler();
    std::string texts[FIELDS];
    // An id outside the table names no foul.
    if (id >= 0 && id < PENALTY_IDS && PEN_info(id).name)
        texts[FIELD_NAME - 1] = PEN_info(id).name;
    if (const PlayerEntry* entry = DISP_playerentry(fouler)) {
        std::string number = entry->jersey == JERSEY_EMPTY ? std::string() : std::to_string(entry->jersey);
        std::string name(entry->name, strnlen(entry->name, sizeof entry->name));
        const char* args[3] = {"", number.c_str(), name.c_str()};
        char lines[2][128];
        int32_t count = DISP_formatlines("#~B ~C", args, 3, LINEWIDTH, lines, 2);
        if (count > 0)
            texts[FIELD_PLAYER - 1] = lines[0];
        if (count > 1)
            texts[FIELD_PLAYER2 - 1] = lines[1];
    }
    bool sameside = flag.side == offenceside;
    texts[FIELD_SIDE - 1] = sameside != bool(PlayFlags & PLAYFLAG_POSSCHANGED) ? "OFFENSE" : "DEFENSE";
    texts[FIELD_ACCEPT - 1] = "ACCEPT: ";
    texts[FIELD_DECLINE - 1] = "DECLINE: ";
    texts[FIELD_ACCEPTRESULT - 1] = accepttext(id, acceptednextdown, acceptedspot);
    texts[FIELD_DECLINERESULT - 1] = declinetext(declinednextdown, declinedspot);
    settexts(texts);
    ObjRecord* portrait = nullptr;
    if (fouler) {
        DISP_loadportrait(PLAYER_readbe16(flag.side, flag.slot));
        DISP_runmodal();
        portrait = DISP_playerportrait(fouler);
    }
    panelitem = DISP_msgbox(PANELPICTURE, flag.side < 2 ? flag.side : -1, fields, FIELDS, nullptr, portrait);
    // The panel counts as open even when the display had no room for its item: the decision is made.
    if (panelitem == -1)
        panelitem = DISP_ITEMS;
    else
        highlight(false);
    JOY_setuserteams();
    int16_t word = decider();
    TRACE_add("penalty", "panel id=%d accept=\"%s\" decline=\"%s\" decider=%s", id, fields[FIELD_ACCEPTRESULT - 1],
              fields[FIELD_DECLINERESULT - 1], word & (PLAYERCTRL_USER | 0x80) ? "user" : "computer");
    if (word & PLAYERCTRL_USER) {
        int c = word & PLAYERCTRL_NUMBERMASK;
        if (c < MATCH_CONTROLLERS && gamestate.controlled[c])
            gamestate.controlled[c]->controller = 0;
    }
    prevbuttons = -1;
    countdown = OPENWAIT;
    choice = 0;
}

void DISP_closepenaltypanel()
{
    if (panelitem == -1)
        return;
    if (inmode)
        MOUSE_leavemode(PANELMODE);
    if (panelitem != DISP_ITEMS)
        DISP_removetext(panelitem);
    DISP_setmsgactive(0);
    DISP_endportrait();
    DISP_clearpenaltypanel();
}

bool DISP_penaltystep(int ticks)
{
    if (panelitem == -1)
        return false;
    // The dead-ball flow waits for the panel however long the decision takes.
    DISP_setmsgactive(1);
    if (DISP_waitcounter() < HOLD)
        DISP_setwaitcounter(HOLD);
    countdown = int16_t(countdown - ticks);
    if (choice & CONFIRMED) {
        if (countdown >= 0)
            return true;
        bool decline = choice & DECLINE;
        TRACE_add("penalty", "%s", decline ? "declined" : "accepted");
        DISP_closepenaltypanel();
        if (decline)
            PEN_finish();
        else
            PEN_enforce();
        return false;
    }
    if (countdown >= 0)
        return true;
    int16_t word = decider();
    if (word & (PLAYERCTRL_USER | 0x80)) {
        userstep(word & PLAYERCTRL_NUMBERMASK);
        return true;
    }
    if (countdown >= COMPUTERWAIT)
        return true;
    // A script without a verdict accepts.
    uint16_t verdict = offencedecides() ? PCALL_runoffense(PCALLTYPE_PENALTY) : PCALL_rundefense(PCALLTYPE_PENALTY);
    if (verdict == PCALL_DECLINE)
        choice = DECLINE;
    confirm();
    return true;
}

bool DISP_penaltyopen() { return panelitem != -1; }

uint8_t DISP_penaltychoice() { return choice; }

int16_t DISP_penaltyitem() { return panelitem == DISP_ITEMS ? -1 : panelitem; }

// The id and both next downs share the first word (downs are -1..4); the spots take the others.
void DISP_evpenaltypanel(DispEvent* event)
{
    int32_t packed = event->args[0];
    DISP_clearbanner();
    DISP_clearmsgbox();
    DISP_penaltypanel(packed & 0xFF, event->args[1], ((packed >> 8) & 0xFF) - 8, event->args[2],
                      ((packed >> 16) & 0xFF) - 8);
    // The flow's first count after the event must not clear the boxes and the portrait: the panel
    // holds the wait from here on.
    event->count = HOLD;
}

void DISP_queuepenaltypanel(int id, int32_t acceptedspot, int acceptednextdown, int32_t declinedspot,
                            int declinednextdown)
{
    int32_t packed = (id & 0xFF) | ((acceptednextdown + 8) & 0xFF) << 8 | ((declinednextdown + 8) & 0xFF) << 16;
    DISP_queueevent(DispEvent{DISP_evpenaltypanel, {packed, acceptedspot, declinedspot}, 0});
}
