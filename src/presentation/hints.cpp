/*
 * Shows tutorial hints in a modal box during a match. HINT_request notes a hint if HINT_allowed
 * agrees, and HINT_update later runs HINT_next to pick the text and build the box, HINT_modal to
 * loop until it is closed, and HINT_close to tidy up. The texts come from an offence or a defence
 * table, which share one buffer and which HINT_loadtext swaps. All of it works on the single hint
 * state, and input, frame and controller queries go through hintservices so they can be replaced.
 * HINT_load must run before the tables are loaded, and HINT_free releases everything.
 */
#include "presentation/hints.h"

#include <cstdio>
#include <cstring>

#include "audio/sound.h"
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "engine/texttables.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "match/humancontrol.h"
#include "match/hotroutes.h"
#include "match/playcalls.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/display.h"
#include "presentation/results.h"
#include "render/views.h"
#include "ui/graphicobjects.h"
#include "ui/pointer.h"

namespace {

constexpr uint32_t HINTLIB_TABLESIZE = 24;       // two 12-byte entries
constexpr int32_t CURSORMODE_HINT = 14;
constexpr int32_t CLOSE_VOLUME = 105, CLOSE_PAN = 16;
constexpr uint32_t ALLUSED = (1u << HINT_COUNT) - 1;
constexpr int BUTTONNAMES = 10;

// The number is the first of a run of strings; the record's count is added to it to find the one
// due next.
constexpr TextRef ref(uint32_t number) { return TEXT_ref(HINT_TEXTKEY, number); }

// The alternatives of each hint, one run per hint ending with its kind-1 record.
HintRec defencehints[] = {
    {ref(1), 0, 1},                                  // hint 0
    {ref(24), 0, 2}, {ref(11), 0, 1},                // hint 1
    {ref(35), 0, 2}, {ref(33), 0, 1},                // hint 2
    {ref(49), 0, 2}, {ref(38), 0, 1},                // hint 3
};
HintRec offencehints[] = {
    {ref(12), 0, 2}, {ref(1), 0, 1},                 // hint 0
    {ref(72), 0, 2}, {ref(44), 0, 3}, {ref(15), 0, 1},  // hint 1
    {ref(86), 0, 1},                                 // hint 2
    {ref(94), 0, 2}, {ref(90), 0, 1},                // hint 3
};
// The first record of each hint in its set.
constexpr int HINTSTART[HINT_SETS][HINT_COUNT] = {{0, 1, 3, 5}, {0, 2, 5, 6}};
// Must follow the record arrays: offence hint 1 starts at record 2 and runs through record 4, its
// kind-1 record.
constexpr int HINTRECORDS[HINT_SETS] = {int(std::size(defencehints)), int(std::size(offencehints))};

// The four name lists are parallel: the same index is the same button for each device, so they
// must keep equal order and length.
const char* const KEYBOARDNAMES[BUTTONNAMES] = {"S", "D", "F", "E", "W", "R", "A", "G", "T", "ARROW KEYS"};
const char* const PADNAMES[BUTTONNAMES] = {"R", "Y", "G", "B", "L1", "L2", "R1", "R2", "SELECT", "D-PAD"};
const char* const STICKNAMES[BUTTONNAMES] = {"X", "A", "B", "Y", "L", "Z", "R", "C", "M", "D-PAD"};
const char* const NUMBERNAMES[BUTTONNAMES] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "D-PAD"};

// loadstate is 0 for no table, 1 while loading, 2 for offence and 3 for defence.
struct HintState {
    uint8_t requested;
    uint8_t set;
    uint32_t tick;
    uint16_t archive;
    int32_t loadstate;
    uint8_t* buffer;
    uint32_t buffersize;
    uint32_t tablesize;          // bytes of the table in the buffer
    ObjRecord* box;
    char (*lines)[128];
    int16_t linecount;
    int16_t first;
    int16_t sliderrange;
    bool open;
    bool blocked;
    int8_t shownhint;            // the hint in the box
    uint32_t used[HINT_SETS];
    // Tables given from memory instead of the archive.
    const uint8_t* memory[2];
    uint32_t memorysize[2];
};
HintState hint = {HINT_NONE, 0, 0, ARC_NONE, 0, nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, false, false, -1, {0, 0},
                  {nullptr, nullptr}, {0, 0}};

// Merges the presses of all controllers, so any of them can work the box.
uint32_t realpresses()
{
    uint32_t presses = 0;
    for (int32_t n = 0; n < controllercount; n++)
        presses |= getcontrollerpresses(n, nullptr);
    return presses;
}

void realframe()
{
    TASK_tick();
    updateframe();
}

// Takes the offence if a user plays it, otherwise the defence; a negative result means no
// controller.
int32_t usercontroller()
{
    int side = (PlayFlags & PLAYFLAG_USEROFFENCE) ? int(offenceside) : int(defenceside);
    return AI_usercontroller(side);
}

uint8_t realcontrolstate()
{
    int32_t controller = usercontroller();
    uint8_t* state = controller >= 0 ? JOY_ctrlstate(controller) : nullptr;
    return state ? *state : 0;
}

const char* const* buttonnames(uint8_t type, uint8_t subtype);

const char* const* realbuttonnames()
{
    int32_t controller = usercontroller();
    // Type 4 selects the keyboard names when the user has no controller.
    return controller >= 0 ? buttonnames(controllertype(controller), controllersubtype(controller)) : buttonnames(4, 0);
}

HintRec* setrecords(int32_t set) { return set == 1 ? offencehints : defencehints; }

// The entry's size as it will be read (from memory or the archive).
uint32_t entrysize(int entry)
{
    // A table given from memory takes precedence over the archive; with neither, the size is 0 and
    // HINT_loadtext loads nothing.
    if (hint.memory[entry])
        return hint.memorysize[entry];
    return hint.archive != ARC_NONE ? ARC_entrysize(hint.archive, uint32_t(entry)) : 0;
}

// One buffer serves both tables, so it takes the larger size, rounded up to a multiple of 4: 1001
// becomes 1004.
void allocbuffer()
{
    uint32_t larger = entrysize(0) > entrysize(1) ? entrysize(0) : entrysize(1);
    hint.buffersize = (larger + 3) & ~3u;
    hint.buffer = hint.buffersize ? static_cast<uint8_t*>(MEM_alloc(0, hint.buffersize)) : nullptr;
    if (!hint.buffer)
        hint.buffersize = 0;
}

// The string count of the table in the buffer (0 when its header does not fit).
uint32_t stringcount()
{
    // Half of the 32-bit value in bytes 6 to 9, read high byte first when byte 0 is 1 and low byte
    // first otherwise. A value of 200 means 100 strings.
    if (hint.tablesize < 14)
        return 0;
    const uint8_t* h = hint.buffer + 6;
    uint32_t bytes = hint.buffer[0] == 1 ? uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3]
                                         : uint32_t(h[0]) | uint32_t(h[1]) << 8 | uint32_t(h[2]) << 16 | uint32_t(h[3]) << 24;
    return bytes / 2;
}

// Types above 1 are treated as keyboards, whatever their subtype.
const char* const* buttonnames(uint8_t type, uint8_t subtype)
{
    if (type > 1)
        return KEYBOARDNAMES;
    if (subtype == 0)
        return PADNAMES;
    if (subtype == 1)
        return STICKNAMES;
    return NUMBERNAMES;
}

// The alternative taken of a hint: kinds 2 and 3 by the user's controller and the icon setting.
HintRec* alternative(int32_t set, int32_t n)
{
    if (set < 0 || set >= HINT_SETS || n < 0 || n >= HINT_COUNT)
        return nullptr;
    HintRec* records = setrecords(set);
    uint8_t ctrlstate = hintservices.controlstate ? hintservices.controlstate() : 0;
    // Takes the first record whose condition holds. Kind 1 has no condition and must stay last in
    // its run, or the search would go on into the next hint's records.
    for (int i = HINTSTART[set][n]; i < HINTRECORDS[set]; i++) {
        HintRec& record = records[i];
        if (record.kind == 1)
            return &record;
        if (record.kind == 2 && ctrlstate == 1)
            return &record;
        if (record.kind == 3 && gamestate.receivericonstate == 1)
            return &record;
    }
    return nullptr;
}

// Pointers handed out by HINT_line are invalid after this.
void freelines()
{
    if (hint.lines)
        MEM_free(0, hint.lines);
    hint.lines = nullptr;
    hint.linecount = 0;
    hint.first = 0;
    hint.sliderrange = 0;
}

// The box with lines first..first+9 in its slots 1-10.
void makebox()
{
    if (hint.box)
        DISP_freeitem(hint.box);
    hint.box = nullptr;
    const char* texts[1 + HINT_BOXLINES];
    texts[0] = "HINT";
    for (int i = 0; i < HINT_BOXLINES; i++) {
        int line = hint.first + i;
        // Slots past the last line get an empty string, so the item always receives the same
        // number of texts.
        texts[1 + i] = hint.lines && line < hint.linecount ? hint.lines[line] : "";
    }
    ObjList* list = DISP_displaylist();
    hint.box = list ? DISP_createitem(list, DISPPIC_HINTBOX, 3, texts, 1 + HINT_BOXLINES) : nullptr;
    if (!hint.box)
        return;
    DISP_showcentred(hint.box);
    if (GObj* root = GOBJ_data(hint.box)) {
        // The slider shows only when there are more lines than slots.
        GOBJ_setvisible(&root->item, HINT_CHILDSLIDER, hint.sliderrange > 0);
        EventBinding binding{};
        binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&HINT_childpress);
        // Both buttons lead to HINT_childpress, which tells them apart by item number.
        for (uint32_t id : {HINT_CHILDCLOSE, HINT_CHILDOFF})
            if (GObjItem* child = GOBJ_findchild(&root->item, id)) {
                GOBJ_makebinding(child);
                GOBJ_bindindex(child, 0, &binding);
            }
    }
}

// Clamps to 0..sliderrange. The box has no scrolling of its own and is rebuilt for each new first
// line; at either end nothing is rebuilt.
void scroll(int32_t by)
{
    int32_t first = hint.first + by;
    if (first < 0)
        first = 0;
    if (first > hint.sliderrange)
        first = hint.sliderrange;
    if (first == hint.first)
        return;
    hint.first = int16_t(first);
    makebox();
}

// Only clears the open flag, which ends the loop in HINT_modal; the box itself is freed afterwards
// by HINT_close. Switching hints off clears the tutorial setting that HINT_allowed tests.
void closebox(bool hintsoff)
{
    if (hintsoff)
        usersettings[USET_TUTORIAL] = 0;
    SND_playeffect(HINT_CLOSESOUND, CLOSE_VOLUME, CLOSE_PAN);
    hint.open = false;
}

}  // namespace

// Any member may be null; the callers test each one before use.
HintServices hintservices = {realpresses, realframe, realcontrolstate, realbuttonnames, nullptr};

void HINT_defaultservices()
{
    hintservices = HintServices{realpresses, realframe, realcontrolstate, realbuttonnames, nullptr};
}

// ---------------------------------------------------------------------------------------------
// Life cycle and tables

void HINT_load()
{
    // The memory tables survive the reset, so HINT_usetables can be called first, and it has to
    // be: the choice of archive and the buffer size are settled here. An earlier load must have
    // been released with HINT_free, as its pointers are overwritten.
    const uint8_t* memory[2] = {hint.memory[0], hint.memory[1]};
    uint32_t memorysize[2] = {hint.memorysize[0], hint.memorysize[1]};
    uint32_t used[HINT_SETS] = {0, 0};
    hint = HintState{};
    hint.requested = HINT_NONE;
    hint.archive = ARC_NONE;
    hint.shownhint = -1;
    for (int i = 0; i < HINT_SETS; i++)
        hint.used[i] = used[i];
    hint.memory[0] = memory[0];
    hint.memory[1] = memory[1];
    hint.memorysize[0] = memorysize[0];
    hint.memorysize[1] = memorysize[1];
    char path[512];
    if (!hint.memory[0] && !hint.memory[1] && ARC_locate("hintlib.dat", path, sizeof path))
        hint.archive = ARC_open("hintlib.dat", HINTLIB_TABLESIZE);
    allocbuffer();
}

// The box is closed and the table unregistered before the buffer goes. Resetting the counts makes
// every hint start again from its first text.
void HINT_free()
{
    if (hint.open || hint.box)
        HINT_close();
    if (hint.loadstate >= 2)
        TEXT_unregister(HINT_TEXTKEY, 0);
    hint.loadstate = 0;
    if (hint.buffer)
        MEM_free(0, hint.buffer);
    hint.buffer = nullptr;
    hint.buffersize = 0;
    hint.tablesize = 0;
    freelines();
    if (hint.archive != ARC_NONE)
        ARC_close(hint.archive);
    hint.archive = ARC_NONE;
    for (HintRec& record : defencehints)
        record.count = 0;
    for (HintRec& record : offencehints)
        record.count = 0;
}

// Keeps the caller's pointers, not copies, and HINT_loadtext reads them later, so the memory must
// stay valid. Null removes a table.
void HINT_usetables(const uint8_t* defence, uint32_t defencesize, const uint8_t* offence, uint32_t offencesize)
{
    hint.memory[0] = defence;
    hint.memorysize[0] = defence ? defencesize : 0;
    hint.memory[1] = offence;
    hint.memorysize[1] = offence ? offencesize : 0;
}

// Makes the table of the given side current, doing nothing if it already is. On failure loadstate
// is left at 0.
void HINT_loadtext(int32_t offence)
{
    if (!HINT_allowed())
        return;
    int entry = offence ? 1 : 0;
    int32_t wanted = offence ? 2 : 3;
    if (hint.loadstate == wanted)
        return;
    // The old table is unregistered before its buffer is overwritten.
    if (hint.loadstate >= 2)
        TEXT_unregister(HINT_TEXTKEY, 0);
    hint.loadstate = 0;
    uint32_t size = entrysize(entry);
    // The size is checked again because HINT_usetables may have given a larger table since the
    // buffer was allocated.
    if (!hint.buffer || size == 0 || size > hint.buffersize)
        return;
    hint.loadstate = 1;
    if (hint.memory[entry]) {
        std::memcpy(hint.buffer, hint.memory[entry], size);
    } else {
        ARC_loadasync(hint.archive, uint32_t(entry), hint.buffer);
        // Waits for the read to finish, since the table is registered from the buffer right after.
        ARC_waitidle(0);
    }
    hint.tablesize = size;
    if (!TEXT_registermemory(hint.buffer, size, HINT_TEXTKEY)) {
        hint.loadstate = 0;
        return;
    }
    hint.loadstate = wanted;
}

// Also true when hints are not allowed, so a caller waiting on it is not held up.
bool HINT_ready() { return !(HINT_allowed() && hint.loadstate == 1); }

// ---------------------------------------------------------------------------------------------
// Requests

void HINT_block(int32_t flag) { hint.blocked = flag == 1; }

bool HINT_allowed()
{
    if (hint.used[0] == ALLUSED && hint.used[1] == ALLUSED)
        return false;
    if (USET_byte(USET_TUTORIAL) == 0)
        return false;
    if (EntryModeWord == ENTRYMODE_PRACTICE || EntryModeWord == ENTRYMODE_SITUATION)
        return false;
    // The second hint byte is the coach-mode option: a coach calls the plays and holds no player,
    // so the button hints do not apply.
    if (USET_byte(USET_COACHMODE) != 0)
        return false;
    if (hint.blocked)
        return false;
    bool offence = (PlayFlags & PLAYFLAG_USEROFFENCE) != 0;
    bool defence = (PlayFlags & PLAYFLAG_USERDEFENCE) != 0;
    // Equal flags mean users on both sides or on neither; a hint needs exactly one user side.
    if (offence == defence)
        return false;
    if (hintservices.builtinprofile && hintservices.builtinprofile())
        return false;
    uint8_t ctrlstate = hintservices.controlstate ? hintservices.controlstate() : 0;
    if (ctrlstate == 1 && gamestate.receivericonstate != 0)
        return false;
    return true;
}

// Only records the request, replacing one still waiting. The set is fixed now, so a later change
// of the play flags does not switch tables, and the tick is what HINT_close puts back.
void HINT_request(int32_t n)
{
    if (!HINT_allowed() || arcademode || HOTRTE_busy())
        return;
    if (n < 0 || n >= HINT_COUNT)
        return;
    uint8_t set = (PlayFlags & PLAYFLAG_USEROFFENCE) ? 1 : 0;
    if (hint.used[set] & (1u << n))
        return;
    hint.requested = uint8_t(n);
    hint.set = set;
    hint.tick = framecounter;
}

// ---------------------------------------------------------------------------------------------
// The box

bool HINT_next()
{
    // Returns true only when a box was opened and HINT_modal should run.
    if (hint.requested == HINT_NONE)
        return false;
    int32_t set = hint.set, n = hint.requested;
    HintRec* record = alternative(set, n);
    const char* const* names = hintservices.buttonnames ? hintservices.buttonnames() : nullptr;
    if (!names)
        names = KEYBOARDNAMES;
    // A text past the end of the table ends the sequence as "*" does.
    const char* text = "*";
    char decoded[TEXT_BUFFERSIZE];
    if (record && hint.loadstate >= 2) {
        // Offence hint 2 starts at string 86: it shows 86 first, 87 on the next request, and so on
        // until a "*" marks the hint as used up.
        uint32_t number = (record->text & 0xFFFF) + record->count;
        if (number >= 1 && number <= stringcount()) {
            TEXT_getcopy(decoded, TEXT_ref(HINT_TEXTKEY, number), sizeof decoded);
            text = decoded;
        }
    }
    if (!record || std::strcmp(text, "*") == 0) {
        hint.used[set] |= 1u << n;
        hint.requested = HINT_NONE;
        return false;
    }
    // The count advances per record, so each alternative of a hint keeps its own place in its
    // texts.
    record->count++;
    freelines();
    hint.lines = static_cast<char(*)[128]>(MEM_alloc(0, sizeof(char[128]) * HINT_MAXLINES));
    if (!hint.lines) {
        hint.requested = HINT_NONE;
        return false;
    }
    hint.linecount = int16_t(DISP_formatlines(text, names, BUTTONNAMES, HINT_WIDTH, hint.lines, HINT_MAXLINES));
    hint.first = 0;
    // The highest first line: 14 lines in 10 slots give a range of 4.
    hint.sliderrange = int16_t(hint.linecount > HINT_BOXLINES ? hint.linecount - HINT_BOXLINES : 0);
    hint.shownhint = int8_t(n);
    hint.open = true;
    // HINT_close leaves this mode again.
    if (MOUSE_currentmode() != CURSORMODE_HINT)
        MOUSE_setmode(CURSORMODE_HINT);
    makebox();
    // HINT_close shows the overlay again, going by shownhint.
    if (n == 1)
        DISP_hideoverlay();
    return true;
}

// Presses are passed on when the box is closed or the item is not one of its two buttons.
int32_t HINT_childpress(uint32_t item, int32_t, void*)
{
    if (!hint.open)
        return PRESS_PASSON;
    if (item == HINT_CHILDOFF)
        closebox(true);
    else if (item == HINT_CHILDCLOSE)
        closebox(false);
    else
        return PRESS_PASSON;
    return PRESS_TAKEN;
}

// Blocks until something clears hint.open, either a button here or HINT_childpress during the
// frame service. If both buttons are down, switching hints off wins over plain closing.
void HINT_modal()
{
    int32_t kept = frameticks;
    while (hint.open) {
        uint32_t presses = hintservices.presses ? hintservices.presses() : 0;
        if (presses & HINT_BUTTONUP)
            scroll(-1);
        if (presses & HINT_BUTTONDOWN)
            scroll(1);
        if (presses & HINT_BUTTONOFF)
            closebox(true);
        else if (presses & HINT_BUTTONCLOSE)
            closebox(false);
        // Zeroed on every pass so the frame service starts with no elapsed match time; the value
        // from before the box is restored at the end.
        frameticks = 0;
        if (hintservices.frame)
            hintservices.frame();
    }
    frameticks = kept;
}

void HINT_close()
{
    if (hint.box)
        DISP_freeitem(hint.box);
    hint.box = nullptr;
    freelines();
    // After one box no further hint is allowed until HINT_block is called with another value or
    // HINT_load resets the state.
    HINT_block(1);
    // Has to be tested before shownhint is reset below.
    if (hint.shownhint == 1)
        DISP_showoverlay();
    MOUSE_selectcursor(0);
    if (MOUSE_currentmode() == CURSORMODE_HINT)
        MOUSE_leavemode(CURSORMODE_HINT);
    hint.open = false;
    hint.shownhint = -1;
    hint.requested = HINT_NONE;
    // The time spent in the box does not count.
    framecounter = hint.tick;
}

void HINT_update()
{
    if (hint.requested == HINT_NONE)
        return;
    if (HINT_next()) {
        HINT_modal();
        HINT_close();
    }
}

// ---------------------------------------------------------------------------------------------
// State

uint8_t HINT_requested() { return hint.requested; }
// Bit n is set once hint n of the set has run out of texts; an unknown set gives 0.
uint32_t HINT_usedmask(int32_t set) { return set >= 0 && set < HINT_SETS ? hint.used[set] : 0; }
bool HINT_isopen() { return hint.open; }
int16_t HINT_linecount() { return hint.linecount; }
int16_t HINT_firstline() { return hint.first; }
int16_t HINT_sliderrange() { return hint.sliderrange; }
const char* HINT_line(int32_t n) { return hint.lines && n >= 0 && n < hint.linecount ? hint.lines[n] : nullptr; }
int32_t HINT_loadstate() { return hint.loadstate; }
ObjRecord* HINT_box() { return hint.box; }

// alternative counts from the hint's first record: offence hint 1, alternative 2 is record 2 + 2 =
// 4. The result is how many of that record's texts have been taken.
uint8_t HINT_shown(int32_t set, int32_t n, int32_t alternative)
{
    if (set < 0 || set >= HINT_SETS || n < 0 || n >= HINT_COUNT)
        return 0;
    int i = HINTSTART[set][n] + alternative;
    return alternative >= 0 && i < HINTRECORDS[set] ? setrecords(set)[i].count : 0;
}

// Gives null for an index outside the name lists.
const char* HINT_buttonname(uint8_t type, uint8_t subtype, int32_t n)
{
    return n >= 0 && n < BUTTONNAMES ? buttonnames(type, subtype)[n] : nullptr;
}
