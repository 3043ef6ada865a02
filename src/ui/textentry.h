// The text entry control (control type 2): a one-line field in which the user edits a string, with
// the pad (up and down step the character under the cursor through an allowed set, left and right
// move the cursor) or by typing. The string shows in a text slot of a graphic object with a cursor
// object under the current character. Confirm keeps the text; back restores the starting text.
#pragma once
#include "ui/gobjrecords.h"

#include <cstdint>

struct Control;
struct GObj;

// TextEntry flags.
enum : uint16_t {
    EDIT_ENDREMOVES = 0x4,   // removed when it ends with 9, 20, 34 or 35
    EDIT_ACCEPTONLY = 0x8,   // only accept (34) confirms
    EDIT_SCROLLING = 0x10,   // a scrolling field shown through the display object's slot
    EDIT_COPYRESULT = 0x20,  // the text is copied to the result at destruction
    EDIT_LOSSREMOVES = 0x40, // removed when it loses the focus
};

constexpr const char* EDIT_DEFAULTSET = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.";
constexpr int EDIT_MEASURE = 256;  // the measuring buffer of EDIT_textwidth

struct TextEntry {
    uint8_t owner[2];
    GObj* display;
    GObjItem* cursor;        // shown under the current character while focused; its list's first
                             // opcode-5 box is the cursor bar
    GObjItem* idle;          // shown while the field is not active (may be null)
    uint16_t slot;           // the display object's text entry slot + 1
    uint8_t font;            // text slot measuring the text
    const char** shown;      // where the shown string pointer lives (set by the control)
    char* result;            // EDIT_COPYRESULT: the final text (maximum length + 1 bytes)
    char* text;              // the owner's buffer of maximum length + 1 bytes
    char* saved;             // the starting text (made by the control)
    int16_t maxlength;
    int16_t cursorpos;
    int16_t scroll;          // the first shown character (scrolling fields)
    uint16_t fieldwidth;     // pixels for the text (scrolling fields)
    const char* allowed;     // null: EDIT_DEFAULTSET
    int16_t cursorx;         // added to the cursor object's x
    uint16_t flags;          // EDIT_*
    // Kept by the control.
    const char* ownshown;
    char* scrolled;          // a scrolling field's shown part
};

void EDIT_create(Control* control, const void* declaration);
void EDIT_destroy(Control* control);
int16_t EDIT_handler(Control* control, int16_t code);
// One typed key (its code and character); returns 20 for Escape, else 29; *changed is set when the
// text changed.
int16_t EDIT_command(TextEntry* state, uint32_t key, uint8_t character, bool* changed);
void EDIT_restore(TextEntry* state);
void EDIT_clear(Control* control);
void EDIT_scroll(TextEntry* state, int32_t move, bool changed);
void EDIT_placecursor(TextEntry* state);
// The width of the first n characters in virtual-screen units (at most 255 are measured).
int32_t EDIT_textwidth(const char* string, uint8_t font, int32_t n);
// The position of c in the set (small letters find their capitals; a blank the set lacks finds the
// set's start); -1 when none.
int32_t EDIT_findchar(const char* set, uint8_t c);
int32_t EDIT_length(const char* string);
// Strips leading (1) and trailing (2) blanks in place.
void EDIT_trim(char* string, uint32_t flags);
// Raises a-z to capitals.
void upcasestring(char* string);
