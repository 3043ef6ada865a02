#include "presentation/fielddressing.h"

#include <initializer_list>

#include "engine/objects.h"
#include "match/ball.h"
#include "match/collide.h"
#include "match/gamestart.h"
#include "match/player.h"

// PLACEHOLDER: no field dressing: no pylons, sideline figures, line markers or touchdown
// animation are made, and the sideline camera is only a flag. The goal posts are bare collision
// bodies: the two uprights above the crossbar at each end, and the goal plane of the ball.

static bool sidelinecamera;

static constexpr int OBJTYPE_GOALPOST = 8;
static constexpr VolumeShape UPRIGHT = {0, 0, 48, 215, 3};   // 3 to 13.4375 yards up
static constexpr int32_t UPRIGHTX = 0x338000;                 // 3.22 yards from the middle

void SIDE_create()
{
    ball.goalplaney = 60 * YARD;
    ObjList* list = GAME_objectlist();
    if (!list)
        return;
    for (int32_t y : {60 * YARD, -60 * YARD})
        for (int32_t x : {UPRIGHTX, -UPRIGHTX}) {
            ObjRecord* post = OBJ_create(list, OBJTYPE_GOALPOST, nullptr);
            if (!post)
                return;
            post->flags = OBJF_ACTIVE | BODY_COLLIDES;
            post->pos[0] = x;
            post->pos[1] = y;
            post->friction = 500;
            COLLIDE_attach(post, VOLUME_GOALPOST);
            COLLIDE_setvolumepos(post, &UPRIGHT);
        }
}
void SIDE_createfigures(ObjList*) {}
void SIDE_hideall() {}
void SIDE_showhidden() {}
void SIDE_startcamera(ObjRecord*, int) { sidelinecamera = true; }
void SIDE_endcamera() { sidelinecamera = false; }
bool SIDE_iscamera() { return sidelinecamera; }
void SIDE_clearcamera() { sidelinecamera = false; }
void SIDE_sidelinebounce() {}

void MARKER_create() {}
void MARKER_free() {}
void MARKER_update() {}

void MARKER_setvisible(bool) {}
void MARKER_refresh() {}
void TDANIM_init() {}
int32_t TDANIM_getstate() { return 0; }
void TDANIM_stop() {}

uint32_t PRES_flags;
uint8_t TDANIM_nextindex;

// PLACEHOLDER: the touchdown dance does not play: TDANIM_getstate stays 0, so the celebration step ends
// on its first tick.
void TDANIM_start(PlayerRec*) {}
// PLACEHOLDER: the touchdown dance has nothing to update.
void TDANIM_update() {}
// PLACEHOLDER: the ball is not moved to the dancer's hand joint.
void TDANIM_ballinhand(ObjRecord*) {}
// PLACEHOLDER: the isolated camera does not turn to the dancer.
void TDANIM_lookat(ObjRecord*) {}
