// User profiles: a named user's team, playbook choice and order, depth chart and formation rows,
// 48 custom plays and game records. One table of six records (at most four made here; records 4
// and 5 are for the peer's profiles), loaded from and saved to the profile files of the save
// device, applied to the game teams at the start of a match and to the books as they get ready.
#pragma once
#include <cstdint>

#include "league/depthchart.h"

struct FileCursor;
struct TeamRecord;
struct PlaybookTree;

static constexpr int PROF_RECORDS = 6;
static constexpr int PROF_MAXCOUNT = 4;
static constexpr uint32_t PROF_SIZE = 5007;
static constexpr int PROF_NAMESIZE = 11;
static constexpr int PROF_CUSTOMPLAYS = 24;
static constexpr int PROF_CUSTOMPLAYSIZE = 38;
static constexpr int PROF_FORMATIONS = 55;
static constexpr int PROF_ORDERENTRIES = 660;
static constexpr int PROF_OPTIONPAIRS = 18;
static constexpr int PROF_HEADTOHEAD = 4;
static constexpr uint8_t PROF_NOCONTROLLER = 255;

// Byte offsets of the stored profile record (multi-byte fields little-endian).
enum : uint32_t {
    PROFO_NAME = 0, PROFO_ORDERFLAG = 11, PROFO_SETTING = 12, PROFO_SAVED = 15, PROFO_ROSTERID = 16,
    PROFO_TEAM = 20, PROFO_FORMBASE = 21, PROFO_FORMCOUNT = 22, PROFO_RUN1 = 23, PROFO_RUN2 = 95,
    PROFO_COUNT = 167, PROFO_FLAGWORDS = 168, PROFO_BITS3 = 196, PROFO_DEPTH = 236, PROFO_OFFROWS = 336,
    PROFO_DEFROWS = 774, PROFO_OFFPLAYS = 981, PROFO_DEFPLAYS = 1893, PROFO_FORMORDER = 2805,
    PROFO_PLAYORDER = 2915, PROFO_RECORDS = 4895
};
// Offsets inside the 112-byte game records.
enum : uint32_t {
    GREC_WINS = 0, GREC_LOSSES = 2, GREC_TIES = 4, GREC_WINOWN = 8, GREC_WINOPP = 10, GREC_LOSSOWN = 12,
    GREC_LOSSOPP = 14, GREC_H2H = 16, GREC_H2HSIZE = 24,
    H2H_NAME = 0, H2H_USED = 11, H2H_WINS = 12, H2H_LOSSES = 14, H2H_TIES = 16, H2H_FOR = 20, H2H_AGAINST = 22
};
// Offsets inside a 38-byte custom play.
enum : uint32_t { CPLAY_WORD = 0, CPLAY_NAME = 4 };

// A profile in its stored form: the record is its bytes.
struct UserProfile {
    uint8_t bytes[PROF_SIZE];
};
static_assert(sizeof(UserProfile) == PROF_SIZE);

// Services of the match, the play adjustment panel and the front end that the profiles consult.
// A null routine answers: no controller plays a side, no buffers (nothing compiled or installed),
// switches off, entry mode 0, practice kind 0, nothing to check.
struct ProfileServices {
    int (*controllerside)(int controller);   // the game team the controller plays, -1 none
    uint8_t (*profileswitch)();              // the set-up's profile switch byte
    uint16_t (*practicekind)();              // the practice-kind word of the play editor
    void (*checkunlocks)();                  // CHAL_checkunlocks
    // The play adjustment panel's buffers of game team t, side s (0 offence), custom slot k:
    // the compiled play (361 bytes) and its summary (28 bytes).
    uint8_t* (*compiledplay)(int team, int side, int k);
    uint8_t* (*playsummary)(int team, int side, int k);
    // The compiler: a custom play into a buffer (the header flag set for offence), its summary,
    // the merge of changed receivers and the receiver summary.
    bool (*compileplay)(const uint8_t* play, uint8_t* buffer, bool header);
    bool (*summarise)(const uint8_t* play, uint8_t* summary);
    void (*mergeroute)(const uint8_t* play, uint8_t* compiled);
    void (*defaultscript)(const uint8_t* compiled, uint8_t* summary);
};
extern ProfileServices profileservices;

// ---- six-bit packing of starters ----
// Packs n values (255 = empty, stored as 63) four to three bytes; returns bytes written. A short
// last group repeats the previous group's fourth value.
uint32_t PROF_packvalues(const uint8_t* values, int n, uint8_t* out);
// The inverse; 63 and any value above the last roster slot read as empty (255).
void PROF_unpackvalues(const uint8_t* in, int n, uint8_t* values);

// ---- table and selection ----
void PROF_init();
void PROF_shutdown();
int PROF_count();
UserProfile* PROF_record(int i);
int PROF_listptrs(UserProfile** array);
int PROF_slot();   // the save slot a profile load or save has formatted, -1 none
void PROF_select(int i);
UserProfile* PROF_current();
void PROF_deselect();
bool PROF_hascurrent();
bool PROF_iscurrent(int i);
int PROF_indexof(const UserProfile* record);
// The new record's index, -1 when four exist already.
int PROF_create();
void PROF_delete(int i);
void PROF_commitcurrent();
void PROF_removecurrent();
void PROF_slotof(int controller, int i);
void PROF_assign(int controller, int i);
void PROF_unassign(int controller);
uint8_t PROF_slotid(int i);
void PROF_clearslots();
int PROF_activecount();
UserProfile* PROF_find(int controller);
uint8_t* PROF_recordsofid(int controller);
uint8_t PROF_bumpcounter();
// The peer's profile of game side n (0 or 1; records 4 and 5) and its controller byte, which the
// pre-game exchange fills; null for another n.
UserProfile* PROF_netrecord(int n);
uint8_t* PROF_netcontroller(int n);

// ---- fields of the current profile ----
void PROF_setname(const char* text);
const char* PROF_name(int i);
void PROF_setsetting(uint16_t value);
uint16_t PROF_getcursetting();
uint16_t PROF_getsetting(int i);
uint8_t PROF_getteam();
uint32_t PROF_getrosterid();
void PROF_setrosterid(uint32_t id);
void PROF_setbookflag(uint8_t v);
uint8_t PROF_getbookflag();
void PROF_setformbase(uint8_t v);
void PROF_setformcount(uint8_t v);
uint8_t PROF_getformcount();
uint8_t* PROF_bookforms();
uint8_t* PROF_bookplays();
bool PROF_isunsaved(int i);
void PROF_setcustomplay(int side, int slot, const uint8_t* data);
uint8_t* PROF_customplay(int side, int slot);
bool PROF_customplayname(int side, int slot);
void PROF_clearcustomplays();

// ---- per-profile bits ----
int PROF_getbits(const uint8_t* bytes, int bit, int width);
void PROF_setbits(uint8_t* bytes, int bit, int width, int value);
int PROF_getbits3(int i, int n);
void PROF_setbits3(int i, int n, int v);
uint8_t PROF_getcount(int i);
void PROF_getflagbits(uint32_t* words, int i);
void PROF_setflagbit(int i, int n);

// ---- team settings ----
void PROF_loadteamroster(uint16_t team);
void PROF_applysettings();
void PROF_packrows(const TeamRecord& team);
void PROF_storeteam(const TeamRecord& team);
void PROF_unpackroster(TeamRecord& team);
void PROF_applyrows(TeamRecord& team, int i);
void PROF_applypairs(TeamRecord& team, int i);
void AI_startofplayprofiles(int team);
void PROF_ordernode(const PlaybookTree& tree, const UserProfile& profile, int node, int formation, int depth);
void PROF_installbook(int team, int profile, bool offence, int book);
// Called when a playbook becomes ready: installs the profile of the team (game team 0 or 1) into
// book `book` (0 the offence book, 1 the defence book).
void PROF_applytobook(int team, bool offence, int book);
void PROF_installcustomplays();

// ---- files ----
int PROF_save(FileCursor* cursor, int i, uint32_t file);
int PROF_load(FileCursor* cursor, int i, int n);
int PROF_findfile(const char* name);

// ---- game results ----
void PROF_eachslot();
