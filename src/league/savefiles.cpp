/*
 * Manages save files on several units: it finds and lists them, tells their kind by name, builds
 * new names, and runs the complete save and load of a kind with its boxes. A caller brackets its
 * work with SAVE_begin and SAVE_end around a FileCursor, which carries the unit, its status and
 * whether the listing has been taken. Saving gathers live records into a store slot and packs that
 * slot to a file; loading checks the file in a scratch slot before it touches the live one.
 * SAVEKINDTABLE ties each kind to its extension, layout and slot, while SaveFileHooks supplies
 * what the game modes and interface must do. The current unit is shared by all cursors.
 */
#include "league/savefiles.h"

#include "engine/app.h"
#include "engine/debug.h"
#include "league/customteams.h"
#include "league/gameteams.h"
#include "league/savedgame.h"
#include "league/seasonstats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

// Static storage starts this zeroed, so until start-up fills it each routine is null; that is why
// the calls below test the pointer first.
SaveFileServices SaveFileHooks;

static const SaveLayoutRow franchiserows[] = {{"SEAS", 3156},   {"STAT", 53996}, {"ROST", 6768},
                                              {"CREA", 6784},   {"SINJ", 500},   {"SVGM", 25104},
                                              {"GSTT", 1193984}, {"PSEA", 97149}, {"CSTT", 51328},
                                              {"FRAN", 10504}, {"NEED", 17116, true}};
static const SaveLayoutRow profilerows[] = {{"USPR", 5007}};
// The size must equal SITUATION_SIZE, because the record buffers in gather and SAVE_load are that
// long.
static const SaveLayoutRow situationrows[] = {{"SITU", 28}};
const SaveLayout savelayout_franchise = {0, std::size(franchiserows), nullptr, nullptr, franchiserows};
const SaveLayout savelayout_profile = {0, std::size(profilerows), nullptr, nullptr, profilerows};
const SaveLayout savelayout_situation = {0, std::size(situationrows), nullptr, nullptr, situationrows};

// Equal to SAVEKIND_ANY, so the range checks against it also turn away the "any" value before it
// can index the table.
static constexpr int SAVEKINDS = 10;
static constexpr uint32_t SITUATION_SIZE = 28;
static const char SETTINGSNAME[] = "TLVR2K SETTINGS";
static const char SETTINGSVERSION[6] = "V0.22";
static constexpr uint32_t CODEWORDS = 6;

// -1 means no slot: SAVE_savefile then reports a failure and SAVE_load refuses the file.
static int franchiseslot() { return SaveFileHooks.franchiseslot ? SaveFileHooks.franchiseslot() : -1; }
static int profileslot() { return SaveFileHooks.profileslot ? SaveFileHooks.profileslot() : -1; }
static int seasonslot() { return SAVE_seasonslot; }
static int settingsslot() { return SAVE_settingsslot; }
static int replayslot() { return SAVE_replayslot; }
static int savedgameslot() { return SAVE_savedgameslot; }
static int customteamslot() { return SAVE_customteamslot; }
static int noslot() { return -1; }   // situations use a fresh slot each time

// The slot is a function, not a number, so it is looked up at the moment of use; SAVE_load asks
// again after the mode records have been closed and formatted.
struct SaveKind {
    const char* extension;
    const char* text;
    const SaveLayout* layout;
    int (*slot)();
};
// Indexed directly by SAVEKIND_*, so the row order must match that enumeration. Season, fantasy
// draft and tournament share one layout and one slot; in a file only the extension tells them
// apart. Extensions must be three letters, the length SAVE_kindof compares.
static const SaveKind SAVEKINDTABLE[SAVEKINDS] = {
    {"SEA", "SEASON", &savelayout_season, seasonslot},
    {"FRA", "FRANCHISE", &savelayout_franchise, franchiseslot},
    {"DFT", "FANTASY DRAFT", &savelayout_season, seasonslot},
    {"TRN", "TOURNAMENT", &savelayout_season, seasonslot},
    {"STG", "SETTINGS", &savelayout_settings, settingsslot},
    {"PRO", "PLAYBOOK PROFILE", &savelayout_profile, profileslot},
    {"SIT", "SITUATION", &savelayout_situation, noslot},
    {"IRS", "REPLAY", &savelayout_replay, replayslot},
    {"SAV", "SAVED GAME", &savelayout_savedgame, savedgameslot},
    {"TEM", "CUSTOM TEAM", &savelayout_customteam, customteamslot},
};

// The unit that resetcursor copies into a cursor; it outlives the cursors, so the next SAVE_begin
// starts where the last one stopped.
static int currentunit;
// Set at the end of SAVE_begin and cleared by SAVE_end. It only chooses the wording when
// SAVE_nextdev finds no other unit.
static bool busy;

// ---------------------------------------------------------------------------------------------
// Boxes

static int box(std::initializer_list<const char*> lines, std::initializer_list<const char*> buttons) {
    // Answers as if the first button were pressed, so questions must keep CONTINUE first and
    // CANCEL second.
    if (!SaveFileHooks.messagebox) return 0;
    return SaveFileHooks.messagebox(lines.begin(), int(lines.size()), buttons.begin(), int(buttons.size()));
}

static void waitbox(bool open) {
    // The frame is stepped after opening and after closing alike, even when the box routine itself
    // is null.
    auto routine = open ? SaveFileHooks.openwaitbox : SaveFileHooks.closewaitbox;
    if (routine) routine();
    if (SaveFileHooks.stepframe) SaveFileHooks.stepframe();
}

static bool interactive(const FileCursor* cursor) { return cursor && (cursor->flags & FILECURSOR_INTERACTIVE); }

// ---------------------------------------------------------------------------------------------
// Cursor and unit

static void resetcursor(FileCursor* cursor) {
    // Only the interactive flag survives. The listed flag is dropped without freeing anything, so
    // callers with an open cursor run SAVE_close first.
    uint32_t keep = cursor->flags & FILECURSOR_INTERACTIVE;
    *cursor = FileCursor{};
    // SAVE_poll increments before testing, so from 15 the first device check comes on the
    // fifteenth call, when the count reaches 30.
    cursor->polls = 15;
    cursor->flags = keep;
    cursor->unit = uint16_t(currentunit);
}

// Marks the cursor open whatever the probe says; callers must look at status. The directory is
// listed only for a ready unit, otherwise filecount stays 0.
void SAVE_opendev(FileCursor* cursor) {
    resetcursor(cursor);
    cursor->status = uint8_t(SAVE_probe(cursor->unit));
    cursor->writestatus = uint8_t(SAVE_probewrite(cursor->unit));
    if (cursor->status == 0) {
        cursor->filecount = SAVE_list();
        cursor->flags |= FILECURSOR_LISTED;
    }
    cursor->flags |= FILECURSOR_OPEN;
}

uint32_t SAVE_begin(FileCursor* cursor, bool interactiveflag) {
    *cursor = FileCursor{};
    // Must follow the wipe above and precede SAVE_opendev, whose reset keeps this flag.
    SAVE_setinteractive(cursor, interactiveflag);
    if (interactiveflag) waitbox(true);
    SAVE_opendev(cursor);
    int first = cursor->unit;
    // Tries at most two more units while the current one is not ready, and gives up early on
    // coming back to the first unit or reaching unit 0. The cursor may therefore still hold a
    // non-zero status afterwards.
    for (int tries = 0; tries < 2 && cursor->status != 0; tries++) {
        SAVE_nextdev(cursor, 0);
        if (cursor->unit == first || cursor->unit == 0) break;
    }
    if (interactiveflag) waitbox(false);
    busy = true;
    return cursor->flags;
}

// Direction 0 steps forward and any other value steps back. The old listing is freed before the
// cursor is reset for the new unit.
void SAVE_nextdev(FileCursor* cursor, int direction) {
    if (cursor->flags & FILECURSOR_OPEN) SAVE_close(cursor);
    int before = currentunit;
    currentunit = direction == 0 ? SAVE_nextunit() : SAVE_prevunit();
    SAVE_opendev(cursor);
    // Landing on the same unit means there is no other one to offer; the cursor has still been
    // reopened and relisted.
    if (currentunit == before && interactive(cursor)) {
        if (busy)
            box({"NO ADDITIONAL", "FILE DEVICES FOUND."}, {"CONTINUE"});
        else
            box({"NO CONTROLLER PAKS FOUND."}, {"CONTINUE"});
        if (SaveFileHooks.flushevents) SaveFileHooks.flushevents();
    }
}

void SAVE_selectdev(FileCursor* cursor, int unit) {
    if (cursor->flags & FILECURSOR_OPEN) SAVE_close(cursor);
    // Takes at most two steps, so if the wanted unit is not reached the cursor opens on the last
    // one stepped to; cursor->unit tells which.
    for (int step = 0; step < 2 && currentunit != unit; step++) currentunit = SAVE_nextunit();
    SAVE_opendev(cursor);
}

// Refreshes the write status alone; status and the listing stay as SAVE_opendev left them.
void SAVE_devstatus(FileCursor* cursor) { cursor->writestatus = uint8_t(SAVE_probewrite(cursor->unit)); }

// Meant to be called repeatedly: it probes on every fifteenth count only, and returns true just
// when that probe gave a different write status.
bool SAVE_poll(FileCursor* cursor) {
    if (++cursor->polls % 15 != 0) return false;
    uint8_t before = cursor->writestatus;
    SAVE_devstatus(cursor);
    return cursor->writestatus != before;
}

void SAVE_close(FileCursor* cursor) {
    // The flag guards the free, so closing a cursor twice releases the listing once.
    if (cursor->flags & FILECURSOR_LISTED) SAVE_freelist();
    cursor->flags &= ~(FILECURSOR_OPEN | FILECURSOR_LISTED);
}

void SAVE_end(FileCursor* cursor) {
    SAVE_close(cursor);
    busy = false;
}

// The name buffer must hold 32 bytes and extra at least 2. Units 0 to 3 are shown from one, so
// unit 0 gives "CONTROLLER PAK 1", while unit 4 gives "SAVE FOLDER 4".
void SAVE_unitname(int unit, char* name, char* extra) {
    if (unit >= 0 && unit < 4)
        std::snprintf(name, 32, "CONTROLLER PAK %d", unit + 1);
    else
        std::snprintf(name, 32, "SAVE FOLDER %d", unit);
    std::strcpy(extra, " ");
}

void SAVE_setinteractive(FileCursor* cursor, bool on) {
    if (on)
        cursor->flags |= FILECURSOR_INTERACTIVE;
    else
        cursor->flags &= ~FILECURSOR_INTERACTIVE;
}

// ---------------------------------------------------------------------------------------------
// Files

// The file name up to its last "." (the whole name when it has none) and what follows that dot.
static size_t stemlength(const char* fullname) {
    const char* dot = std::strrchr(fullname, '.');
    return dot ? size_t(dot - fullname) : std::strlen(fullname);
}

// An entry's full name; a field without its terminator ends at the field's end.
static std::string fullnameof(const SaveDirEntry* entry) {
    return std::string(entry->fullname, strnlen(entry->fullname, sizeof entry->fullname));
}

// Compares case-sensitively and looks at the first three extension characters only, since the
// fourth is the counter that SAVE_uniquename raises: "X.SEA0" and "X.SEAB" are both seasons.
int SAVE_kindof(const SaveDirEntry* entry) {
    if (!entry) return SAVEKIND_UNKNOWN;
    std::string name = fullnameof(entry);
    const char* full = name.c_str();
    size_t stem = stemlength(full);
    // Settings are known by their stem alone, whatever extension follows. The length is compared
    // first, so a longer name that merely starts the same does not match.
    if (stem == std::strlen(SETTINGSNAME) && std::strncmp(full, SETTINGSNAME, stem) == 0) return SAVEKIND_SETTINGS;
    // Without a dot the stem is the whole name and this reads the terminator.
    if (full[stem] != '.') return SAVEKIND_UNKNOWN;
    const char* extension = full + stem + 1;
    if (strnlen(extension, 3) < 3) return SAVEKIND_UNKNOWN;
    for (int kind = 0; kind < SAVEKINDS; kind++)
        if (std::strncmp(extension, SAVEKINDTABLE[kind].extension, 3) == 0) return kind;
    return SAVEKIND_UNKNOWN;
}

// Lets the query functions work on a cursor that has not been listed; once the flag is set,
// further calls cost nothing.
static void ensurelisted(FileCursor* cursor) {
    if (cursor->flags & FILECURSOR_LISTED) return;
    cursor->filecount = SAVE_list();
    cursor->flags |= FILECURSOR_LISTED;
}

int SAVE_kindat(FileCursor* cursor, int index) {
    ensurelisted(cursor);
    // The negative test must come before the cast, which would turn -1 into a huge index.
    return index < 0 ? SAVEKIND_UNKNOWN : SAVE_kindof(SAVE_direntry(uint32_t(index)));
}

int SAVE_countkind(FileCursor* cursor, int kind) {
    ensurelisted(cursor);
    // Takes the count from the listing without looking at the entries.
    if (kind == SAVEKIND_ANY) return int(cursor->filecount);
    int count = 0;
    for (uint32_t i = 0; i < cursor->filecount; i++) count += SAVE_kindof(SAVE_direntry(i)) == kind;
    return count;
}

// Returns the listing index of the n-th match, counting from 0, or SAVE_NOTFOUND.
int SAVE_findnth(FileCursor* cursor, int kind, int n) {
    ensurelisted(cursor);
    for (uint32_t i = 0; i < cursor->filecount; i++) {
        const SaveDirEntry* entry = SAVE_direntry(i);
        // n is lowered only for matching entries, because && stops earlier for the rest. With
        // files season, settings, season and n = 1, the second season is found at index 2.
        if (entry && (kind == SAVEKIND_ANY || SAVE_kindof(entry) == kind) && n-- == 0) return int(i);
    }
    return SAVE_NOTFOUND;
}

// Ignores case. A miss gives -1 here, not SAVE_NOTFOUND as in SAVE_findnth.
int SAVE_findname(FileCursor* cursor, int kind, const char* name) {
    ensurelisted(cursor);
    for (uint32_t i = 0; i < cursor->filecount; i++) {
        const SaveDirEntry* entry = SAVE_direntry(i);
        if (entry && (kind == SAVEKIND_ANY || SAVE_kindof(entry) == kind) &&
            strcasecmp(fullnameof(entry).c_str(), name) == 0)
            return int(i);
    }
    return -1;
}

// Writes the stem cut to width, then the copy number from the fourth extension character, if there
// is one and it fits. The buffer must hold width + 1 bytes.
void SAVE_displayname(const SaveDirEntry* entry, char* text, int width) {
    text[0] = 0;
    if (!entry || width <= 0) return;
    std::string name = fullnameof(entry);
    const char* full = name.c_str();
    size_t stem = std::min(stemlength(full), size_t(width));
    std::memcpy(text, full, stem);
    text[stem] = 0;
    const char* dot = full[stemlength(full)] == '.' ? full + stemlength(full) : nullptr;
    // dot[4] is the fourth character after the dot; the length test keeps shorter extensions from
    // being read past their end.
    char c = dot && strnlen(dot + 1, 4) >= 4 ? dot[4] : 0;
    char suffix[8] = "";
    // A digit adds four characters and a letter five, hence the two limits. Letters carry on from
    // 9: 'C' is 67, so "AB.SEAC" shows as "AB (12)". A '0' gets no suffix. The comparison is
    // signed so that a width below 4 simply fails it.
    if (c >= '1' && c <= '9' && int(stem) < width - 4)
        std::snprintf(suffix, sizeof suffix, " (%c)", c);
    else if (c >= 'A' && c <= 'Z' && int(stem) < width - 5)
        std::snprintf(suffix, sizeof suffix, " (%d)", c - 55);
    std::strcat(text, suffix);
}

void SAVE_rawname(const SaveDirEntry* entry, char* text, size_t size) {
    if (size == 0) return;
    // The temporary string lives until the whole call ends, so its c_str() is valid while snprintf
    // copies it.
    std::snprintf(text, size, "%s", entry ? fullnameof(entry).c_str() : "");
}

const char* SAVE_kindtext(int kind) { return kind >= 0 && kind < SAVEKINDS ? SAVEKINDTABLE[kind].text : "DATA FILE"; }

// Copies the text of the file's kind, such as "SEASON", not the file's own name; a null or unknown
// entry gives "DATA FILE".
void SAVE_copyname(const SaveDirEntry* entry, char* text, int length) {
    if (length <= 0) return;
    std::snprintf(text, size_t(length), "%s", SAVE_kindtext(SAVE_kindof(entry)));
}

// Appends the extension with a first counter of 0, so "TLVR2K WK 3" becomes "TLVR2K WK 3.SEA0".
// The result is cut at size, and text with no terminator within size is left alone.
void SAVE_setext(char* text, size_t size, int kind) {
    const char* extension = kind >= 0 && kind < SAVEKINDS ? SAVEKINDTABLE[kind].extension : "OTH";
    size_t used = strnlen(text, size);
    if (used < size) std::snprintf(text + used, size - used, ".%s0", extension);
}

// Builds a name with its extension. Missing routines leave zeros or empty team names, so the name
// is still complete.
void SAVE_defaultname(char* name, size_t size, int kind) {
    const SaveFileServices& h = SaveFileHooks;
    char a[64] = "", b[64] = "";
    switch (kind) {
    case SAVEKIND_SEASON: {
        bool custom = h.customseason && h.customseason();
        // The week counts from zero and is shown from one: week 2 gives "TLVR2K WK 3".
        std::snprintf(name, size, "%s%d", custom ? "TLVR2K CUST WK " : "TLVR2K WK ", (h.seasonweek ? h.seasonweek() : 0) + 1);
        break;
    }
    case SAVEKIND_FRANCHISE: {
        int phase = 0, year = 0, week = 0;
        if (h.franchisedate) h.franchisedate(&phase, &year, &week);
        // Phases 8 to 19 use the season-end form, which shows the year as it comes; the other
        // phases add one. Year 2, week 4 gives "TLVR2K YR 3 WK 5" in phase 0 and "TLVR2K YR 2
        // SEASEND" in phase 8.
        if (phase < 8 || phase > 19)
            std::snprintf(name, size, "TLVR2K YR %d WK %d", year + 1, week + 1);
        else
            std::snprintf(name, size, "TLVR2K YR %d SEASEND", year);
        break;
    }
    case SAVEKIND_FANTASY: std::snprintf(name, size, "TLVR2K WK %d", (h.fantasyweek ? h.fantasyweek() : 0) + 1); break;
    case SAVEKIND_TOURNAMENT:
        std::snprintf(name, size, "TLVR2K SE RND%d", (h.tournamentround ? h.tournamentround() : 0) + 1);
        break;
    case SAVEKIND_SITUATION:
        if (h.situationteams) h.situationteams(a, b, sizeof a);
        // The second team comes first in the name, so b is printed before a.
        std::snprintf(name, size, "SITN, %s VS %s", b, a);
        break;
    case SAVEKIND_SAVEDGAME:
        // The comma keeps both calls under the one if. Side 1 goes into a and is printed first.
        if (h.gameteamname) h.gameteamname(1, a, sizeof a), h.gameteamname(0, b, sizeof b);
        std::snprintf(name, size, "EXHIB, %s VS %s", a, b);
        break;
    case SAVEKIND_CUSTOMTEAM:
        getcustomteamname(a, sizeof a);
        std::snprintf(name, size, "%s", a);
        break;
    default: std::snprintf(name, size, "TOLVAR 2K FILE"); break;
    }
    SAVE_setext(name, size, kind);
}

bool SAVE_nameexists(const char* fullname) {
    // the save folder finds names whatever their case, so case-only twins are the same file
    uint32_t count = SAVE_list();
    for (uint32_t i = 0; i < count; i++) {
        const SaveDirEntry* entry = SAVE_direntry(i);
        if (entry && strcasecmp(fullnameof(entry).c_str(), fullname) == 0) return true;
    }
    return false;
}

// Edits the last character in place, which must be the counter added by SAVE_setext. On failure
// the buffer keeps the last name tried.
bool SAVE_uniquename(char* fullname) {
    size_t length = std::strlen(fullname);
    if (length == 0) return false;
    char& c = fullname[length - 1];
    while (SAVE_nameexists(fullname)) {
        // The counter runs 0 to 9, then jumps to A and runs to Z, giving at most 36 files per stem
        // and kind. The jump passes over the punctuation that lies between '9' and 'A'.
        if (c == '9')
            c = 'A';
        else if (c == 'Z' || !((c >= '0' && c < '9') || (c >= 'A' && c < 'Z')))
            return false;   // past "Z" come "[" and "\": no name is left
        else
            c++;
    }
    return true;
}

const SaveLayout* SAVE_kindlayout(int kind) { return kind >= 0 && kind < SAVEKINDS ? SAVEKINDTABLE[kind].layout : nullptr; }

uint32_t SAVE_kindimagesize(int kind) {
    const SaveLayout* layout = SAVE_kindlayout(kind);
    return layout ? SAVE_imagesize(layout) : 0;
}

int SAVE_setresult3() {
    if (SaveFileHooks.setappstate) SaveFileHooks.setappstate(3);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Flows

static uint16_t marker(int which) { return SaveFileHooks.marker ? SaveFileHooks.marker(which) : 0; }
static bool franchiseloaded() { return SaveFileHooks.franchiseloaded && SaveFileHooks.franchiseloaded(); }

// Returns 2, nothing to save, only when no statistics mode is on, the slot exists and it has not
// changed. A missing slot gives 0, so that SAVE_savefile reports a failure for it and not "no
// data".
static int unchanged(int slot) { return STAT_mode() == STATMODE_NONE && slot >= 0 && !SAVE_changed(slot) ? 2 : 0; }

// Answers 0 to go ahead or 2 to refuse; the kinds under default are not refused here.
int SAVE_cansave(int kind) {
    switch (kind) {
    case SAVEKIND_SEASON:
        // A loaded franchise rules out a plain season save even if the season marker is set.
        if (franchiseloaded() || marker(0) != 0xA55A) return 2;
        return unchanged(seasonslot());
    case SAVEKIND_FRANCHISE: return franchiseloaded() ? unchanged(franchiseslot()) : 2;
    case SAVEKIND_FANTASY: return marker(2) != 0xA5A5 ? 2 : unchanged(seasonslot());
    case SAVEKIND_TOURNAMENT: return marker(1) != 0x5AA5 ? 2 : unchanged(seasonslot());
    case SAVEKIND_CUSTOMTEAM: return cansavecustomteam() ? 0 : 2;
    default: return 0;
    }
}

// Shows the outcome and turns the internal code into the flow's result: 0 stays 0, 4 (no room)
// becomes 6, 5 becomes 3, and any other becomes 4.
int SAVE_reportsave(int kind, int result) {
    if (result == 0) {
        box({SAVE_kindtext(kind), "SAVED CORRECTLY."}, {"OK"});
        return 0;
    }
    if (result == 4) {
        char line[64];
        std::snprintf(line, sizeof line, "TO SAVE A %s", SAVE_kindtext(kind));
        box({" ", "NOT ENOUGH FREE SPACE", line}, {"OK"});
        box({"PLEASE DELETE NOTES", "OR SELECT ANOTHER", "CONTROLLER PAK."}, {"OK"});
        return 6;
    }
    box({"SAVE FAILED.  UNABLE TO", "SAVE FILE.", " "}, {"OK"});
    return result == 5 ? 3 : 4;
}

// Blocks of 8 KB free on the cursor's unit.
static uint32_t freeblocks(const FileCursor* cursor) {
    uint32_t kilobytes = 0;
    // Rounds down to whole blocks, so 20 KB counts as 2. A failed query counts as no space, which
    // stops a new file that needs any.
    return SAVEDIR_freespace(cursor->unit, &kilobytes) ? kilobytes / 8 : 0;
}

// Gathers the kind's records into its slot; the situation's fresh slot comes back in *slot.
static void gather(int kind, int* slot) {
    const SaveFileServices& h = SaveFileHooks;
    switch (kind) {
    case SAVEKIND_FRANCHISE:
        // The mode puts its own records back first; SVGM_save then adds the saved game to the same
        // slot.
        if (h.franchisesave) h.franchisesave();
        if (*slot >= 0) SVGM_save(*slot);
        break;
    case SAVEKIND_SEASON: case SAVEKIND_FANTASY: case SAVEKIND_TOURNAMENT:
        if (h.seasonsave) h.seasonsave();
        if (*slot >= 0) SVGM_save(*slot);
        break;
    case SAVEKIND_SAVEDGAME:
        if (*slot >= 0) SVGM_save(*slot);
        break;
    case SAVEKIND_CUSTOMTEAM:
        savecustomteam();
        break;
    case SAVEKIND_SITUATION: {
        *slot = SAVE_format(&savelayout_situation);
        // Zeroed so that a defined record is written even when no routine fills it.
        uint8_t record[SITUATION_SIZE] = {};
        if (h.situationget) h.situationget(record);
        if (*slot >= 0) SAVE_writeblock(record, *slot, "SITU");
        break;
    }
    default: break;
    }
}

// Checks, gathers, settles the name, packs and reports. The top bit of file asks to overwrite the
// listed file whose index is in the lower bits; without it a new name is made and name may be null
// or empty.
int SAVE_savefile(FileCursor* cursor, uint32_t file, const char* name, int kind) {
    if (kind < 0 || kind >= SAVEKINDS) return 2;
    // Asked before gather, which writes to the slot whose changed state this test reads.
    if (SAVE_cansave(kind) == 2) {
        char line[64];
        std::snprintf(line, sizeof line, "NO %s", SAVE_kindtext(kind));
        box({line, "DATA TO SAVE."}, {"OK"});
        return 2;
    }
    int slot = SAVEKINDTABLE[kind].slot();
    gather(kind, &slot);
    // Each return from here on goes through this, because the situation's slot was made for this
    // save alone and would otherwise stay taken. It captures slot by reference.
    auto finish = [&](int result) {
        if (kind == SAVEKIND_SITUATION && slot >= 0) SAVE_free(slot);
        return result;
    };
    // Can only be tested after gather, since a situation has no slot until then.
    if (slot < 0) return finish(SAVE_reportsave(kind, 5));
    const SaveDirEntry* old = nullptr;
    if (file & SAVEFILE_OVERWRITE) {
        // Anything but the first button cancels, with result 2 and no result box.
        if (box({"DO YOU REALLY WANT TO", "OVERWRITE THIS FILE?"}, {"CONTINUE", "CANCEL"}) != 0) return finish(2);
        ensurelisted(cursor);
        old = SAVE_direntry(file & ~SAVEFILE_OVERWRITE);
        if (!old) return finish(SAVE_reportsave(kind, 5));
    } else if (SAVE_blocksneeded(cursor->unit, slot) > freeblocks(cursor)) {
        // Free space is checked for new files only; the overwrite branch goes ahead without it.
        return finish(SAVE_reportsave(kind, 4));
    }
    char fullname[256];
    if (old) {
        std::snprintf(fullname, sizeof fullname, "%s", fullnameof(old).c_str());
    } else {
        // A default name already carries an extension, so it is cut back to its stem; otherwise
        // the line below would give "TLVR2K WK 1.SEA0.SEA0".
        if (name && name[0])
            std::snprintf(fullname, sizeof fullname, "%s", name);
        else
            SAVE_defaultname(fullname, sizeof fullname, kind), fullname[stemlength(fullname)] = 0;
        SAVE_setext(fullname, sizeof fullname, kind);
        if (!SAVE_uniquename(fullname)) return finish(SAVE_reportsave(kind, 5));
    }
    SaveFileHeader header;
    initsaveheader(&header, fullname, uint16_t(slot));
    waitbox(true);
    // The new image replaces the old file only once it is written: a failed write keeps the old one.
    int result = SAVE_pack(&header, SAVEKINDTABLE[kind].layout);
    // With an unchanged name the pack has already written over the old file, so deleting it here
    // would lose the new one.
    if (result == 0 && old && fullnameof(old) != fullname) SAVE_delete(old);
    waitbox(false);
    SAVE_list();
    // The count must match the new listing, because the search loops run up to it.
    cursor->filecount = SAVE_list();
    return finish(SAVE_reportsave(kind, result == 0 ? 0 : 5));
}

// The name is fixed and not passed through SAVE_uniquename, so there is one settings file and no
// overwrite question. A failure gives 4 without boxes, and 3 through SAVE_reportsave with them.
int SAVE_writesettings(FileCursor* cursor, bool interactiveflag) {
    if (SaveFileHooks.saveusersettings) SaveFileHooks.saveusersettings();
    if (settingsslot() < 0) return interactiveflag ? SAVE_reportsave(SAVEKIND_SETTINGS, 5) : 4;
    // Stamped before packing so that the version goes into the file.
    SAVE_writeblock(SETTINGSVERSION, settingsslot(), "VERS");
    SaveFileHeader header;
    char fullname[64];
    std::snprintf(fullname, sizeof fullname, "%s", SETTINGSNAME);
    SAVE_setext(fullname, sizeof fullname, SAVEKIND_SETTINGS);
    initsaveheader(&header, fullname, uint16_t(settingsslot()));
    if (interactiveflag) waitbox(true);
    int result = SAVE_pack(&header, &savelayout_settings);
    if (!interactiveflag) return result == 0 ? 0 : 4;
    waitbox(false);
    (void)cursor;
    return SAVE_reportsave(SAVEKIND_SETTINGS, result == 0 ? 0 : 5);
}

// The usual way into a save: opens the cursor if needed, stops on a unit that is not ready, and
// sends settings down their own path.
int SAVE_savekind(FileCursor* cursor, uint32_t file, const char* name, int kind) {
    if (!(cursor->flags & FILECURSOR_OPEN)) SAVE_opendev(cursor);
    if (kind < 0 || kind >= SAVEKINDS) return 2;
    if (cursor->status != 0) {
        // nothing was saved: say so instead of reporting success
        int result = cursor->status == 4 ? 4 : 2;
        // Both branches give the same codes, 6 for no room and 4 for the rest; the interactive one
        // also shows the boxes.
        return interactive(cursor) ? SAVE_reportsave(kind, result) : (result == 4 ? 6 : 4);
    }
    if (kind == SAVEKIND_SETTINGS) return SAVE_writesettings(cursor, interactive(cursor));
    return SAVE_savefile(cursor, file, name, kind);
}

// Reads and checks a file into a scratch slot of the layout first, so a refused file changes
// nothing; the caller then clears what the kind replaces and copies the checked image.
static bool readchecked(const SaveLayout* layout, const SaveDirEntry* entry, std::vector<uint8_t>& image) {
    uint32_t size = SAVE_imagesize(layout);
    // The file must have exactly the size of the layout's image; longer files are refused as well
    // as shorter ones.
    if (entry->size != size) return false;
    image.assign(size, 0);
    uint32_t got = 0;
    if (SAVEDIR_read(entry, image.data(), size, &got) != 0 || got != size) return false;
    int scratch = SAVE_format(layout);
    bool good = scratch >= 0 && SAVE_readbuffer(layout, image.data(), size, scratch, 0) == 0;
    // The scratch slot is given back whether the check passed or not; the caller works from image.
    if (scratch >= 0) SAVE_free(scratch);
    return good;
}

// Runs in a fixed order: identify, warn, check the file, clear the old mode, copy the image, then
// let the kind take its records. Returns 0 when loaded, 2 when refused or cancelled before
// reading, 4 when the file or its contents fail.
int SAVE_load(FileCursor* cursor, int file, bool ask) {
    const SaveFileServices& h = SaveFileHooks;
    ensurelisted(cursor);
    const SaveDirEntry* entry = file >= 0 ? SAVE_direntry(uint32_t(file)) : nullptr;
    if (!entry) return 2;
    int kind = SAVE_kindof(entry);
    if (kind < 0) {
        if (interactive(cursor)) box({"CAN'T LOAD", "THIS FILE."}, {"OK"});
        return 2;
    }
    // Relies on the enumeration order: season, franchise, fantasy and tournament are 0 to 3. All
    // four replace the current mode.
    bool seasonkind = kind <= SAVEKIND_TOURNAMENT;
    if (seasonkind) {
        const char* line1 = nullptr;
        const char* line2 = nullptr;
        // Only the first match is named, so a loaded franchise hides the other markers.
        if (franchiseloaded())
            line1 = "ANY UNSAVED FRANCHISE", line2 = "INFORMATION.";
        else if (marker(1) == 0x5AA5)
            line1 = "THE CURRENT TOURNAMENT.";
        else if (marker(0) == 0xA55A)
            line1 = "THE CURRENT SEASON.";
        else if (marker(2) == 0xA5A5)
            line1 = "THE CURRENT FANTASY", line2 = "DRAFT.";
        if (line1 && interactive(cursor) && ask) {
            int answer = line2 ? box({"WARNING.  THIS WILL ERASE", line1, line2}, {"CONTINUE", "CANCEL"})
                               : box({"WARNING.  THIS WILL ERASE", line1}, {"CONTINUE", "CANCEL"});
            // Nothing has been changed yet, so cancelling keeps the current mode whole.
            if (answer != 0) return 2;
        }
    }
    const SaveLayout* layout = SAVEKINDTABLE[kind].layout;
    std::vector<uint8_t> image;
    int slot = SAVEKINDTABLE[kind].slot();
    // A situation has no slot at this point; it gets one further down, after the check.
    if (!readchecked(layout, entry, image) || (slot < 0 && kind != SAVEKIND_SITUATION)) {
        // a refused file leaves every slot as it was
        if (kind == SAVEKIND_SETTINGS) SAVE_applydefaults();
        if (interactive(cursor)) box({"LOAD FAILED.  UNABLE TO", "READ FILE."}, {"OK"});
        return 4;
    }
    if (seasonkind) {
        if (interactive(cursor)) waitbox(true);
        // The old mode is taken down only now that the file has passed, and before the new image
        // is copied in, so that closing it cannot disturb the loaded records.
        STAT_detachseason();
        if (h.clearmarkers) h.clearmarkers();
        if (h.franchiseclose) h.franchiseclose();
        if (h.flushplayers) h.flushplayers();
        if (kind == SAVEKIND_FRANCHISE && h.franchiseformat) h.franchiseformat();
        // Looked up again because the franchise slot comes from a routine whose answer may change
        // with the close and format above.
        slot = SAVEKINDTABLE[kind].slot();
    }
    if (kind == SAVEKIND_SITUATION) slot = SAVE_format(layout);
    // Copies from the checked image in memory, so the file is not read a second time.
    int result = slot >= 0 ? SAVE_readbuffer(layout, image.data(), uint32_t(image.size()), slot, 0) : 2;
    if (seasonkind && interactive(cursor)) waitbox(false);
    bool good = result == 0;
    bool customfailed = false;
    if (good) {
        switch (kind) {
        case SAVEKIND_SEASON: case SAVEKIND_FANTASY: case SAVEKIND_TOURNAMENT:
            if (h.seasonload) h.seasonload();
            SVGM_load(slot);
            break;
        case SAVEKIND_FRANCHISE:
            if (h.franchiseload) h.franchiseload();
            SVGM_load(slot);
            break;
        case SAVEKIND_SETTINGS:
            if (h.loadusersettings) h.loadusersettings();
            if (h.applyusersettings) h.applyusersettings();
            break;
        case SAVEKIND_SITUATION: {
            uint8_t record[SITUATION_SIZE] = {};
            SAVE_readblock(record, slot, "SITU");
            if (h.situationsetup) h.situationsetup(record);
            break;
        }
        case SAVEKIND_SAVEDGAME:
            // a saved game that fails its checks is forgotten
            good = SVGM_load(slot) == 1 && SVGM_checkcustomteams() == 1;
            // Asked before SVGM_forget, while the refused saved game is still there to tell why it
            // failed.
            customfailed = !good && SVGM_hascustomteam();
            if (!good) SVGM_forget();
            break;
        default: break;
        }
    }
    // The record has been handed over by now, so the situation's own slot is released on success
    // and failure alike.
    if (kind == SAVEKIND_SITUATION && slot >= 0) SAVE_free(slot);
    if (!interactive(cursor)) return good ? 0 : 4;
    if (good) {
        box({SAVE_kindtext(kind), "LOADED CORRECTLY."}, {"OK"});
        return 0;
    }
    if (customfailed)
        box({"A CUSTOM TEAM INVOLVED IN THE EXHIBITION", "GAME HAS BEEN DELETED OR MODIFIED IN A",
             "WAY THAT HAS INVALIDATED THE SAVED GAME."}, {"OK"});
    else
        box({"LOAD FAILED.  UNABLE TO", "READ FILE."}, {"OK"});
    return 4;
}

// Resets the settings, loads them and applies them, in that order, so the defaults take effect at
// once. Nothing is written to a file.
void SAVE_applydefaults() {
    if (settingsslot() < 0) return;
    SAVE_writeblock(SETTINGSVERSION, settingsslot(), "VERS");
    STAT_storerecords();
    if (SaveFileHooks.resetusersettings) SaveFileHooks.resetusersettings();
    if (SaveFileHooks.loadusersettings) SaveFileHooks.loadusersettings();
    if (SaveFileHooks.applyusersettings) SaveFileHooks.applyusersettings();
    const uint32_t codes[CODEWORDS] = {};
    SAVE_writeblock(codes, settingsslot(), "CODE");
}

// Loads the first settings file without boxes, and falls back to the defaults when the unit is not
// ready, no file is found or the load fails.
void SAVE_loadsettings() {
    if (settingsslot() < 0) return;
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    int file = cursor.status == 0 ? SAVE_findnth(&cursor, SAVEKIND_SETTINGS, 0) : SAVE_NOTFOUND;
    if (file == SAVE_NOTFOUND || SAVE_load(&cursor, file, true) != 0) {
        // Logged only for a file that was found and refused; having none is an ordinary case.
        if (file != SAVE_NOTFOUND) dprint("SAVE_loadsettings - SETTINGS FILE REFUSED, DEFAULTS APPLIED\n");
        SAVE_applydefaults();
    }
    SAVE_end(&cursor);
}

void SAVE_savesettings() {
    if (settingsslot() < 0) return;
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    // The file argument is ignored for settings, so 0 does not pick a listed file.
    if (SAVE_savekind(&cursor, 0, nullptr, SAVEKIND_SETTINGS) != 0) dprint("SAVE_savesettings - SETTINGS FILE NOT WRITTEN\n");
    SAVE_end(&cursor);
}
