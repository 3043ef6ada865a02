// The save-file manager: cursors on save units, the listing's files and their kinds, file names,
// and the whole save and load of each file kind with the user's confirmations and result boxes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/savestore.h"

struct FileCursor {
    uint16_t polls;        // 15 after a reset
    uint32_t flags;        // FILECURSOR_*
    uint16_t unit;
    uint8_t status;        // 0 ready, 2 not usable, 4 under 8 KB free
    uint8_t writestatus;
    uint32_t filecount;
};
enum : uint32_t { FILECURSOR_OPEN = 0x1, FILECURSOR_LISTED = 0x2, FILECURSOR_INTERACTIVE = 0x8 };

enum : int {
    SAVEKIND_SEASON, SAVEKIND_FRANCHISE, SAVEKIND_FANTASY, SAVEKIND_TOURNAMENT, SAVEKIND_SETTINGS,
    SAVEKIND_PROFILE, SAVEKIND_SITUATION, SAVEKIND_REPLAY, SAVEKIND_SAVEDGAME, SAVEKIND_CUSTOMTEAM,
    SAVEKIND_ANY = 10, SAVEKIND_UNKNOWN = -1
};
// Results of the flows.
enum : int { SAVERESULT_DONE = 0, SAVERESULT_REFUSED = 2, SAVERESULT_FAILED3 = 3, SAVERESULT_FAILED = 4,
             SAVERESULT_NOROOM = 6 };
static constexpr int SAVE_NOTFOUND = -7;
static constexpr uint32_t SAVEFILE_OVERWRITE = 0x80000000u;   // file argument: overwrite listed file n

extern const SaveLayout savelayout_franchise;
extern const SaveLayout savelayout_profile;
extern const SaveLayout savelayout_situation;

// Services of the modes, the interface and the settings that the flows use, set at start-up by
// the program. A null routine gives the non-interactive answer: a box answers its first button,
// nothing is loaded, gathered or shown, no mode record is active.
struct SaveFileServices {
    // Shows a box of lines and buttons; the index of the button chosen.
    int (*messagebox)(const char* const* lines, int linecount, const char* const* buttons, int buttoncount);
    void (*openwaitbox)();
    void (*closewaitbox)();
    void (*stepframe)();
    void (*flushevents)();
    void (*setappstate)(int state);
    // Mode records: a franchise is loaded; the in-use markers of the season (0xA55A), tournament
    // (0x5AA5) and fantasy (0xA5A5) records, and clearing all three.
    bool (*franchiseloaded)();
    uint16_t (*marker)(int which);   // 0 season, 1 tournament, 2 fantasy
    void (*clearmarkers)();
    int (*franchiseslot)();
    int (*profileslot)();
    // Gathering and taking back the records of a kind.
    void (*franchisesave)();
    void (*seasonsave)();
    void (*situationget)(uint8_t* record);
    void (*franchiseclose)();
    void (*flushplayers)();
    void (*franchiseformat)();
    void (*seasonload)();
    void (*franchiseload)();
    void (*situationsetup)(const uint8_t* record);
    // The settings record (subsystem 11).
    void (*saveusersettings)();
    void (*loadusersettings)();
    void (*applyusersettings)();
    void (*resetusersettings)();
    // Default-name data: season (custom teams, week), franchise (phase, year, week), fantasy week,
    // tournament round, situation and saved-game team names.
    bool (*customseason)();
    int (*seasonweek)();
    void (*franchisedate)(int* phase, int* year, int* week);
    int (*fantasyweek)();
    int (*tournamentround)();
    void (*situationteams)(char* first, char* second, size_t size);
    void (*gameteamname)(int side, char* name, size_t size);
};
extern SaveFileServices SaveFileHooks;

// Cursor and unit
uint32_t SAVE_begin(FileCursor* cursor, bool interactive);
void SAVE_opendev(FileCursor* cursor);
void SAVE_nextdev(FileCursor* cursor, int direction);
void SAVE_selectdev(FileCursor* cursor, int unit);
void SAVE_devstatus(FileCursor* cursor);
bool SAVE_poll(FileCursor* cursor);
void SAVE_close(FileCursor* cursor);
void SAVE_end(FileCursor* cursor);
void SAVE_unitname(int unit, char* name, char* extra);
void SAVE_setinteractive(FileCursor* cursor, bool on);

// Files
int SAVE_kindof(const SaveDirEntry* entry);
int SAVE_kindat(FileCursor* cursor, int index);
int SAVE_countkind(FileCursor* cursor, int kind);
int SAVE_findnth(FileCursor* cursor, int kind, int n);
int SAVE_findname(FileCursor* cursor, int kind, const char* name);
void SAVE_displayname(const SaveDirEntry* entry, char* text, int width);
void SAVE_rawname(const SaveDirEntry* entry, char* text, size_t size);
void SAVE_copyname(const SaveDirEntry* entry, char* text, int length);
const char* SAVE_kindtext(int kind);
void SAVE_defaultname(char* name, size_t size, int kind);
void SAVE_setext(char* text, size_t size, int kind);
// Raises the fourth extension character until no listed file has the name; false when the
// characters run out (past "Z").
bool SAVE_uniquename(char* fullname);
bool SAVE_nameexists(const char* fullname);
uint32_t SAVE_kindimagesize(int kind);
const SaveLayout* SAVE_kindlayout(int kind);
int SAVE_setresult3();

// Flows
int SAVE_savekind(FileCursor* cursor, uint32_t file, const char* name, int kind);
int SAVE_savefile(FileCursor* cursor, uint32_t file, const char* name, int kind);
int SAVE_load(FileCursor* cursor, int file, bool ask);
int SAVE_writesettings(FileCursor* cursor, bool interactive);
void SAVE_loadsettings();
void SAVE_applydefaults();
void SAVE_savesettings();
int SAVE_cansave(int kind);
int SAVE_reportsave(int kind, int result);
