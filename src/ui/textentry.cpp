/*
 * Edits a line of text in the caller's own buffer, from typed keys or by stepping characters with
 * a controller. EDIT_create copies the declaration, saves the starting text and attaches the state
 * to the control; EDIT_handler then runs through the event list, gathers cursor moves, and updates
 * the display once at the end. The text is kept non-empty, and while editing the cursor stands on
 * a character, with a blank added for it at the end. A scrolling field shows a separate copy of
 * the part that fits. EDIT_destroy hands over the result and frees the state.
 */
#include "ui/textentry.h"

#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "render/listdraw.h"
#include "render/textslots.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/uisounds.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t KEY_ESCAPE = 1, KEY_BACKSPACE = 14, KEY_DELETE = 211;
constexpr uint32_t KEY_LALT = 56, KEY_RALT = 184, KEY_F4 = 62;
constexpr uint8_t NOCHAR = 0xFF;

// Yields null for a control of another type or one whose EDIT_create failed, and callers then
// leave the control alone.
TextEntry* stateof(Control* control) {
    return control && control->type == CONTROLTYPE_EDIT ? static_cast<TextEntry*>(control->data) : nullptr;
}

int32_t length(const TextEntry* s) { return int32_t(std::strlen(s->text)); }

// An empty text becomes a single blank.
void keepone(TextEntry* s) {
    if (!s->text[0]) s->text[0] = ' ', s->text[1] = 0;
}

void show(GObjItem* item, bool on) {
    if (!item) return;
    if (on)
        item->flags |= GOBJF_VISIBLE;
    else
        item->flags &= uint8_t(~GOBJF_VISIBLE);
}

// The display object's entry slot + 1 shows `text`.
void showtext(TextEntry* s, const char* text) {
    GObj* d = s->display;
    // The slot receives the pointer, not the characters, so the text must outlive its use there.
    // Edits happen in place behind the same pointer, which is why the slot is freed on each call
    // even if the pointer has not changed.
    if (!d || !d->owntexts || s->slot >= d->owntexts->count) return;
    const_cast<const char**>(d->owntexts->strings)[s->slot] = text;
    GOBJ_freeslot(d, uint32_t(s->slot) + 1);
}

// The cursor's x is its base plus the width of the text from the first shown character to the
// cursor; from is 0 in a plain field and the scroll position in a scrolling one.
void placeat(TextEntry* s, int32_t from) {
    if (s->cursor) s->cursor->x = int16_t(s->cursorx + EDIT_textwidth(s->text + from, s->font, s->cursorpos - from));
}

// The cursor on the end gets a blank to stand on, or steps back at the maximum length.
void standon(TextEntry* s) {
    // With a maximum of 8, "AB" and cursor 2 become "AB " with the cursor on the blank. With a
    // maximum of 4, "ABCD" and cursor 4 leave the text alone and move the cursor to 3. The buffer
    // therefore needs maxlength + 1 bytes.
    if (s->text[s->cursorpos]) return;
    if (s->cursorpos < s->maxlength) {
        s->text[s->cursorpos] = ' ';
        s->text[s->cursorpos + 1] = 0;
    } else {
        s->cursorpos = int16_t(s->maxlength - 1);
    }
}

bool bykeyboard(int16_t source) {
    return source >= 0 && source < controllercount && controllers[source].type == CTRL_KEYBOARD;
}

void stepcharacter(TextEntry* s, bool up) {
    const char* set = s->allowed;
    const int32_t count = int32_t(std::strlen(set));
    if (count == 0) return;
    char& c = s->text[s->cursorpos];
    if (!c) standon(s);
    const int32_t at = EDIT_findchar(set, uint8_t(c));
    // A character outside the set enters it at the first character going up and at the last going
    // down.
    if (at < 0) {
        c = up ? set[0] : set[count - 1];
    } else if (up) {
        // The match may be inexact, since EDIT_findchar folds lower case and places a missing
        // blank at 0. With the set "ABC", 'b' first becomes 'B', and a blank becomes 'A'; an exact
        // 'B' moves on to 'C', and 'C' wraps to 'A'.
        c = set[at] == c ? set[(at + 1) % count] : set[at];
    } else {
        // Adding count before the remainder keeps the index from going negative: from 0 in a set
        // of 3 it gives 2, the last character.
        c = set[(at + count - 1) % count];
    }
}

uint32_t typedkey() {
    bool passed = false;
    for (uint32_t code = nextkeypressed(0); code; code = nextkeypressed(code)) {
        // One Alt or F4 key is skipped, but meeting a second of them ends the search with no key,
        // so Alt+F4 does not type anything.
        if (code == KEY_LALT || code == KEY_RALT || code == KEY_F4) {
            if (passed) return 0;
            passed = true;
            continue;
        }
        if (keytochar(code) != NOCHAR) return code;
    }
    return 0;
}

}  // namespace

int32_t EDIT_textwidth(const char* string, uint8_t font, int32_t n) {
    if (!string || n <= 0) return 0;
    char buffer[EDIT_MEASURE];
    // The measured part is cut to the request, the string and the buffer, leaving a byte for the
    // terminator. Text beyond EDIT_MEASURE - 1 characters does not add to the width.
    const size_t count = std::min<size_t>({size_t(n), std::strlen(string), sizeof buffer - 1});
    std::memcpy(buffer, string, count);
    buffer[count] = 0;
    const int64_t pixels = textwidth(font, buffer);
    const int display = screenwidth();
    // Screen pixels become virtual units: 100 pixels on a screen 1280 wide with a virtual width of
    // 640 give 50. The product is 64-bit so it cannot overflow before the division.
    return display > 0 ? int32_t(pixels * virtualwidth() / display) : int32_t(pixels);
}

int32_t EDIT_findchar(const char* set, uint8_t c) {
    if (!set) return -1;
    // Lower case is folded to capitals, 97 to 65, so the set is expected to hold capitals.
    if (c >= 97) c = uint8_t(c - 32);
    // Zero is kept away from strchr, which would otherwise match the set's terminator and return
    // an index past its last character.
    if (const char* at = c ? std::strchr(set, c) : nullptr) return int32_t(at - set);
    return c == ' ' ? 0 : -1;
}

int32_t EDIT_length(const char* string) { return string ? int32_t(std::strlen(string)) : 0; }

// Bit 1 of the flags strips leading blanks and bit 2 trailing ones. The text moves within the same
// buffer, so memmove is needed, and its extra byte carries the terminator.
void EDIT_trim(char* string, uint32_t flags) {
    if (!string) return;
    if (flags & 1) {
        size_t lead = 0;
        while (string[lead] == ' ') lead++;
        std::memmove(string, string + lead, std::strlen(string + lead) + 1);
    }
    if (flags & 2) {
        size_t n = std::strlen(string);
        while (n > 0 && string[n - 1] == ' ') string[--n] = 0;
    }
}

void upcasestring(char* string) {
    for (; string && *string; string++)
        if (*string >= 'a' && *string <= 'z') *string = char(*string - 32);
}

void EDIT_placecursor(TextEntry* s) {
    if (!s || !s->cursor || !s->cursor->list) return;
    // The draw list is made the cursor's own before its bytes are patched below.
    GOBJ_owndrawlist(s->cursor);
    const char under[2] = {s->text[s->cursorpos] ? s->text[s->cursorpos] : ' ', 0};
    int32_t w = EDIT_textwidth(under, s->font, 1);
    // A character with next to no width would leave the cursor too thin to see, so it gets a width
    // of 5.
    if (w <= 1) w = 5;
    const uint8_t* box = GOBJ_skipto(s->cursor->list + 4, s->cursor->listend, 1u << 5);
    if (!box) return;
    const uint8_t* next = GOBJ_commandlength(box + 1, *box, s->cursor->listend);
    // The command must hold its opcode byte and the eight geometry bytes, or the write below would
    // land outside the geometry.
    if (!next || next - box < 9) return;
    // The right edge's low byte (the geometry is the last 8 bytes: left, top, right, bottom).
    const_cast<uint8_t*>(next)[-4] = uint8_t(w);
}

void EDIT_create(Control* control, const void* declaration) {
    // The control's data stays null until the state is complete, so an early return leaves a
    // control whose events pass through EDIT_handler untouched.
    control->data = nullptr;
    const auto* decl = static_cast<const TextEntry*>(declaration);
    if (!decl || !decl->text) return;
    auto* s = static_cast<TextEntry*>(MEM_alloc(0, sizeof(TextEntry)));
    if (!s) return;
    *s = *decl;
    if (!s->allowed) s->allowed = EDIT_DEFAULTSET;
    // At least one character is needed, because the cursor's last position is maxlength - 1.
    if (s->maxlength < 1) s->maxlength = 1;
    s->saved = static_cast<char*>(MEM_alloc(0, uint32_t(s->maxlength) + 1));
    if (!s->saved) {
        MEM_free(0, s);
        return;
    }
    s->scrolled = nullptr;
    if (s->flags & EDIT_SCROLLING) {
        s->scrolled = static_cast<char*>(MEM_alloc(0, uint32_t(s->maxlength) + 1));
        if (s->scrolled) s->scrolled[0] = 0;
    }
    // The text is cut to the maximum before it is copied, so that it fits the saved buffer of
    // maxlength + 1 bytes.
    if (length(s) > s->maxlength) s->text[s->maxlength] = 0;
    EDIT_trim(s->text, 2);
    keepone(s);
    s->scroll = 0;
    s->ownshown = s->text;
    s->shown = &s->ownshown;
    if ((s->flags & EDIT_SCROLLING) && s->display && s->display->owntexts && s->slot < s->display->owntexts->count)
        s->shown = const_cast<const char**>(&s->display->owntexts->strings[s->slot]);
    // EDIT_restore copies maxlength bytes whatever the text's length, so the rest of the saved
    // buffer must be zero. The copy is taken before standon adds the cursor's blank.
    std::memset(s->saved, 0, uint32_t(s->maxlength) + 1);
    std::memcpy(s->saved, s->text, size_t(length(s)));
    s->cursorpos = int16_t(std::clamp<int32_t>(s->cursorpos, 0, length(s)));
    standon(s);
    control->data = s;
    if (s->flags & EDIT_SCROLLING) {
        EDIT_scroll(s, 0, true);
    } else {
        showtext(s, s->text);
        placeat(s, 0);
    }
    show(s->cursor, true);
    show(s->idle, false);
    EDIT_placecursor(s);
}

void EDIT_destroy(Control* control) {
    TextEntry* s = stateof(control);
    if (!s) return;
    show(s->cursor, false);
    show(s->idle, true);
    if ((s->flags & EDIT_COPYRESULT) && s->result) {
        const char* from = *s->shown ? *s->shown : s->text;
        // The result buffer needs room for maxlength characters and the terminator. The copy must
        // come before the frees, since the shown string may be the scrolled buffer.
        const size_t n = std::min<size_t>(std::strlen(from), size_t(s->maxlength));
        std::memcpy(s->result, from, n);
        s->result[n] = 0;
    }
    if (s->shown == &s->ownshown) {
        // nothing in the display object points at the field's own buffers
    } else if (s->scrolled && *s->shown == s->scrolled) {
        *s->shown = "";
    }
    // The display slot has already been turned away from the scrolled buffer, so it is not left
    // pointing at freed memory.
    if (s->scrolled) MEM_free(0, s->scrolled);
    MEM_free(0, s->saved);
    MEM_free(0, s);
    control->data = nullptr;
    setcontrollermode(1);
}

void EDIT_restore(TextEntry* s) {
    if (!s) return;
    std::memcpy(s->text, s->saved, size_t(s->maxlength));
    s->text[s->maxlength] = 0;
    keepone(s);
    // The restored text may be shorter than the edited one, so the cursor is pulled back to its
    // end before standon gives it a character.
    s->cursorpos = int16_t(std::min<int32_t>(s->cursorpos, length(s)));
    standon(s);
}

void EDIT_clear(Control* control) {
    TextEntry* s = stateof(control);
    if (!s) return;
    s->text[0] = ' ', s->text[1] = 0;
    s->cursorpos = 0, s->scroll = 0;
    s->ownshown = s->text;
    if (s->cursor) s->cursor->x = int16_t(s->cursorx + EDIT_textwidth(" ", s->font, 1));
    if (s->flags & EDIT_SCROLLING)
        EDIT_scroll(s, 0, true);
    else
        showtext(s, s->text);
    EDIT_placecursor(s);
}

void EDIT_scroll(TextEntry* s, int32_t move, bool changed) {
    if (!s) return;
    s->cursorpos = int16_t(std::clamp<int32_t>(s->cursorpos + move, 0, std::max<int32_t>(s->maxlength - 1, 0)));
    standon(s);
    // The window follows the cursor: a cursor left of it becomes its first character, and one too
    // far right pushes the start along. With characters 10 wide, a field of 50 and cursor 7,
    // scroll goes from 0 to 2, leaving five characters before the cursor.
    if (s->cursorpos < s->scroll) s->scroll = s->cursorpos;
    while (s->scroll < s->cursorpos && EDIT_textwidth(s->text + s->scroll, s->font, s->cursorpos - s->scroll) > s->fieldwidth)
        s->scroll++;
    placeat(s, s->scroll);
    if (!s->scrolled) return;
    (void)changed;  // the shown part follows the scroll position as well as the text
    const int32_t n = std::max<int32_t>(length(s) - s->scroll, 0);
    std::memcpy(s->scrolled, s->text + s->scroll, size_t(n));
    s->scrolled[n] = 0;
    // Characters are dropped from the end of the copy until it fits the field; the text itself
    // keeps them.
    for (int32_t n = int32_t(std::strlen(s->scrolled)); n > 0 && EDIT_textwidth(s->scrolled, s->font, n) > s->fieldwidth; n--)
        s->scrolled[n - 1] = 0;
    showtext(s, s->scrolled);
}

int16_t EDIT_command(TextEntry* s, uint32_t key, uint8_t character, bool* changed) {
    if (!s || key == 0) return UICODE_NONE;
    int16_t result = UICODE_NONE;
    if (key == KEY_ESCAPE) {
        UI_soundnext();
        EDIT_restore(s);
        *changed = true;
        return UICODE_BACK;
    }
    const int32_t n = length(s);
    if (key == KEY_BACKSPACE) {
        UI_soundprev();
        if (s->cursorpos > 0) {
            // The tail moves left together with its terminator: "ABC" with the cursor on 2 becomes
            // "AC" with the cursor on 1.
            std::memmove(s->text + s->cursorpos - 1, s->text + s->cursorpos, size_t(n - s->cursorpos) + 1);
            s->cursorpos--;
        }
        *changed = true;
    } else if (key == KEY_DELETE) {
        UI_soundprev();
        if (s->cursorpos < n) std::memmove(s->text + s->cursorpos, s->text + s->cursorpos + 1, size_t(n - s->cursorpos));
        *changed = true;
    } else {
        // A blank is looked up directly because EDIT_findchar answers 0 for a blank missing from
        // the set, which would type the set's first character.
        const int32_t at = character == ' ' ? (std::strchr(s->allowed, ' ') ? int32_t(std::strchr(s->allowed, ' ') - s->allowed) : -1)
                                            : EDIT_findchar(s->allowed, character);
        if (character != NOCHAR && at >= 0 && s->cursorpos < s->maxlength) {
            // A lone blank merely stands for an empty text, so the first typed character replaces
            // it instead of pushing it along.
            if (std::strcmp(s->text, " ") == 0) s->text[0] = 0;
            const int32_t len = length(s);
            // Characters are inserted while there is room and overwritten once the text is full.
            // Typing X on position 1 of "ABCD" gives "AXBCD" with a maximum of 5, but "AXCD" with
            // a maximum of 4.
            if (len < s->maxlength && s->cursorpos <= len)
                std::memmove(s->text + s->cursorpos + 1, s->text + s->cursorpos, size_t(len - s->cursorpos) + 1);
            // Writing over the terminator needs a new one after it; inside the text the old
            // terminator still serves.
            const bool extends = s->text[s->cursorpos] == 0;
            s->text[s->cursorpos] = s->allowed[at];
            if (extends) s->text[s->cursorpos + 1] = 0;
            *changed = true;
            // On the last position the cursor stays (a scrolling field rescrolls as the text changed).
            if (s->cursorpos < s->maxlength - 1)
                s->cursorpos++;
            else
                UI_soundprev();
        }
    }
    // These steps bring back the rules the edits above may have broken: a text that is not empty
    // and a cursor on a character.
    keepone(s);
    if (s->cursorpos > length(s)) s->cursorpos = int16_t(length(s));
    standon(s);
    return result;
}

// Handles the whole event list in one call and returns the code for the caller to act on, or
// UICODE_NONE. The code passed in is used only when the control is not an edit field, and then
// comes back unchanged.
int16_t EDIT_handler(Control* control, int16_t code) {
    TextEntry* s = stateof(control);
    if (!s) return code;
    int32_t move = 0;
    bool changed = false, lostfocus = false;
    int16_t result = UICODE_NONE;
    for (ControlEvent* event = CTRL_events(); event; event = event->next) {
        const int16_t c = int16_t(event->code);
        // The flag is reset for each event, so a focus loss followed by another event does not
        // remove the control.
        lostfocus = false;
        switch (c) {
        case UICODE_UP:
        case UICODE_DOWN:
            // Up and down from a keyboard are ignored here, as its characters arrive as typed
            // keys; other controllers step through the set.
            if (bykeyboard(event->source) || s->cursorpos >= s->maxlength) break;
            UI_soundprev();
            stepcharacter(s, c == UICODE_UP);
            changed = true;
            break;
        case UICODE_LEFT:
            if (s->cursorpos + move > 0) {
                const int32_t at = s->cursorpos + move;
                // Leaving the blank at the end takes it away again: "AB " with the cursor on 2
                // returns to "AB". Moves are added up in move and applied after the loop.
                if (s->text[at] == ' ' && s->text[at + 1] == 0 && at > 0) s->text[at] = 0;
                move--;
            }
            break;
        case UICODE_RIGHT:
            if (s->cursorpos + move < s->maxlength - 1) {
                const int32_t next = s->cursorpos + move + 1;
                // Stepping past the last character appends a blank for the cursor, so "AB" becomes
                // "AB "; the test above stops it at maxlength - 1.
                if (next == length(s) && next < s->maxlength) s->text[next] = ' ', s->text[next + 1] = 0;
                move++;
            }
            break;
        case UICODE_CONFIRM:
        case UICODE_ACCEPT:
        case UICODE_SWITCHPANE:
            if ((s->flags & EDIT_ACCEPTONLY) && c != UICODE_ACCEPT) break;
            // Trailing blanks go, including the one the cursor stood on, but an empty entry still
            // ends as a single blank.
            EDIT_trim(s->text, 2);
            keepone(s);
            changed = true;
            UI_soundnext();
            result = c;
            break;
        case UICODE_GAINFOCUS:
            setcontrollermode(2);
            show(s->cursor, true);
            break;
        case UICODE_LOSEFOCUS:
            setcontrollermode(1);
            show(s->cursor, false);
            lostfocus = true;
            break;
        case UICODE_BACK:
            UI_soundnext();
            EDIT_restore(s);
            changed = true;
            result = UICODE_BACK;
            break;
        case UICODE_TYPEDKEY: {
            const uint32_t key = typedkey();
            if (key) {
                const int16_t typed = EDIT_command(s, key, keytochar(key), &changed);
                // A key that merely edits returns UICODE_NONE, which must not erase a confirm or
                // back found earlier in the list.
                if (typed != UICODE_NONE) result = typed;
            }
            break;
        }
        default: break;
        }
    }
    const bool confirmed = result == UICODE_CONFIRM || result == UICODE_ACCEPT || result == UICODE_SWITCHPANE;
    if (s->flags & EDIT_SCROLLING) {
        EDIT_scroll(s, move, changed);
    } else {
        if (move) {
            UI_soundprev();
            s->cursorpos = int16_t(std::clamp<int32_t>(s->cursorpos + move, 0, s->maxlength - 1));
            standon(s);
        }
        // A confirmed text is not given a new blank here, as that would undo the trim.
        if (!confirmed && result != UICODE_BACK) standon(s);
        // The trim may have left the cursor past the end: for "AB" with the cursor on 2 it moves
        // to 1.
        s->cursorpos = int16_t(std::min<int32_t>(s->cursorpos, std::max<int32_t>(length(s) - 1, 0)));
        if (changed || move) {
            placeat(s, 0);
            showtext(s, s->text);
        }
    }
    if (move || changed) EDIT_placecursor(s);
    // Removal comes last because EDIT_destroy frees the state; nothing may use s after it, and the
    // result is returned from a local.
    if (((s->flags & EDIT_LOSSREMOVES) && lostfocus) ||
        ((s->flags & EDIT_ENDREMOVES) && (confirmed || result == UICODE_BACK)))
        CTRL_remove(control);
    return result;
}
