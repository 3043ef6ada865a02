// Custom teams: the user's own teams, each saved as a custom-team file ("CTEM"), loaded into one
// array and numbered after the roster file's teams: the k-th loaded team (k = 0 for the newest) has
// the id ROST_teamcount + k. Before a network game the two machines exchange their teams' headers on
// the 'cust' channel and both list the joining machine's teams before the host's. The store also
// keeps the one record being edited.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "league/depthchart.h"
#include "league/players.h"

struct ObjRecord;
struct CustomTeamParts;

static constexpr uint32_t CUSTOMTEAM_SIZE = 5404;
static constexpr uint32_t CUSTOMTEAM_UNIFORMSIZE = 1024;

// A custom team in its stored form: the "CTEM" block is this record whole. Multi-byte fields are
// little-endian, which is the native order of every machine we build for. The loaded list's links
// are kept beside the records, never in these bytes.
#pragma pack(push, 1)
struct CustomTeam {
    uint8_t link[4];                // 0: the list link of the original format; always 0
    uint16_t flags;                 // 4: CUSTOMFLAG_*
    uint16_t options;               // 6: CUSTOMOPT_*; 5 in a new team
    TeamHeader header;              // 8: byte 0 the team id, renumbered at every load
    uint8_t ids[2 * ROSTER_SLOTS];  // 119: the team entry's ids, little-endian
    uint16_t uniformteam;           // 229: base uniform team: the standard team whose art the uniforms use
    uint8_t uniform[2][CUSTOMTEAM_UNIFORMSIZE];  // 231 home, 1255 away
    DepthChart chart;               // 2279
    int16_t order[ROSTER_SLOTS];    // 2379: slot number of a used slot, -1 for a free one
    PlayerEntry players[ROSTER_SLOTS];  // 2489: used slots first
};
#pragma pack(pop)
static_assert(sizeof(CustomTeam) == CUSTOMTEAM_SIZE);
static_assert(offsetof(CustomTeam, header) == 8 && offsetof(CustomTeam, uniformteam) == 229);
static_assert(offsetof(CustomTeam, uniform) == 231 && offsetof(CustomTeam, chart) == 2279);
static_assert(offsetof(CustomTeam, order) == 2379 && offsetof(CustomTeam, players) == 2489);
static_assert(std::endian::native == std::endian::little, "the stored record is read in place");

static constexpr uint16_t CUSTOMFLAG_SPECIAL = 0x20;  // always valid, no uniform data
static constexpr uint16_t CUSTOMFLAG_PEER = 0x40;     // received from the network peer, never sent back
// Show the extra-player team's art instead of the base uniform team's.
static constexpr uint16_t CUSTOMOPT_EXTRAART = 0x10;
static constexpr uint16_t CUSTOMOPT_DEFAULT = 5;
static constexpr int CUSTOM_MAXTEAMS = 31;      // loaded without a peer
static constexpr int CUSTOM_MAXNETTEAMS = 15;   // each side's teams in a network game
static constexpr int CUSTOM_MINPLAYERS = 22;
static constexpr uint16_t CUSTOM_NOTEAMID = 220;  // the last custom team id when none is loaded

// The 'cust' channel's key and messages.
static constexpr uint32_t NETKEY_CUSTOMTEAMS = 0x63757374;  // 'cust'
enum : uint8_t { CUSTMSG_BEGIN, CUSTMSG_TEAM, CUSTMSG_END };
static constexpr uint32_t CUSTMSG_BEGINSIZE = 2;
static constexpr uint32_t CUSTMSG_TEAMSIZE = 114;
static constexpr uint32_t CUSTMSG_ENDSIZE = 4;
static constexpr uint32_t CUSTMSG_HEADERBYTES = 109;  // header bytes a team message carries
static constexpr uint32_t CUSTOM_RECEIVESLOT = 226;   // receive buffer bytes per announced team

// Services of the network layer, the message boxes and the display that the store calls, filled by
// the program at start-up (they sit above the league). A null routine answers: no session, no
// channel, nothing shown, no picture.
struct CustomTeamServices {
    int (*netstate)(int code);   // NET_isstate: 2 the joining side, 3 the hosting side
    // Registers the 'cust' handler with customteamnetcallback as its receive routine; unregisters it.
    void (*addhandler)();
    void (*removehandler)();
    // Sends one message through the 'cust' handler; false when the channel has no handler.
    bool (*send)(const uint8_t* message, uint32_t length);
    // An OK box of three lines (MSGBOX_ok).
    void (*messagebox)(const char* line1, const char* line2, const char* line3);
    // The custom teams' picture object (display kind 289) made unlinked with the settings' font
    // archive current and marked changed; handing it back to the display's object list (OBJ_link).
    ObjRecord* (*makeimage)();
    void (*handimage)(ObjRecord* image);
};
extern CustomTeamServices customteamservices;

// ---- life cycle and the loaded list ----
void initcustomteams();
void freecustomteams();
// Reloads every valid custom-team file of the save unit (and the peer's teams), sends the local
// teams to the peer and numbers them.
void loadcustomteams();
// The load/save screen's caller routine: event 3 reloads all teams, event 6 the edited one; 0.
int customteamsavecallback(int event);
// Replaces the record array by one for n records (at least 1), zero-filled and all free.
void alloccustomteams(int n);
void freecustomteamarray();
// Empties the list and makes every record of the array free again.
void clearcustomteams();
// Takes the next free record (zero-filled) and links it at the head of the list; null when none is
// free.
CustomTeam* newcustomteamslot();
// Writes the ids into the headers in list order.
void numbercustomteams();
int countcustomteams();
// 220 when no custom team is loaded, else ROST_teamcount - 1 + count.
uint16_t lastcustomteamid();

bool iscustomteam(uint16_t teamid);
// The loaded custom team with that id; null for a standard id or one beyond the list.
CustomTeam* customteambyid(uint16_t teamid);
CustomTeam* getcustomteam(uint16_t teamid);
// The loaded custom team's team entry; null for a standard id or one beyond the list.
const TeamEntry* getcustomteamentry(uint16_t teamid);
// The id itself for a standard team; a custom team's base uniform team, 153 when it is not loaded.
uint16_t getuniformteam(uint16_t teamid);
// The home (0) or away (1) uniform data; null for a missing or special team.
uint8_t* getcustomteamuniform(uint16_t teamid, int away);
// Valid: special, or at least 22 players and a complete depth chart; with `explain` each failure is
// shown in a box.
bool checkcustomteam(const CustomTeam* record, bool explain);
bool checkcustomteambyid(uint16_t teamid, bool explain);
// The first loaded team whose given parts are equal byte for byte: the 2050 bytes from the base
// uniform team on, the 111-byte header but its id byte, the 2915 bytes of player records, the 110
// bytes of order values. A null part is not compared; null when none matches.
CustomTeam* findcustomteam(const uint8_t* uniform, const uint8_t* header, const uint8_t* players,
                           const uint8_t* order);
// The first loaded team a game team was made from: the same header but its id byte, order values
// equal to the game team's ids and the same player records, streak ratings (2-14, 16, 17) aside.
CustomTeam* findcustomteamofgame(const TeamRecord& team);
bool customteamsenabled();
void enablecustomteams(bool on);
// The one picture object shown for every custom team, made at the first call; null when it can't be
// made. Forgetting drops the cached pointer without freeing the object.
ObjRecord* getcustomteamimage();
void forgetcustomteamimage();

// Copies a loaded custom team's players (order, records, depth chart) for a game team: a free
// slot's order value is -1 and its record empty; false when not loaded.
bool getcustomteamparts(uint16_t teamid, CustomTeamParts& out);
// Reads a custom team's used player records into `records` (room for 55): the number read, or -1
// when the id is not a custom team's.
int readcustomteamplayers(uint16_t teamid, PlayerEntry* records);

// ---- the record being edited ----
// The edited record, a default one made first when there is none.
CustomTeam* getcurrentcustomteam();
bool iseditingcustomteam();
// Replaces the edited record by a new default one.
CustomTeam* newcustomteam();
void freecustomteamrecord(CustomTeam* record);
// Writes the edited record (a zeroed one when none is edited) as block "CTEM" of the custom-team
// save slot; reads it back into the edited record.
void savecustomteam();
void loadcustomteam();
// An edited, non-special, valid team exists (explained) and fewer than 31 teams are loaded.
bool cansavecustomteam();
// The edited team's header name text from byte 22 (at most 20 characters), "CUSTTEAM" when empty.
void getcustomteamname(char* name, size_t size);
void initdefaultcustomteam(CustomTeam* record);

// ---- players of a custom team ----
void clearplayerentry(PlayerEntry* entry);
bool isplayerentryused(const PlayerEntry* entry);
// Used slots from slot 0 up to the first unused one; 0 for a special team.
int countteamplayers(const CustomTeam* record);
// Copies the player into the first unused slot k and sets order value k to k; that slot, -1 when
// the team is full.
int addcustomteamplayer(CustomTeam* record, const PlayerEntry* player);
// Empties all 55 slots and adds the records of the listed ids (0xFFFF none) in order.
void setcustomteamplayers(CustomTeam* record, const uint16_t* ids);
// The slot of the (n+1)-th used slot whose position byte is `position` (0xFFFF: any); -1 when none.
int findcustomteamplayer(const CustomTeam* record, int n, uint16_t position);
PlayerEntry* getcustomteamplayer(CustomTeam* record, int n, uint16_t position);
// Removes that player: later records move down, order values are the slot numbers again and the
// depth chart loses the slot.
void removecustomteamplayer(CustomTeam* record, int n, uint16_t position);
void buildcustomteamdepth(CustomTeam* record);

// ---- network transfer ----
void sendcustomteams();
// Sends the begin message; false when the channel has no handler.
bool sendcustomteamcount(int count);
void sendcustomteamentry(int index, const CustomTeam* record);
void sendcustomteamend();
// The 'cust' receive routine.
void customteamnetcallback(const uint8_t* message, uint32_t length);
void addpeercustomteams(int n);
void addpeercustomteam(int index, CustomTeam* record);
void mergepeercustomteams(int n);
// The local teams in loading order (oldest first); their count. `array` holds countcustomteams().
int listlocalcustomteams(CustomTeam** array);
void endcustomteamtransfer();
void freecustomteamtransfer();
int peercustomteamcount();
