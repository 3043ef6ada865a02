// The dressed field: two goalposts with their collision volumes and fade, the down-box pole on the
// sideline, the eight end-zone pylons, benches and drinks tables along the sidelines, and the
// sideline camera: a still shot from one of the stadium's camera points, used behind the play-calling
// screen, the period displays and the in-game menus (slowly panning while a menu is open). Also the
// sideline effects of two secret codes: players bounce back from the sideline or wrap round.
#pragma once
#include <cstdint>

struct CameraRec;
struct ObjList;
struct ObjRecord;
struct PlayerRec;
struct TeamRecord;

constexpr int SIDE_GOALPOSTS = 2, SIDE_PYLONS = 8, SIDE_BENCHES = 4, SIDE_TABLES = 6;
// Figures: up to 34 a side and the chain crew's six. The teams' figures take only the sprite blocks
// the chain crew leaves them: the match's sprite pool does not hold 34 on both sides with the other
// sprites of the match.
constexpr int SIDE_SIDEFIGURES = 34, SIDE_CREWFIGURES = 6, SIDE_MAXFIGURES = 2 * SIDE_SIDEFIGURES + SIDE_CREWFIGURES;

// Game start: goalposts, the pole, the pylons and (outside practice and fantasy stadiums) the props;
// the ball's goal plane at 60 yards.
void SIDE_create();
void SIDE_createfigures(ObjList* list);
// A team's figure palette (256 entries, red in the high bits): the figure set's template with the
// team's uniform colours (a custom team's own when it stored them, else its base team's) and skin
// tone 0; the template alone for no team.
void SIDE_figurecolours(const TeamRecord* team, uint16_t out[256]);
// Close-ups: every prop and figure deactivated (objects stay), and activated again while the
// sideline-figures setting is on. Neither in practice.
void SIDE_hideall();
void SIDE_showall();
// The sideline camera from the stadium's camera point `kind` (0..8; 6 a fixed spot at midfield); a
// kind the stadium lacks, or no object, starts nothing.
void SIDE_startcamera(ObjRecord* object, int kind);
void SIDE_endcamera();
bool SIDE_iscamera();
// Game start: the running flag cleared without restoring anything.
void SIDE_clearcamera();
// Camera mode 18's step: the pan while an in-game menu is open.
void SIDE_camerastep(CameraRec* camera);
// Per frame: the sideline codes (78 bounce back, 79 wrap round) while the ball is live.
void SIDE_sidelinebounce();
// The rule for one body beyond 25 yards of the centre line: wrap to the other sideline, or bounce back
// (a player, null for the ball).
void SIDE_sidelinebody(ObjRecord* body, PlayerRec* player, bool wrap);
// A figure or prop faces the field from its side.
void SIDE_facefield(ObjRecord* figure);
// The goalposts' per-tick routine: fades the post the camera stands behind.
void SIDE_goalpostfade(ObjRecord* post);
// The pole and both goalposts mirrored with the field.
void SIDE_flip();

// The scenery (tests): the objects made, null when none.
struct SideScenery {
    ObjRecord* goalposts[SIDE_GOALPOSTS];
    ObjRecord* pole;
    ObjRecord* pylons[SIDE_PYLONS];
    ObjRecord* props[SIDE_BENCHES + SIDE_TABLES];
    int propcount;
    ObjRecord* figures[SIDE_MAXFIGURES];
    int figurecount;
};
const SideScenery& SIDE_scenery();
// The running sideline camera (tests): null when none runs; its kind and pan amount.
CameraRec* SIDE_camera();
int SIDE_camerakind();
int SIDE_panamount();
