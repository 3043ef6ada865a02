// The saved replay item: the last recorded play kept as item "IRSV" of the replay save slot (the
// match's saved-game record, then the whole replay buffer), viewed later from a match's menus, and
// the load screen's description of such a file.
#pragma once
#include <cstdint>

#include "league/savedgame.h"

// What the item's saved-game part tells about the play, read from its bytes.
struct ReplayItemInfo {
    char teams[2][4];      // the abbreviations, at most 3 characters, terminated
    int16_t phase;
    int16_t seconds;
};

// Services the match fills: the scene rebuilt for the teams, weather and stadium the game state now
// holds (null: nothing is rebuilt).
struct ReplayFileServices {
    void (*rebuildscene)();
    // A match for a replay viewed from the front end, built from the restored saved game with nothing
    // of the play started (false: none could be started), and its end back to the front end. Null:
    // a saved replay is not shown outside a match.
    bool (*startmatch)();
    void (*endmatch)();
};
extern ReplayFileServices replayfileservices;
// The match's rebuild: the stadium, field, end zones, sky and weather, and both sides' team textures,
// made again for the stadium, weather and teams the game state holds.
void REPLAY_rebuildscene();

// Fills the item from the live match and writes it: 1 when the write succeeded, else 0.
int32_t REPLAY_savefile();
// The item's bytes from the live match (REPLAYITEM_SIZE bytes); false without a replay buffer.
bool REPLAY_builditem(uint8_t* item);
// Whether an item may be loaded: its saved game passes the saved game's checks and its buffer is a
// playable recording. The saved game is returned in record when given.
bool REPLAY_checkitem(const uint8_t* item, SavedGame* record);
// The abbreviations, phase and clock of an item's saved-game part.
void REPLAY_iteminfo(const uint8_t* item, ReplayItemInfo* info);
// The one-line description of an item for a month and day, into out (at most size bytes).
void REPLAY_describeitem(const uint8_t* item, int month, int day, char* out, uint32_t size);
// Reads the item and shows it; false when nothing was shown (a missing, unreadable or refused item
// leaves the match and the save as they were). Inside a match the match is put back after; from the
// front end (no replay buffer) a match is started for the item and ended after.
bool REPLAY_loadfile();
// The front end's mode function for entry mode 11: the loaded replay file shown, then the front end.
void REPLAY_filemode();
// Set while a loaded replay is on the screen.
bool REPLAY_loadingfile();
