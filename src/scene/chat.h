// The chat overlay of a network match: up to 39 message lines above an input line at the bottom
// left of the 640 x 480 screen. It only reads the message ring and the input line, which the chat
// input and message code fill; its object (type 19 of the match's object table) lives in the
// overlay list, where its line objects are made.
#pragma once
#include <cstdint>

struct ObjRecord;

constexpr int OBJTYPE_CHAT = 19;
constexpr int CHAT_ENTRIES = 256;
constexpr int CHAT_LINES = 40;
constexpr uint32_t CHAT_TEXTBYTES = 8192;
constexpr uint32_t CHAT_INPUTBYTES = 80;

struct ChatEntry {
    uint16_t offset;    // of the message in the chat text area
    uint16_t kind;      // 2 and 3 pick colours 2 and 3; others colour 0
};

struct ChatRing {
    ChatEntry entries[CHAT_ENTRIES];
    uint16_t oldest, write;        // empty when equal; both modulo 256
    uint16_t scrollback;           // 0 shows the newest
    char input[CHAT_INPUTBYTES];
    char text[CHAT_TEXTBYTES];     // the chat text area
    ObjRecord* lines[CHAT_LINES];  // null: made again at the next draw
    ObjRecord* backing;
    uint8_t rebuildall, rebuildinput;
    uint16_t fontslot;
};

// The ring, for the chat input and message code (and the tests).
ChatRing* CHAT_ring();

void chatcreate(ObjRecord* object, const void* argument);
void chatfree();
void chatdestroy(ObjRecord* object);
int32_t chatdrawhook(ObjRecord* object, void* table);
void chatdraw(ObjRecord* object);

// What line i (0..39) shows: its text (null for none) and colour value.
struct ChatLine {
    const char* text;
    uint16_t colour;
};
ChatLine CHAT_line(int32_t i);
// The newest entry shown.
int32_t CHAT_top();
