/*
 * Plays one dance animation on a player's body and hands the body back afterwards. TDANIM_init
 * draws the first index, TDANIM_start loads the dance and holds the body, and TDANIM_update
 * watches the body's flags, first to start the dance action and then to see it finish. TDANIM_end
 * releases the animation, restores the body and moves the rotation on; TDANIM_stop reaches the
 * same cleanup early. The file's statics describe a single dance, so there is one dancer at a
 * time.
 */
#include "presentation/tdanim.h"

#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/archive.h"
#include "engine/random.h"
#include "engine/trace.h"
#include "league/players.h"
#include "match/arcade.h"
#include "match/ball.h"
#include "match/player.h"
#include "match/signals.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/celebration.h"
#include "presentation/matchsounds.h"
#include "presentation/resultcues.h"
#include "scene/commentary.h"
#include "scene/playermodels.h"

uint8_t TDANIM_nextindex;

constexpr int32_t SIGNAL_TOUCHDOWN = 37;
constexpr int32_t BANNER_TOUCHDOWN = 11;
constexpr int32_t HAND_JOINT = -2;
constexpr uint32_t BODY_HOLD = 0x10000;         // the animation holds its pose
constexpr uint32_t BODY_ANIMATING = 0x20000;    // the action's animation still runs
constexpr uint32_t BODY_NOSTART = 0x100000;     // the dance may not start yet
// Bits 16 to 21, which take in the three flags above; TDANIM_end clears them together.
constexpr uint32_t BODY_DANCEBITS = 0x3F0000;   // hold .. ball release marks

static uint8_t running;
static uint8_t shown;
static uint16_t loadedid;
static uint8_t dancing;          // action 59 has started
static PlayerRec* dancer;        // the player dancing
static PlayerRec* scorer;        // the scorer the adjudication named

static int16_t offenceteamid()
{
    const TeamRecord* team = TEAM_data(offenceside);
    return team ? team->header.teamid : -1;
}

void TDANIM_init()
{
    running = 0;
    dancing = 0;
    dancer = nullptr;
    scorer = nullptr;
    TDANIM_nextindex = uint8_t(RAND_range(0, TDANIM_ROTATION, RAND_HERE));
}

// Kept for TDANIM_getplayer alone: the dancer is the player passed to TDANIM_start.
void TDANIM_setplayer(PlayerRec* player) { scorer = player; }
PlayerRec* TDANIM_getplayer() { return scorer; }
int32_t TDANIM_getstate() { return running; }
uint8_t TDANIM_shownindex() { return shown; }

void TDANIM_start(PlayerRec* player)
{
    if (!player || !player->body)
        return;
    // An index beyond the table (a step parameter out of range) takes a new one as after 20..22.
    if (TDANIM_nextindex >= TDANIM_DANCES)
        TDANIM_nextindex = uint8_t(RAND_range(0, TDANIM_ROTATION, RAND_HERE));
    // Kept apart from TDANIM_nextindex, because TDANIM_end advances that one before it reports the
    // finished dance.
    shown = TDANIM_nextindex;
    loadedid = TDANIM_dances[shown];
    dancer = player;
    // Without a free slot the dance cannot play: it ends at once and the rotation moves on.
    if (ANIMST_loadslot(loadedid) >= ANIMST_slotcount()) {
        running = 1;
        TDANIM_end();
        return;
    }
    // The dance is loaded before the next step on every machine alike.
    ARC_waitidle(0);
    celebrationbit = 1;
    if (MatchModeFlag == 1)
        ARCADE_attach(player, 0, 5, 0x80ffffffu);
    REF_showsignal(SIGNAL_TOUCHDOWN, BANNER_TOUCHDOWN);
    running = 1;
    // Until the dance starts the body is held without gravity; TDANIM_end undoes both.
    player->body->flags |= BODY_HOLD;
    player->body->flags &= ~OBJF_GRAVITY;
}

void TDANIM_update()
{
    if (!running || !dancer)
        return;
    ObjRecord* body = dancer->body;
    // Once the dance action runs, the animating bit going clear is the sign that it is over.
    if (dancer->action == ACT_DANCE) {
        if (!(body->flags & BODY_ANIMATING))
            TDANIM_end();
        return;
    }
    if (body->flags & BODY_NOSTART)
        return;
    // The hold is lifted for the PLAYER_setaction call and put back below whatever the result. A
    // non-zero result leaves the action unchanged as far as this code is concerned, so the next
    // update tries again.
    body->flags &= ~BODY_HOLD;
    if (PLAYER_setaction(dancer, ACT_DANCE, nullptr) == 0) {
        celebrationbit = 0;
        dancing = 1;
        TRACE_add("dance", "side=%d slot=%d index=%d x=%d y=%d", dancer->side, dancer->slot, int(shown),
                  body->pos[0] >> 16, body->pos[1] >> 16);
        commentplayerevent(2, 17, offenceteamid());
        SND_musicend();
    }
    body->flags |= BODY_HOLD;
}

void TDANIM_end()
{
    if (!(PlayFlags & PLAYFLAG_BALLLIVE))
        REPLAY_stoprecord();
    running = 0;
    // A dance that started had this bit cleared in TDANIM_update; this covers one that ends before
    // its action began.
    if (!dancing)
        celebrationbit = 0;
    if (MatchModeFlag == 1)
        ARCADE_update();
    if (dancer && dancer->body) {
        ObjRecord* body = dancer->body;
        body->flags &= ~BODY_DANCEBITS;
        body->flags |= OBJF_GRAVITY;
    }
    ANIMST_unload(loadedid);
    dancing = 0;
    if (dancer && dancer->body)
        PLAYER_setaction(dancer, ACT_STAND, nullptr);
    dancer = nullptr;
    // An index of 20 to 22 returns to the rotation through a new draw. Inside the rotation 18 is
    // followed by 19, and 19 by 0.
    if (TDANIM_nextindex >= TDANIM_ROTATION)
        TDANIM_nextindex = uint8_t(RAND_range(0, TDANIM_ROTATION, RAND_HERE));
    else
        TDANIM_nextindex = uint8_t((TDANIM_nextindex + 1) % TDANIM_ROTATION);
    commentgameevent(20, shown, 0);
}

void TDANIM_stop()
{
    if (running)
        TDANIM_end();
    running = 0;
}

void TDANIM_ballinhand(ObjRecord* body)
{
    ObjRecord* ballbody = BALL_body();
    if (!body || !ballbody)
        return;
    int32_t position[3], orientation[3];
    getjointpos(body, HAND_JOINT, position, orientation);
    for (int i = 0; i < 3; i++)
        ballbody->pos[i] = position[i];
    BALL_shadow();
}

void TDANIM_lookat(ObjRecord* body)
{
    // The running shot stops first, so a null body or one without an owner just ends the isolated
    // camera.
    ISOCAM_stop();
    if (body && body->owner)
        ISOCAM_start(static_cast<PlayerRec*>(body->owner), 4);
}
