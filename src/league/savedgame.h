// The saved game: a match in progress kept as one record ("SVGM", 25104 bytes) and resumed later.
// The record holds both game teams whole, possession, the clock, down and line to gain, weather and
// stadium, the play flags, the controllers in play and the profile names of the two teams. It is
// written into every season-type, franchise and saved-game file, and it heads a saved replay item.
// One record is kept as the loaded saved game; the front end resumes it as a mode function.
#pragma once
#include <cstdint>
#include <span>

#include "engine/environment.h"
#include "league/players.h"

static constexpr uint32_t SAVEDGAME_SIZE = 25104;
static constexpr int SAVEDGAME_NAMESIZE = 11;
static constexpr int SAVEDGAME_CONTROLLERS = 9;   // the list, 0xFF-terminated
static constexpr int SAVEDGAME_SIDES = 8;         // the side of controllers 0..7

// Byte offsets of the stored record (little-endian). The gaps at 25039, 25047 and 25065 are never
// written: they stay 0.
enum : uint32_t {
    SVGO_VALID = 0, SVGO_ARCADE = 1, SVGO_TEAMS = 2, SVGO_NAMES = 24954, SVGO_AUTOSUB = 24976,
    SVGO_POSSESSION = 24978, SVGO_OTHER = 24980, SVGO_ENV = 24982, SVGO_PERIOD = 25037, SVGO_GAP1 = 25039,
    SVGO_SECONDS = 25041, SVGO_CLOCKTICKS = 25043, SVGO_PERIODLENGTH = 25045, SVGO_GAP2 = 25047,
    SVGO_DOWN = 25049, SVGO_LINETOGAIN = 25051, SVGO_DIRECTIONDRAW = 25055, SVGO_POSSESSIONDRAW = 25057,
    SVGO_STADIUM = 25059, SVGO_WEATHER = 25061, SVGO_NIGHT = 25063, SVGO_GAP3 = 25065, SVGO_BALLSPOT = 25067,
    SVGO_PLAYFLAGS = 25083, SVGO_CONTROLLERS = 25087, SVGO_SIDES = 25096
};

// The saved replay item "IRSV": the saved game of the match, then the replay buffer's image.
static constexpr uint32_t REPLAYITEM_SIZE = 180914;
static constexpr uint32_t REPLAYITEM_SAVEDGAME = 0;
static constexpr uint32_t REPLAYITEM_BUFFER = SAVEDGAME_SIZE;

// The record in memory; the stored bytes come from SVGM_tobytes.
struct SavedGame {
    uint8_t valid;          // 1 a match was in progress, 0 empty
    uint8_t arcade;         // the arcade-mode byte
    TeamRecord teams[2];    // game teams 0 and 1; their handles are 0 in a built record
    char names[2][SAVEDGAME_NAMESIZE];   // profile name of each team, empty without one
    uint8_t autosub[2];     // automatic-substitution byte of each team
    int16_t possession;     // the team in possession, 0 or 1
    int16_t other;
    EnvConditions env;
    int16_t period;         // the game phase
    int16_t secondsleft;
    int16_t clockticks;
    int16_t periodlength;
    int16_t down;
    int32_t linetogain;
    int16_t directiondraw;
    int16_t possessiondraw;
    uint16_t stadium;
    uint16_t weather;       // Weather
    uint16_t night;
    int32_t ballspot[4];    // the spot's x and y and the two words kept with it
    uint32_t playflags;
    uint8_t controllers[SAVEDGAME_CONTROLLERS];
    uint8_t sides[SAVEDGAME_SIDES];
};

void SVGM_tobytes(const SavedGame& record, std::span<uint8_t, SAVEDGAME_SIZE> out);
void SVGM_frombytes(std::span<const uint8_t, SAVEDGAME_SIZE> in, SavedGame& record);
// Whether a record read from a file may be loaded: valid 0 or 1, and for a match in progress
// possession 0 or 1, an 0xFF-ended controller list of controllers 0..7, sides 0 or 1, a known
// weather word and stadium, a down from -1 to 4 and team records whose slot numbers are in range.
bool SVGM_acceptable(const SavedGame& record);

// Services of the match and the front end that the saved game reaches; the match and the program
// fill them. A null routine answers: not in the front end, nothing read or written, no session, the
// first button of a question.
struct SavedGameServices {
    bool (*infrontend)();                           // the front end is the current mode function
    // The match's own part of a record (arcade byte, game state fields, draws, ball spot, play
    // flags, controller list and sides) read from the live match, and put back (not the controllers).
    void (*getmatch)(SavedGame& record);
    void (*setmatch)(const SavedGame& record);
    // The active controller list (0xFF-ended) and the side of controllers 0..7.
    void (*setcontrollers)(const uint8_t* list, const uint8_t* sides);
    void (*startmatch)();                           // the match start (GAME_start)
    uint16_t (*entrymode)();
    void (*setentrymode)(uint16_t mode);
    void (*setteams)(uint16_t home, uint16_t away); // the settings' two team words
    int (*yesno)(const char* line1, const char* line2, const char* line3);   // 0 = "YES"
    bool (*connected)();                            // a network session exists
    void (*disconnect)();
    int32_t (*describereplay)(int32_t event, int32_t kind, void* data, uint32_t context);
    void (*controllerselect)();                     // opens controller selection
};
extern SavedGameServices savedgameservices;

void SVGM_build(SavedGame& record);
void SVGM_restore(const SavedGame& record);
// Writes / reads the record as block "SVGM" of a save slot; reading: false when the slot has no
// such block.
void SVGM_write(const SavedGame& record, int slot);
bool SVGM_read(SavedGame& record, int slot);
void SVGM_save(int slot);
// Reads the slot's block into the loaded record: 1; 0 (the loaded record cleared) when the block is
// missing or the record is refused.
int SVGM_load(int slot);
SavedGame& SVGM_record();
bool SVGM_isloaded();
void SVGM_forget();
int SVGM_clear();
// -1 without a loaded game; 0 when one of its teams is a custom team no loaded custom team matches;
// else 1, after giving each matched custom team's current id to the record and the settings.
int SVGM_checkcustomteams();
// One of the loaded game's teams is a custom team.
bool SVGM_hascustomteam();
void SVGM_resume();
bool SVGM_isresuming();
// Set by a restore when the team's playbook choice, flags or profile index differed.
bool SVGM_differs(int side);
void SVGM_applyprofiles();
int32_t SVGM_loadprompt(int32_t event, int32_t kind, void* data, uint32_t context);
