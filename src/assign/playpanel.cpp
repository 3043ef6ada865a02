/*
 * Steps the alternative and variant bytes of an editor record's custom play and turns the current
 * choice into display texts. Each lookup follows offsets in a private, writable library copy:
 * formation byte to position group, group entry to list, list entry to script, and from there to a
 * name. A copy must be accepted through PANEL_uselibrarycopy first, and PANEL_setplay must name a
 * record before PANEL_showchoice can answer. Some calls also edit the copy in place; the copy is
 * then checked again, so a lookup that worked before an edit can fail after it.
 */
#include "assign/playpanel.h"

#include "assign/compiler.h"
#include "frontend/frontend.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Owns the bytes that library points into, so it must not be resized while library is set.
std::vector<uint8_t> librarybytes;   // the private copy
uint8_t* library;
uint32_t librarysize;

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before the shift, since shifting it as an int could reach
// the sign bit.
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void put16(uint8_t* p, int32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(uint32_t(v) >> 8);
}
// Comparing against the remaining length avoids a wrapping sum, and the 64-bit arguments let
// callers compute offsets from large 32-bit numbers.
bool inside(uint64_t at, uint64_t length) { return at <= librarysize && length <= librarysize - at; }

EditorRecord* shownplay;      // whose choices PANEL_showchoice reads

// The library's tables, read from the checked copy (PANEL_setlibrary checked every offset).
const AssignLibraryView* view() {
    // If the compiler has been given another library, or none, this is null and the lookups below
    // find nothing.
    const AssignLibraryView* v = PANEL_library();
    return v && library && v->base == library ? v : nullptr;
}

// Slot s's position group of the play's formation, or null.
uint8_t* groupof(const uint8_t* custom, int slot) {
    const AssignLibraryView* v = view();
    if (!v || slot < 0 || slot > 10) return nullptr;
    const uint32_t formation = custom[CUSTOM_FORMATION];
    if (formation >= v->formationcount) return nullptr;
    // A formation takes 12 bytes, one group number per slot from its start: formation 3, slot 4
    // reads byte 40 of the table.
    const uint32_t group = library[v->formations + 12 * formation + uint32_t(slot)];
    if (group >= v->groupcount) return nullptr;
    return library + get32(library + v->groups + 4 + 4 * group);
}
// A null group counts as 0 alternatives, so a caller's range test fails before listnumber or
// carrierlist would read through the null pointer.
int alternatives(const uint8_t* group) { return group ? get16(group) : 0; }
// A group is a 16-bit count followed by 4-byte pairs of list number and carrier list number, both
// signed. Alternative 2 has them at bytes 10 and 12.
int32_t listnumber(const uint8_t* group, int alternative) { return int16_t(get16(group + 2 + 4 * alternative)); }
int32_t carrierlist(const uint8_t* group, int alternative) { return int16_t(get16(group + 4 + 4 * alternative)); }

uint8_t* listat(int32_t number) {
    const AssignLibraryView* v = view();
    if (!v || number < 0 || uint32_t(number) >= v->listcount) return nullptr;
    return library + get32(library + v->lists + 4 + 4 * uint32_t(number));
}

// A name text of the name table; "" for a number outside it.
const char* nametext(uint32_t number) {
    const AssignLibraryView* v = view();
    if (!v || !inside(24, 4)) return "";
    // The word at byte 24 locates the name table, which holds a count and then one 32-bit offset
    // per name.
    const uint32_t table = get32(library + 24);
    if (!inside(table, 4)) return "";
    const uint32_t count = get32(library + table);
    if (number >= count || !inside(uint64_t(table) + 4 + 4 * uint64_t(number), 4)) return "";
    const uint32_t at = get32(library + table + 4 + 4 * number);
    if (at >= librarysize) return "";
    // The text must end inside the block.
    if (!std::memchr(library + at, 0, librarysize - at)) return "";
    return reinterpret_cast<const char*>(library + at);
}

// The script string of a list's entry, or null.
const uint8_t* scriptof(const uint8_t* list, int entry) {
    const AssignLibraryView* v = view();
    if (!v || !list || entry < 0 || entry >= list[0]) return nullptr;
    // Byte 0 of a list is its entry count, byte 1 its name number, and 16-bit script numbers start
    // at byte 4.
    const uint32_t script = get16(list + 4 + 2 * entry);
    if (script >= v->scriptcount) return nullptr;
    return library + get32(library + v->scripts + 4 + 4 * script);
}

// After a change in place the library is checked again: in a block whose tables overlap, a changed
// count or list number can spoil an offset, and a spoiled library is dropped rather than read.
void recheck() {
    if (library && !PANEL_setlibrary(library, librarysize)) PANEL_setlibrary(nullptr, 0);
}

// A list whose last entry repeats an earlier one (the nearest, searching back from the one before
// it) is cut after that earlier entry, for the rest of the game.
void trim(uint8_t* list) {
    if (!list || list[0] < 2) return;
    const int count = list[0];
    const uint16_t last = get16(list + 4 + 2 * (count - 1));
    // With entries 5, 7, 9, 7 the search from index 2 finds the 7 at index 1, so the count becomes
    // 2 and 5, 7 remain.
    for (int k = count - 2; k >= 0; k--)
        if (get16(list + 4 + 2 * k) == last) {
            list[0] = uint8_t(k + 1);
            recheck();
            return;
        }
}

void settext(char* out, const char* text) {
    std::snprintf(out, PANEL_TEXTBYTES, "%s", text ? text : "");
}

}  // namespace

bool PANEL_uselibrarycopy(const uint8_t* block, uint32_t size) {
    PANEL_droplibrarycopy();
    if (!block || !size) return false;
    librarybytes.assign(block, block + size);
    library = librarybytes.data();
    librarysize = size;
    if (PANEL_setlibrary(library, size)) return true;
    PANEL_droplibrarycopy();
    return false;
}

void PANEL_droplibrarycopy() {
    if (!library) return;
    // Unregisters the copy before its bytes are freed, but only if the compiler still uses it; a
    // library registered by someone else stays.
    if (const AssignLibraryView* v = PANEL_library(); v && v->base == library) PANEL_setlibrary(nullptr, 0);
    librarybytes.clear();
    librarybytes.shrink_to_fit();
    library = nullptr;
    librarysize = 0;
}

const uint8_t* PANEL_librarycopy() { return library; }

void PANEL_setplay(EditorRecord* editor) { shownplay = editor; }

// Moves the selected slot to another permitted alternative and keeps the carrier byte in step with
// it. The slot first gives up the carry if its current alternative has a carrier list, then takes
// it again if the new one does. Step 0 keeps a permitted alternative and replaces any other with
// the first permitted one.
bool PANEL_nextalternative(PanelState* panel, EditorRecord* editor, int step) {
    if (!panel || !editor) return false;
    uint8_t* custom = editor->custom;
    const int s = panel->selected;
    uint8_t* group = groupof(custom, s);
    const int count = alternatives(group);
    if (!count) return false;
    const int current = int8_t(custom[CUSTOM_ALTERNATIVE + s]);
    const bool valid = current >= 0 && current < count;
    const int carrier = int8_t(custom[CUSTOM_CARRIER]);
    bool changed = false;
    if (valid && carrierlist(group, current) >= 0 && carrier == s) {
        custom[CUSTOM_CARRIER] = 0;
        panel->carrierchoice = 0;
        changed = true;
    } else if (s == 0 && carrier > 0) {
        return false;   // the quarterback follows the carrier
    }
    int allowed[128];
    int n = 0, at = -1;
    for (int i = 0; i < count && n < 128; i++) {
        const int32_t cl = carrierlist(group, i);
        bool ok;
        if (editor->mode == 1) ok = cl < 0;
        else {
            // Moving the selection does not clear carrierchoice, so once a slot has claimed the
            // carry, other slots except 0 are offered only alternatives without a carrier list.
            ok = !(panel->carrierchoice && s != 0) || cl < 0;
            if (editor->mode == 2 && cl == -2) ok = false;
        }
        if (!ok) continue;
        if (i == current) at = n;
        allowed[n++] = i;
    }
    if (!n) return changed;
    int chosen;
    // A current alternative outside the permitted ones gives the first, whatever the step.
    // Otherwise the step wraps both ways: with 0, 2, 5 permitted and 0 current, step -1 gives
    // index 2, alternative 5.
    if (n == 1 || at < 0) chosen = allowed[0];
    else chosen = allowed[((at + step) % n + n) % n];
    if (chosen != current) {
        custom[CUSTOM_ALTERNATIVE + s] = uint8_t(chosen);
        // A variant the new alternative's list lacks would leave a play the compiler refuses.
        const uint8_t* list = listat(listnumber(group, chosen));
        const int variant = int8_t(custom[CUSTOM_VARIANT + s]);
        if (list && (variant < 0 || variant >= list[0])) custom[CUSTOM_VARIANT + s] = 0;
        changed = true;
    }
    // Slot 0 never claims the carry here, because a carrier byte of 0 is also the released state.
    if (carrierlist(group, chosen) >= 0 && !panel->carrierchoice && s != 0) {
        custom[CUSTOM_CARRIER] = uint8_t(s);
        panel->carrierchoice = 1;
        changed = true;
    }
    return changed;
}

bool PANEL_nextvariant(PanelState* panel, EditorRecord* editor, int step) {
    if (!panel || !editor) return false;
    uint8_t* custom = editor->custom;
    const int s = panel->selected;
    if (s == 0 && int8_t(custom[CUSTOM_CARRIER]) > 0) return false;
    uint8_t* group = groupof(custom, s);
    const int alternative = int8_t(custom[CUSTOM_ALTERNATIVE + s]);
    if (alternative < 0 || alternative >= alternatives(group)) return false;
    uint8_t* list = listat(listnumber(group, alternative));
    if (!list) return false;
    trim(list);
    // The trim may have shortened the list and caused the library to be dropped, so the view is
    // asked for again before the list is read.
    if (!view()) return false;
    const int count = list[0];
    if (!count) return false;   // an empty list has no variant to step to
    const int variant = int8_t(custom[CUSTOM_VARIANT + s]);
    // Adding the count keeps the index from going negative: variant 0 of 4 with step -1 becomes 3.
    const int next = ((variant + step) % count + count) % count;
    custom[CUSTOM_VARIANT + s] = uint8_t(next);
    return next != variant;
}

bool PANEL_showchoice(int slot, int alternative, int variant, PanelState* panel) {
    if (!panel || !shownplay) return false;
    uint8_t* custom = shownplay->custom;
    uint8_t* group = groupof(custom, slot);
    if (alternative < 0 || alternative >= alternatives(group)) return false;
    const AssignLibraryView* v = view();
    if (!v || !v->listcount) return false;
    if (listnumber(group, alternative) >= int32_t(v->listcount)) {
        // A list number past the table is rewritten in the copy to the last list: with 10 lists,
        // 12 becomes 9.
        put16(group + 2 + 4 * alternative, int32_t(v->listcount) - 1);
        recheck();
        if (!view()) return false;
    }
    const int carrier = int8_t(custom[CUSTOM_CARRIER]);
    if (slot == 0 && carrier > 0 && carrier <= 10) {
        uint8_t* kgroup = groupof(custom, carrier);
        const int kalternative = int8_t(custom[CUSTOM_ALTERNATIVE + carrier]);
        const int kvariant = int8_t(custom[CUSTOM_VARIANT + carrier]);
        // Stays as the shown name when the carrier's alternative is out of range or either of its
        // two scripts cannot be found.
        const char* name = "PITCH";
        if (kalternative >= 0 && kalternative < alternatives(kgroup)) {
            uint8_t* list = listat(listnumber(kgroup, kalternative));
            trim(list);
            const uint8_t* bycarrier = scriptof(listat(carrierlist(kgroup, kalternative)), kvariant);
            const uint8_t* chosen = scriptof(list, kvariant);
            const AssignLibraryView* lv = view();
            const uint32_t names = lv ? get32(library + 24) : 0;
            const uint32_t namecount = inside(names, 4) ? get32(library + names) : 0;
            if (bycarrier && chosen && bycarrier[3] < namecount) name = nametext(chosen[3]);
        }
        settext(panel->choice[0], "QB DEFAULTED TO");
        settext(panel->choice[1], name);
        std::snprintf(panel->number, sizeof panel->number, "%d.", 1);
        return true;
    }
    const uint8_t* list = listat(listnumber(group, alternative));
    if (!list) return false;
    settext(panel->choice[0], nametext(list[1]));
    int index = variant;
    // The upper bound must come first: an empty list gives -1, which the next line lifts to 0.
    // Variant 7 of a 3-entry list is shown as the third, "3.".
    if (index > list[0] - 1) index = list[0] - 1;
    if (index < 0) index = 0;
    const uint8_t* script = scriptof(list, index);
    settext(panel->choice[1], script ? nametext(script[3]) : "");
    std::snprintf(panel->number, sizeof panel->number, "%d.", index + 1);
    return true;
}
