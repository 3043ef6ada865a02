// The front end as a mode function, and the match set-up it fills.
#pragma once
#include <cstddef>
#include <cstdint>

struct ObjList;
struct ObjTypeTable;

// The front end's object type table.
extern const ObjTypeTable* frontendobjtypes;

// What kind of match is set up or played.
extern uint16_t EntryModeWord;
// Entry modes the match tests (besides ENTRYMODE_DEMO 4 and ENTRYMODE_PRACTICE 13).
enum : uint16_t { ENTRYMODE_SEASON = 1, ENTRYMODE_EXHIBITION = 2, ENTRYMODE_TOURNAMENT = 5, ENTRYMODE_FANTASY = 9,
                  ENTRYMODE_QUIT = 10, ENTRYMODE_REPLAYFILE = 11, ENTRYMODE_SITUATION = 14, ENTRYMODE_OTHER15 = 15 };
// The set-up: the two chosen teams (`hometeam` fills game team side 0, `awayteam` side 1), the
// stadium, the quarter length in seconds.
extern int16_t hometeam;
extern int16_t awayteam;
extern int32_t setupstadium;
extern int32_t setupquarterlength;
// Tells the front end that the save store is ready.
extern int32_t savestoreready;
// The object lists of the front end and the match, and the network set-up words.
extern ObjList* frontendobjlist;
extern ObjList* matchobjlist;
extern int32_t netsetupwords[4];

// The match words the front end chooses: stadium, weather (0 clear, 1 rain, 2 wind, 3 snow), night.
extern uint16_t matchstadium;
extern uint16_t matchweather;
extern uint16_t nightgame;
// The image variants (0..2) of the stadium model's two dressed parts; 0 is the normal look.
extern uint8_t stadiumdressing[2];
// Asks the next visit of the front end to play a demo match instead of opening a menu.
extern uint8_t demorequest;

void runfrontend();

// The play editor's record: the custom play being edited (38 bytes) and the fields the play
// adjustment panel reads and writes while the play is practised.
struct PanelState;
struct EditorRecord {
    uint8_t custom[38];
    PanelState* panel;
    uint8_t rebuilt;        // 0 until the play was rebuilt once
    uint8_t sidekind;
    uint8_t second;         // also set on every rebuild
    uint8_t mode;           // 1 or 2
    uint8_t artside;        // the play art's side
};
extern EditorRecord editorrecord;
// The exhibition quick start's set-up: two different league teams drawn on stream 0, entry mode 2,
// the arcade style, no tutorial, the home team's stadium and the two game teams.
void exhibitionquickstart();
// The controllers placed on CONTROLLER SELECT in the order placed (255 ends the list; 8 at most) and
// the side each plays (1 the visiting team, 0 the home team).
extern uint8_t ControllerSelectList[9];
extern uint8_t controllerteamside[8];
// CONTROLLER SELECT's accept: streams 0 and 6 take stream 1's state, the placed controllers become
// the match's active list with their sides, and coach mode saves their bindings.
void startmatchfromcselect();
// Weather and time of day of an exhibition or demo match at the team's stadium (stream 0).
void rollweather(int team, int stadium);
// Copies the match options of the settings into the match about to be played.
void applymatchsettings();
// Starts the match set up above: two passes into the match mode, the teams, the settings, the
// stadium and the weather given (screen rigs start their matches through it too).
void beginmatch(uint16_t weather, uint16_t night);

// The wait overlay shown during long loads, and one pass of the main loop from inside a screen or
// loader (reads the controllers, updates and draws the display, runs the due tasks).
void openwaitbox();
void closewaitbox();
bool iswaitboxopen();
void stepframe();

// Match settings the league reads: the user settings' skill level (0 rookie .. 3 the highest) and
// the arcade-style flag of the match set-up.
uint8_t skilllevelsetting();
bool arcadestylesetting();
// The set-up's profile switch byte: set, user profiles do not change the teams' rows.
uint8_t profileswitchsetting();
// Opens controller selection (CONTROLLER SELECT) from the load screen.
void controllerselectitem();
// The match style byte of the match set-up: 0 traditional, 1 arcade, 2 one button.
extern uint8_t matchstyle;

// The custom uniform editor: whether it is the current pane, and its helmet choice (0 regular,
// 1 custom).
bool isuniformeditoractive();
int32_t getuniformeditorhelmet();

// Money text of an amount in units of 50,000 (amounts below 4 count as 4): "$200K" .. "$950K",
// then "$1.000M" .. "$99.950M", from 2,000 units "$100.00M".
void formatmoney(int32_t amount, char* out, size_t size);
