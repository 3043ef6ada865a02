// A match as a mode function: GAME_start builds it (archives, views, objects, players, playbooks,
// the pre-game sequence) and installs the frame callback; GAME_nextperiod sets the field up again
// after an interruption; GAME_end tears the match down and names the next mode. Also the state
// reset of each start or restart, the practice set-up, the pre-game placement and the end-of-game
// winner sequence.
#pragma once
#include <cstdint>

struct CameraRec;
struct ObjList;
struct ObjRecord;
struct SnapSet;
struct ViewRec;

void GAME_start();
void GAME_nextperiod();
void GAME_end();
void GAME_resetstate(int resuming);
// 1 when one of the local controllers plays for the side.
int GAME_sidehuman(int side);
// Whether any controller of the match's list is local.
bool GAME_haslocalcontroller();
// The clip after the match when the winner scored more: 6 after the championship game, 5 after a
// tournament final, else 0.
int32_t GAME_winnerclip(int winner, int loser);
int GAME_side1leads();
// Pre-game placement: the practice line, or each side around its synchronised group spot.
void GAME_placepregame(int32_t count);
void GAME_practicesetup();
void GAME_registersnapshots();
void GAME_initcamera();
// Seeds the presentation random streams from the stream-0 state word.
void GAME_seedpresentation();

// Loading steps of the start.
void GAME_loadsound();
void GAME_createviews();
void GAME_loadstatuspics();
void GAME_allocfonts();
// The match's five text slots (three of the display width's font entries, entries 3 and 13), each
// flagged 8; a slot that can't be had is skipped.
void GAME_makefontslots();
void GAME_reallocfonts();
void GAME_loadimages();
void GAME_loadteamart();
void GAME_loadmatchmodels();

// The end-of-game sequence.
void GAME_startendsequence();
void GAME_endsequenceframe();
void GAME_endsequencedone();
void GAME_endbanner();

// What the match keeps while it runs.
extern CameraRec maincamera;
ViewRec* GAME_mainview();
ObjList* GAME_objectlist();
// The players' and officials' figures: the list of a group object in the match object list.
ObjList* GAME_figurelist();
uint16_t GAME_holdingarchive();
uint16_t GAME_modelarchive();
// The instant replay's style, drawn at the start (0..2).
int32_t GAME_replaystyle();
SnapSet* GAME_snapset(int n);
// The end-of-game clips queued by GAME_end (for the clip player and tests).
int32_t GAME_endclipcount();
int32_t GAME_endclip(int n);

// The match end's teardown of what the start made.
void GAME_forgetsnapsets();
void GAME_freeviewobjects();
void GAME_freelists();
void GAME_freeviews();
void GAME_closearchives();

// Practice kind of entry mode 13 (0..3) and the play-editor sub-mode.
extern uint8_t practicekind;
extern uint8_t practicesubmode;

constexpr int MATCH_FONTSLOTS = 5;
constexpr int32_t SNAPDESC_FIRSTCAPACITY = 150;
constexpr int32_t SNAPDESC_SECONDCAPACITY = 50;
constexpr int32_t ENDSEQUENCE_TIMEOUT = 719;
constexpr uint32_t ENDSEQUENCE_BUTTONS = 0xFFF80000;
constexpr int32_t CLIP_CHAMPIONSHIP = 6;
constexpr int32_t CLIP_TOURNAMENTFINAL = 5;
constexpr int32_t CLIP_WINNERPRESENTATION = 1;
