// The address book: the user's network connections kept by name (type, device, the connect screen's
// entry text, player name and password), stored as the settings slot's "ADDR" block of nine 128-byte
// records. It is edited in a pane of its own and picked from in a dialog over the connect screen.
#pragma once
#include <cstdint>

constexpr int ADDR_RECORDS = 9;
constexpr int ADDR_RECORDSIZE = 128;
constexpr int ADDR_BLOCKSIZE = ADDR_RECORDS * ADDR_RECORDSIZE;  // 1152
constexpr int ADDR_TEXTBYTES = 124;
constexpr int ADDR_EDITMAX = 8;  // the editor makes at most this many entries
constexpr uint8_t ADDR_UNUSED = 0xFF;
// Text numbers and their limits (characters).
enum : int { ADDRTEXT_NAME = 0, ADDRTEXT_ENTRY = 1, ADDRTEXT_PLAYER = 2, ADDRTEXT_PASSWORD = 3, ADDRTEXT_COUNT = 4 };
constexpr int ADDR_LIMITS[ADDRTEXT_COUNT] = {10, 32, 10, 10};

#pragma pack(push, 1)
struct AddressEntry {
    uint8_t type;     // 0 LOCAL NETWORK, 1 INTERNET, 2 MODEM/SERIAL; top bit: unused record
    uint8_t device;   // the DEVICES value when saved
    uint16_t count;   // maintained, never read
    char texts[ADDR_TEXTBYTES];
};
#pragma pack(pop)
static_assert(sizeof(AddressEntry) == ADDR_RECORDSIZE, "an address record is 128 bytes");

struct AddressNode {
    AddressNode* next;
    AddressEntry entry;
};
// The book in memory: the first node, null when empty.
using AddressList = AddressNode*;

// List operations.
int ADDR_count(const AddressList list);
AddressNode* ADDR_nth(AddressList list, int index);
// The entry's first text, "" when none or no entry.
const char* ADDR_name(AddressList list, int index);
AddressNode* ADDR_new(uint8_t type, uint8_t device);
// Sets text n: appended when the entry holds n texts or fewer, else replaced in place. A text that
// would not fit the 124 bytes is cut so the texts area stays closed. Answers 1.
int ADDR_settext(AddressNode* node, const char* text, int n);
// Copies the texts in order into the destinations (each of the size given) until the closing empty
// text or the last destination; type and device are optional.
void ADDR_read(const AddressNode* node, uint8_t* type, uint8_t* device, char* const* destinations, const int* sizes,
               int count);
// Text n of the entry into out (size bytes), "" when it has fewer texts.
void ADDR_text(const AddressNode* node, int n, char* out, int size);
int ADDR_remove(AddressList* list, int index);
// 0 (nothing done) for an index of 9 or more.
int ADDR_insert(AddressList* list, AddressNode* node, int index);
void ADDR_free(AddressList* list);

// The "ADDR" block of the settings slot: parse into a list (records whose type has the top bit set
// are skipped; a block of zeros, what a block failing its checksum reads as, is an empty book), and
// the block of a list.
AddressList ADDR_parse(const uint8_t* block);
void ADDR_build(const AddressList list, uint8_t* block);

// The book read from the settings slot; the list in memory (loaded on first use).
AddressList loadaddressbook();
void saveaddressbook(const AddressList list);
void clearaddressbook();
void closeaddresslist();
AddressList* ADDR_book();

// The device names wrapped for a DEVICES value: at most 20 characters, a cut name ending at the last
// blank among its last 9 kept characters when there is one.
void ADDR_devicename(const char* name, char* out, int size);

// The list screen's rows: one per entry, and in edit mode the NEW ENTRY row while the book holds
// fewer than 8 entries.
int ADDR_listrows(const AddressList list, bool editmode);
// Row text: "<name> (<type name>)" for an entry, "NEW ENTRY" for the row after the last.
void addressbookcell(const AddressList list, int row, char* out, int size);
// EDIT ENTRY's SAVE: the entry at index (none for NEW ENTRY) is replaced by one of the type and
// device with the four texts (an empty text stored as a blank), in the same place.
void editentrysave(AddressList* list, int index, uint8_t type, uint8_t device, const char* const texts[ADDRTEXT_COUNT]);
// EDIT ENTRY's DELETE: the entry at index goes; an emptied book is written at once.
void editentrydelete(AddressList* list, int index);

struct ConnectLink;
// Pick mode: the entry's type, list value and texts into the connect screen (the entry text cut to
// 30 and the password to 8 characters). Only while no connection is under way or up ('offl',
// 'fail', 'term'); answers whether it filled the fields.
bool ADDR_pick(const AddressList list, int index, ConnectLink* link);
