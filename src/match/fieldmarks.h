// Marks on the field for the human players: a coloured ring under every player a controller holds
// and an indicator over him, the ball carrier's ring, name, number or position labels, button icons
// over the receivers of a pass play, the marker where a kicked or thrown ball comes down, and the aim
// arrow. The objects are display objects with per-tick routines; the game logic reads back only the
// receiver chosen under the stick in simple mode. Also the names of bound buttons for texts.
#pragma once
#include <cstddef>
#include <cstdint>

struct ObjList;
struct ObjRecord;
struct PlayerRec;

constexpr int MARK_ICONS = 5;
constexpr int MARK_RINGS = 8;            // markers 0..7: one per position of the active list
constexpr int MARK_CARRIERRING = 8;      // the ninth marker: the ball carrier's ring
constexpr int MARK_INDICATORS = 8;
constexpr int MARK_FOLLOWLABELS = 9;     // labels 0..8 follow the markers' targets, 9..13 receivers
constexpr uint8_t MARK_NOTARGET = 255;
constexpr int MARK_GREY = 143;

// Pictures (animations) of the marks.
enum : int16_t {
    MARKPIC_RING = 283,        // a controller's ring
    MARKPIC_POINTER = 284,     // a mouse controller steering with the pointer: turns with its axes
    MARKPIC_CARRIER = 285,     // the ball carrier's ring
    MARKPIC_LANDING = 286,     // 286..289 as the flight runs out
    MARKPIC_NONE = -1,
};

// Label modes.
enum : int16_t { LABELMODE_NAME = 0, LABELMODE_NUMBER = 1, LABELMODE_POSITION = 3, LABELMODE_FATIGUE = 10 };

struct FieldMarks {
    ObjRecord* icons[MARK_ICONS];
    uint8_t iconslots[MARK_ICONS];             // the receiver slot each icon follows; 255 = none
    int16_t iconpictures[MARK_ICONS];          // the button picture each icon shows
    ObjRecord* kickmeter;
    ObjRecord* markers[MARK_RINGS + 1];
    int16_t markerpictures[MARK_RINGS + 1];
    uint8_t markerturns[MARK_RINGS + 1];       // the picture turns with the pointer
    int16_t markerangles[MARK_RINGS + 1];
    uint8_t markercolours[MARK_RINGS + 1][3];
    ObjRecord* indicators[MARK_INDICATORS];
    uint8_t indicatorcolours[MARK_INDICATORS][3];
    ObjRecord* labels[14];
    uint8_t labeltargets[14];                  // the target byte each label was made for
    ObjRecord* cursors[2];
    ObjRecord* aimarrow;
    int16_t aimangle;
    uint8_t receivericonoption;                // the receiver-icon option
};
extern FieldMarks fieldmarks;

void JOY_createlabels();
void JOY_createobjects(ObjList* list);
void JOY_freeobjects();
void JOY_showreceivericons();
void JOY_hidereceivericons();
// The icons show the buttons the passing controller binds to the five receiver buttons.
void JOY_setreceiverbuttons();
// The receiver-icon option of the match.
bool JOY_receivericonoption();
void JOY_indicatorson();
void JOY_indicatorsoff();
bool JOY_indicatorsactive();
// The controller colours on markers and indicators, in list order.
void JOY_colourmarkers();
// The carrier's ring takes marker n's colour (grey for 8).
void JOY_setringcolour(int marker);
// The marker's picture by its controller at the list position (-1 none).
void JOY_setindicator(int marker, int position);
// The per-tick routines of a marker, an indicator and the landing marker.
void JOY_markertick(ObjRecord* marker);
void JOY_indicatortick(ObjRecord* indicator);
void JOY_landingtick(ObjRecord* marker);
// Per step: markers under their targets, and the labels.
void JOY_updatelabels();
void JOY_setlabelmode(int16_t mode);
void JOY_clearnamelabels();
// The text a label shows over the player by the label mode (out holds LABEL_TEXTSIZE bytes); false
// when the mode shows none.
bool JOY_labeltext(const PlayerRec* p, char* out);
// The controller at a position of the active list, -1 when none.
int JOY_listindex(int position);
// The position of a controller in the active list, -1 when not listed.
int JOY_listposition(int controller);
// The 12-bit heading of a controller's stick axes relative to its camera view; -1 when centred.
int32_t JOY_stickdir(int controller);
// The slot of the receiver under the stick of the quarterback's controller in simple mode;
// 255 when no receiver is eligible (also stored in the game state).
uint8_t JOY_stickreceiver(PlayerRec* quarterback);
// The play's receiver at a receiver index 0..4 who may catch: null when none.
PlayerRec* JOY_receiver(int index);
// The name of the controller's button bound to the action bit into out (size bytes, always ended);
// empty when the button has no name.
void JOY_buttonname(int controller, uint32_t button, char* out, size_t size);
// Each frame while aiming: kick-meter pacing and the aim arrow.
void JOY_aimdisplay();
// The aim arrow's angle for an aim vector (x, y) and the player's kicking power (0x7FFF for no player).
int16_t JOY_aimarrowangle(int32_t x, int32_t y);
// The user's analog aim moves a pass's target (relative to the ball).
