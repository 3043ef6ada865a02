#include "match/humancontrol.h"

#include "match/matchinput.h"
#include "match/state.h"

// PLACEHOLDER: no simple-mode bytes, no control set-up at the snap; no steering from the controllers,
// no take-over, button actions, pass play, throw,
// returner, carrier, wrap-up, official or kick-meter control: a user's figure is left to its step.

void JOY_checktakeover(PlayerRec*) {}

int16_t JOY_userdefault(PlayerRec*) { return 0; }
int16_t JOY_userwait(PlayerRec*) { return 0; }
int16_t JOY_userpresnap(PlayerRec*) { return 0; }
int16_t JOY_userlive(PlayerRec*) { return 0; }
int16_t JOY_userbuttons(PlayerRec*) { return 0; }
int16_t JOY_usersteer(PlayerRec*) { return 0; }
int16_t JOY_userpassplay(PlayerRec*) { return 0; }
int16_t JOY_userthrow(PlayerRec*) { return 0; }
int16_t JOY_userreturner(PlayerRec*) { return 0; }
int16_t JOY_carriercontrol(PlayerRec*) { return 0; }
int16_t JOY_userwrapcarrier(PlayerRec*) { return 0; }
int16_t JOY_userofficial(PlayerRec*) { return 0; }
int16_t JOY_kickmeter(PlayerRec*) { return 0; }

void JOY_forgetslots()
{
    for (auto& slots : gamestate.lockslots)
        slots[0] = slots[1] = 255;
}

void JOY_initsimple() {}

void JOY_setplayflags()
{
    PlayFlags &= ~(PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE);
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++) {
        uint8_t c = ctrlactive[i];
        if (c >= sizeof ctrlside)
            continue;
        PlayFlags |= ctrlside[c] == offenceside ? PLAYFLAG_USEROFFENCE : PLAYFLAG_USERDEFENCE;
    }
}

void JOY_assignatsnap(int) {}
void JOY_endpassaim() { PlayFlags &= ~PLAYFLAG_AIMING; }
bool JOY_issimple(const PlayerRec*) { return false; }
bool CTRL_issaved() { return false; }

// PLACEHOLDER: no kick control, player lock or switching between players: nobody takes the kick
// controller, no slots are remembered and control stays where it is.
void JOY_setkickctrl(int) {}
void JOY_rememberslots() {}
void JOY_handcontrolnext(PlayerRec*, int) {}
void JOY_handcontrolprev(PlayerRec*, int) {}

// PLACEHOLDER: the user's kick meter is not drawn or read: it reads 0.
void JOY_kickmeterstart(PlayerRec*) {}
void JOY_kickmeterstop() {}
int32_t JOY_kickmetervalue() { return 0; }
// PLACEHOLDER: the stick is never read: it reads centred.
uint16_t JOY_stickheading(PlayerRec*) { return 0xFFFF; }
