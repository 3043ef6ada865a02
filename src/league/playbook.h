// Team playbooks: two books loaded asynchronously into fixed buffers (0 the offence of the team in
// possession, 1 the defence of the other team), read in place through checked base-plus-offset
// accessors; a three-level cursor over a book's tree; the reserved custom entries; play diagrams
// drawn from symbol sheets of the same archive.
//
// A book is one archive entry; every pointer field in it is a 32-bit byte offset from the entry's
// start. The offsets stay as stored: the first use of a loaded book checks every one of them
// against the entry's size ("fix-up"), and a book with an offset outside the entry is refused with
// a message and reads as empty.
#pragma once
#include <cstdint>

// Buffer sizes the match start and the profile set-up pass.
enum : uint32_t { PLAYBK_OFFENCESIZE = 134000, PLAYBK_DEFENCESIZE = 18000 };
// The playbook archive: "playbook.dat", 134 entries. Books: offence index + 61 and defence index + 93
// (arcade layout + 96 and + 128); 130 the play-calling scripts; 131..133 the symbol sheets.
inline constexpr const char* PLAYBK_ARCHIVE = "playbook.dat";
enum : uint32_t {
    PLAYBK_ARCHIVEENTRIES = 134,
    PLAYBK_OFFENCEBASE = 61,
    PLAYBK_DEFENCEBASE = 93,
    PLAYBK_ARCADEOFFENCEBASE = 96,
    PLAYBK_ARCADEDEFENCEBASE = 128,
    PLAYBK_SCRIPTENTRY = 130,
    PLAYBK_SHEETENTRY = 131,
    PLAYBK_BOOKS = 32,  // playbook indexes 0..31 (31 the league-wide book)
};
enum : int { PLAYBK_SHEETS = 3, PLAYBK_CUSTOM = 24, PLAYSLOT_SIZE = 128, PLAYSPOTS_SIZE = 25, PLAYBK_OPTIONS = 18, SHEET_ROWS = 7 };

// Byte offsets inside a PlaySlot.
enum : int {
    SLOT_FORMATIONNAME = 0,
    SLOT_SETNAME = 1,
    SLOT_FLAGS = 2,
    SLOT_VALUE = 3,
    SLOT_KEY1 = 4,
    SLOT_KEY2 = 5,
    SLOT_PERSONNEL = 6,
    SLOT_PLACEMENT = 28,
    SLOT_MIRRORED = 72,
    SLOT_NIBBLES = 116,
    SLOT_SPOTS = 124,
};
// Slot flag bits.
enum : uint8_t { SLOTF_TYPE = 0x0F, SLOTF_NOFLIP = 0x40 };
// Play word bits of a play header.
enum : uint16_t { PLAYW_SLOT = 0x1FFF, PLAYW_KIND = 0x6000, PLAYW_PACKED = 0x8000 };
enum : uint16_t { PLAYKIND_PASS = 1, PLAYKIND_RUN = 2, PLAYKIND_KICK = 3 };
// Play header: name index, play word, reads or hole, then 11 scripts.
enum : int { PLAYHDR_NAME = 0, PLAYHDR_WORD = 2, PLAYHDR_READS = 4, PLAYHDR_SCRIPTS = 9 };
// Play data (diagram part): symbols, then the mark byte.
enum : int { PLAYDATA_MARK = 11, PLAYDATA_SINGLE = 0x90 };
// The team record's play-call table: two runs of 19 pairs of 16-bit values {defence, offence}.
enum : uint32_t { TEAM_PLAYCALLRUN1 = 12256, TEAM_PLAYCALLRUN2 = 12332 };

// A replacement tree handed with a book load: a block whose tree offsets count from its start
// (the tree itself begins at offset 0).
struct PlaybookTreeBlock {
    uint8_t* base;
    uint32_t size;
};

// A tree as the cursor and the play-calling screen read it: base + offsets, checked against size.
struct PlaybookTree {
    uint8_t* base;
    uint32_t size;
    uint32_t offset;  // of the tree header
};

struct PlaybookCursor {
    int16_t book;       // buffer 0 or 1
    int16_t node[3];    // level 0 the root, levels 1 and 2 follow the chosen entries
    int16_t pos[3];     // chosen entry at each level
    uint8_t spare;
    uint8_t side;       // 0 offence book, 1 defence book
};

// Services of higher layers the module calls; an empty slot does nothing.
struct PlaybookServices {
    // The play-calling scripts, handed over at every open (null at close).
    void (*setscripts)(const uint8_t* block, uint32_t size);
    // True while the front end is the current mode (books then skip the profiles).
    bool (*infrontend)();
    // The user profiles install their custom plays and saved order into a ready book.
    void (*applytobook)(int team, bool offence, int n);
    // The game team (0 or 1) in possession of the ball.
    int (*possession)();
    // The first active controller of the team in possession, -1 when none.
    int32_t (*possessioncontroller)();
    // The bar graphic's own draw list (made when it has none) and the shift of its primitives.
    bool (*hasdrawlist)(void* bar);
    void (*owndrawlist)(void* bar);
    void (*shiftcommands)(void* bar, int32_t dx, int32_t dy, uint32_t flags);
    // The renderer's glyph painter (GOBJ_setpen, GOBJ_drawglyph, GOBJ_drawglyphmirror): diagram
    // symbols go into the picture as every 4-bit image of the renderer holds its pixels.
    void (*setpen)(uint8_t pen);
    void (*drawglyph)(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, const uint8_t* glyph);
    void (*drawglyphmirror)(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, const uint8_t* glyph);
};
extern PlaybookServices playbookservices;

// ---- opening and loading ----
bool PLAYBK_open(uint32_t size0, uint32_t size1, uint16_t archive, uint32_t scriptentry, uint32_t sheetentry);
bool PLAYBK_open1(uint32_t size0, uint32_t size1, uint16_t archive, uint32_t scriptentry, uint32_t sheetentry);
void PLAYBK_close();
void PLAYBK_closeall();
uint8_t PLAYBK_state();
// Start loading a book; false when the same entry is already there for the same team (or the load
// is refused: module closed, entry larger than the buffer).
bool PLAYBK_loadbook0(int32_t entry, const PlaybookTreeBlock* tree, uint8_t team);
bool PLAYBK_loadbook1(int32_t entry, const PlaybookTreeBlock* tree, uint8_t team);
// Hands a caller's buffer of size bytes to book record n; returns the old buffer.
uint8_t* PLAYBK_setbuffer(uint8_t* buffer, uint32_t size, int n, bool freeold, uint8_t fixed);
uint8_t PLAYBK_loaded(int n);
// The ready book of buffer n (null when it has none or it was refused), and its size.
uint8_t* PLAYBK_book(int n);
uint8_t* PLAYBK_header(int n);
uint32_t PLAYBK_booksize(int n);
// The play-calling script block of the open module.
const uint8_t* PLAYBK_scripts(uint32_t* size);

// ---- reading a book ----
uint32_t PLAYBK_slotcount(int n);
uint8_t* PLAYBK_slot(int n, uint32_t i);
uint8_t* PLAYBK_slotpersonnel(int n, uint32_t i);
const uint8_t* PLAYBK_slotdata(int n, uint32_t i);
uint8_t* PLAYBK_slotforteam(int team, uint32_t i);
const char* PLAYBK_formationname(int n, uint32_t i);
const char* PLAYBK_slotsetname(int n, uint32_t i);
bool PLAYBK_slotusable(int n, uint32_t i);
uint32_t PLAYBK_playcount(int n);
uint8_t* PLAYBK_playhdr(int n, uint32_t index);
// The bytes readable from play `index`'s header on (to the end of the book, or of the custom play).
uint32_t PLAYBK_playhdrsize(int n, uint32_t index);
const uint8_t* PLAYBK_playdata(int n, uint32_t index);
uint32_t PLAYBK_findplay(int n, uint32_t slot);
uint32_t PLAYBK_formationcount(int n);
// A formation record: u16 count, 2 bytes, then count entries {u16 play word, weight, spare}.
const uint8_t* PLAYBK_formation(int n, uint32_t i);
uint32_t PLAYBK_namecount(int n);
const char* PLAYBK_name(int n, uint32_t i);
PlaybookTree PLAYBK_info(int n);
bool PLAYBK_iscustom(int n);
uint16_t PLAYBK_audible(int n, uint32_t i);
void PLAYBK_toteam(uint8_t* teamrecord, int n);
uint8_t PLAY_slotnibble(const uint8_t* slot, int player);
void PLAYBK_prepare(int n, uint32_t count);
// The profiles' custom plays: header (a compiled play of PLAYBK_COMPILEDSIZE bytes) and data of
// reserved play k, and reserved name k.
enum : uint32_t { PLAYBK_COMPILEDSIZE = 361 };
void PLAYBK_setcustomplay(int n, uint32_t k, uint8_t* header, const uint8_t* data);
void PLAYBK_setcustomname(int n, uint32_t k, const char* name);
const char* PLAYBK_safename(const char* name);

// ---- the tree ----
uint16_t PLAYBK_treenodecount(const PlaybookTree& tree);
// Book n is checked again at its next use (after its bytes were rewritten in place); a book that
// fails the check is refused from then on.
void PLAYBK_recheck(int n);
// Node i of a tree: u16 entry count, 2 bytes, entries of 4 bytes {flags, b, u16 w}; null when bad.
uint8_t* PLAYBK_treenode(const PlaybookTree& tree, int32_t i);
// Option entry i (0..17): {u16 value, byte value, byte}; null when bad.
const uint8_t* PLAYBK_treeoption(const PlaybookTree& tree, uint32_t i);

// ---- cursor ----
void PLAYBK_cursorinit(PlaybookCursor* cursor, int16_t root, int n);
void PLAYBK_cursorset(PlaybookCursor* cursor, int level, int16_t i);
int16_t PLAYBK_cursorlevel(const PlaybookCursor* cursor, int level);
uint16_t PLAYBK_cursorcount(const PlaybookCursor* cursor, int level);
uint8_t* PLAYBK_cursorrec(const PlaybookCursor* cursor, int level);
uint8_t* PLAYBK_cursorcur(const PlaybookCursor* cursor, int level);
int32_t PLAYBK_cursorget(const PlaybookCursor* cursor, int level);
void PLAYBK_cursorpair(const PlaybookCursor* cursor, int level, uint16_t* w, uint8_t* b);
const char* PLAYBK_cursorname(const PlaybookCursor* cursor, int level);
const char* PLAYBK_entryname(const PlaybookCursor* cursor, int kind, uint32_t i);

// ---- diagrams ----
// A 4-bit picture: two pixels per byte, the even pixel in the low nibble, rows of (width + 1) / 2 bytes.
struct DiagramPicture {
    uint16_t width;
    uint16_t height;
};
void PLAYDIAG_draw(const DiagramPicture* picture, uint8_t* pixels, const uint8_t* spots, const uint8_t* data, int n);
void PLAYDIAG_drawalt(const DiagramPicture* picture, uint8_t* pixels, const uint8_t* spots, const uint8_t* data,
                      int n);
void PLAYDIAG_setoffset(int16_t y);
void PLAYDIAG_setscale(int32_t scale);
void PLAYDIAG_setroutes(bool on);
bool PLAYDIAG_routeson();
// Glyph i of a row of the current sheet: width at byte 2, height at byte 3, bits from byte 4.
const uint8_t* PLAYDIAG_symbol(int row, uint32_t i);
void PLAYDIAG_setsheet(int k);
int PLAYDIAG_currentsheet();
const uint8_t* PLAYDIAG_routesymbol(uint32_t slot);
void PLAYBK_setaudiblekind(uint32_t slot, uint8_t value);
// The mark kinds of the last drawing of a variant (0 ordinary, 1 mirrored): 2 bytes per player.
const uint8_t* PLAYDIAG_marks(int variant);
void UI_setbar(void* bar, int32_t value, int32_t width);
