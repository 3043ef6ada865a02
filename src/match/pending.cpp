#include "match/pending.h"

#include "engine/objects.h"
#include "engine/animstate.h"
#include "engine/fixmath.h"
#include "league/players.h"
#include "match/events.h"
#include "match/playerrec.h"
#include "match/state.h"

// PLACEHOLDER: the live-ball rules, clocks, play result and signals are being built on other
// branches: an incomplete pass logs op 23, the clock start logs op 28, a change of possession only
// swaps the sides and marks the play, the officials give no signal.
void REF_incomplete()
{
    gamestate.event.op = EVENT_INCOMPLETE;
    GAME_logevent();
}

void REF_logevent28()
{
    gamestate.event.op = EVENT_CLOCKSTARTED;
    GAME_logevent();
}

void REF_changepossession()
{
    if (PlayFlags & PLAYFLAG_POSSCHANGED)
        PlayFlags |= PLAYFLAG_TWOCHANGES;
    PlayFlags |= PLAYFLAG_POSSCHANGED;
    TEAM_swappossession();
}

void REF_allofficialsaction(int32_t) {}

// PLACEHOLDER: no play statistics log and no play-script queries.
void STAT_add(PlayerRec*, int32_t, int32_t) {}
bool PLAY_hasassign2() { return false; }

// PLACEHOLDER: no sound effects, cues, cameras, display messages, helmets, field wear, model joints
// or tints: nothing is played or shown; a hand joint stands a yard up and nearly a yard ahead of the
// body along its heading.
void SND_playeffect(int32_t, int32_t, int32_t) {}
void SND_stopeffect(int32_t) {}
void MSND_queue(int32_t, int32_t) {}
int32_t MSND_crowdlevel() { return 50; }
void MSND_stopcheer() {}
void CAM_setalltype(int32_t) {}
void CAM_setoffset(int32_t) {}
bool CAM_passcamera() { return false; }
void ISOCAM_stop() {}
void DISP_stoptimer() {}
void DISP_showcentremsg(int32_t, int32_t) {}
void DISP_clearmsg2() {}
void HELMET_pop(PlayerRec*, PlayerRec*) {}
void addfieldwear(int32_t, int32_t, int32_t) {}
void setmodeltint(ObjRecord*, int32_t) {}

void getjointworldpos(ObjRecord* model, int32_t, int32_t position[3])
{
    static const int32_t hand[3] = {0x33333, 0xE6666, 0x100000};   // 0.2, 0.9 and 1 yard
    uint16_t heading = model->data ? ANIMST_of(model)->heading : 0;
    int32_t s = FIX_sin(heading);
    int32_t c = FIX_cos(heading);
    position[0] = model->pos[0] + int32_t((int64_t(hand[0]) * c + int64_t(hand[1]) * s) >> 16);
    position[1] = model->pos[1] + int32_t((int64_t(hand[1]) * c - int64_t(hand[0]) * s) >> 16);
    position[2] = model->pos[2] + hand[2];
}

// PLACEHOLDER: no receiver icons, simple mode, coach mode, challenges or practice menus.
void JOY_hidereceivericons() {}
void JOY_showreceivericons() {}
bool JOY_receivericonoption() { return false; }
bool JOY_issimple(const PlayerRec*) { return false; }
void JOY_endpassaim() {}
bool CTRL_issaved() { return false; }
bool CHAL_isenabled() { return false; }
bool MENU_practiceplayon() { return false; }
bool ASSIGN_findscriptcmd(const PlayerRec*, uint8_t) { return false; }

int PLAYER_rosterslot(const PlayerRec* record)
{
    if (record->side >= MATCH_SIDES || record->slot >= MATCH_SIDEPLAYERS)
        return -1;
    TeamRecord* team = TEAM_data(record->side);
    return team ? team->onfield[record->slot] : -1;
}
