/*
 * Tests the address book from the packed texts of one entry up to the editor and the connect
 * screen. Entries are built in memory as nodes of a list, turned into a block of fixed-size
 * records and back, and, in the AddressBookSlot tests, stored in the settings slot under a
 * checksum. The helpers texts and entry convert between a node's packed texts and vectors, so
 * expectations read as plain lists. Tests that touch the slot need the fixture's start-up order. A
 * test frees the lists it makes itself, while the shared book behind ADDR_book is closed in
 * TearDown.
 */
#include "net/addressbook.h"

#include "engine/memory.h"
#include "engine/savestore.h"
#include "net/connectscreen.h"
#include "net/net.h"
#include "net/netstart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The texts of an entry, in order.
std::vector<std::string> texts(const AddressNode* node) {
    // The texts lie back to back, each closed by a NUL, and an empty text ends them. Bounding
    // strnlen by the bytes left keeps the walk inside the area even where no NUL is found. "HOME"
    // at 0 moves pos to 5, where the next text starts.
    std::vector<std::string> out;
    const char* t = node->entry.texts;
    for (int pos = 0; pos < ADDR_TEXTBYTES && t[pos]; pos += int(strnlen(t + pos, size_t(ADDR_TEXTBYTES - pos))) + 1)
        out.emplace_back(t + pos, strnlen(t + pos, size_t(ADDR_TEXTBYTES - pos)));
    return out;
}

// Builds a node by appending: text i is set at position i, one past the texts already there. The
// node belongs to the caller until ADDR_insert takes it or it is freed as a list of one.
AddressNode* entry(uint8_t type, std::vector<const char*> list) {
    AddressNode* node = ADDR_new(type, 0);
    for (size_t i = 0; i < list.size(); i++) ADDR_settext(node, list[i], int(i));
    return node;
}

TEST(AddressBook, SetTextAppendsReplacesAndCounts) {
    struct Row {
        const char* what;
        std::vector<const char*> before;
        const char* text;
        int n;
        std::vector<std::string> after;
        int countdelta;
    };
    // An append raises the count by the length plus 2, so HOME gives 4 + 2 = 6. A replacement
    // moves it by the difference in length, so LONGGAME to X gives 1 - 8 = -7. An empty text is
    // stored as one blank, because a truly empty one would end the texts and hide those after it;
    // B to a blank therefore changes the count by 0.
    const Row rows[] = {
        {"append to an empty entry", {}, "HOME", 0, {"HOME"}, 6},
        {"n beyond the texts appends", {"HOME"}, "GAME", 3, {"HOME", "GAME"}, 6},
        {"replace with a shorter text", {"HOME", "LONGGAME", "BOB"}, "X", 1, {"HOME", "X", "BOB"}, -7},
        {"replace with a longer text", {"HOME", "X", "BOB", "PW"}, "10.0.0.1", 1, {"HOME", "10.0.0.1", "BOB", "PW"}, 7},
        {"replace the last", {"A", "B"}, "CCC", 1, {"A", "CCC"}, 2},
        {"an empty text is a blank", {"A", "B", "C"}, "", 1, {"A", " ", "C"}, 0},
    };
    for (const Row& row : rows) {
        AddressNode* node = entry(2, row.before);
        const uint16_t count = node->entry.count;
        EXPECT_EQ(ADDR_settext(node, row.text, row.n), 1);
        EXPECT_EQ(texts(node), row.after) << row.what;
        // The count is unsigned and 16 bits wide, so both sides are cut to uint16_t: a drop of 7
        // compares as 65529 on either side.
        EXPECT_EQ(int(uint16_t(node->entry.count - count)), int(uint16_t(row.countdelta))) << row.what;
        // A lone node is already a list of one entry, so ADDR_free can release it.
        AddressList list = node;
        ADDR_free(&list);
    }
}

// Three texts of 32 letters take 33 bytes each, 99 together. The fourth append keeps 23 letters,
// since 99 + 23 + its NUL + the closing empty text make 124, and the two appends after it add
// nothing. With the area full, a replacement gets just the room of the text it replaces, so 60
// letters are cut to 32.
TEST(AddressBook, SetTextNeverLeavesTheTextsArea) {
    AddressNode* node = ADDR_new(1, 0);
    const std::string long32(32, 'A'), long60(60, 'B');
    for (int n = 0; n < 6; n++) ADDR_settext(node, long32.c_str(), n);
    ADDR_settext(node, long60.c_str(), 0);
    ADDR_settext(node, long60.c_str(), 2);
    const auto t = texts(node);
    size_t used = 0;
    for (const auto& s : t) used += s.size() + 1;
    // used covers the texts with their NULs; the extra 1 is the closing empty text, which has to
    // fit as well.
    EXPECT_LE(used + 1, size_t(ADDR_TEXTBYTES)) << "the area stays closed by an empty text";
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], std::string(32, 'B')) << "a full area: the longer text is cut to the room left";
    EXPECT_EQ(t[3], std::string(23, 'A')) << "the fourth append was cut where the area ends";
    AddressList list = node;
    ADDR_free(&list);
}

TEST(AddressBook, ListOperations) {
    AddressList list = nullptr;
    EXPECT_EQ(ADDR_count(list), 0);
    EXPECT_EQ(ADDR_remove(&list, 0), 0);
    // The list grows as B, then A B, then A B D, then A B C D. Position 7 is past the end and
    // appends, but position 9 is refused although the list holds just four entries.
    EXPECT_EQ(ADDR_insert(&list, entry(0, {"B"}), 0), 1);
    EXPECT_EQ(ADDR_insert(&list, entry(0, {"A"}), 0), 1);
    EXPECT_EQ(ADDR_insert(&list, entry(0, {"D"}), 7), 1) << "past the end: the last";
    EXPECT_EQ(ADDR_insert(&list, entry(0, {"C"}), 2), 1);
    AddressNode* refused = entry(0, {"Z"});
    EXPECT_EQ(ADDR_insert(&list, refused, 9), 0);
    // A refused node was not linked in, so it is still the caller's and freeing the list would not
    // reach it.
    delete refused;
    ASSERT_EQ(ADDR_count(list), 4);
    EXPECT_STREQ(ADDR_name(list, 0), "A");
    EXPECT_STREQ(ADDR_name(list, 2), "C");
    EXPECT_STREQ(ADDR_name(list, 3), "D");
    // One past the last entry the name is an empty text rather than a null pointer, so a caller
    // can print it without a check.
    EXPECT_STREQ(ADDR_name(list, 4), "");
    EXPECT_EQ(ADDR_nth(list, -1), nullptr);
    EXPECT_EQ(ADDR_remove(&list, 1), 1);
    EXPECT_STREQ(ADDR_name(list, 1), "C");
    // With B removed, the three entries left have positions 0 to 2, so 3 is out of range.
    EXPECT_EQ(ADDR_remove(&list, 3), 0);
    ADDR_free(&list);
    EXPECT_EQ(list, nullptr);
}

TEST(AddressBook, ReadCutsToTheDestinations) {
    AddressNode* node = entry(1, {"WORK", "a.very.long.host.name.example.org", "ANN", "SECRETPASS"});
    node->entry.device = 3;
    char name[11], text[31], player[11], password[9];
    char* destinations[] = {name, text, player, password};
    // The sizes include the NUL: 11 bytes hold 10 characters, 31 hold 30 and 9 hold 8. The host
    // name has 33 characters and loses its last 3, the password has 10 and loses 2.
    const int sizes[] = {sizeof name, sizeof text, sizeof player, sizeof password};
    uint8_t type = 0, device = 0;
    ADDR_read(node, &type, &device, destinations, sizes, 4);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(device, 3);
    EXPECT_STREQ(name, "WORK");
    EXPECT_STREQ(text, "a.very.long.host.name.example.");
    EXPECT_STREQ(player, "ANN");
    EXPECT_STREQ(password, "SECRETPA");
    AddressList list = node;
    ADDR_free(&list);
}

// Parsing skips records whose first byte is ADDR_UNUSED and keeps the order of the others.
// Building packs the entries from record 0 on and marks the rest unused, so records 1, 4 and 8
// come back as 0, 1 and 2.
TEST(AddressBook, BlockRoundTripWithUnusedRecordsBetween) {
    uint8_t block[ADDR_BLOCKSIZE];
    std::memset(block, 0xEE, sizeof block);
    const char* names[] = {"ONE", "TWO", "THREE"};
    const int used[] = {1, 4, 8};
    for (int r = 0; r < ADDR_RECORDS; r++) block[r * ADDR_RECORDSIZE] = ADDR_UNUSED;
    for (int i = 0; i < 3; i++) {
        uint8_t* record = block + used[i] * ADDR_RECORDSIZE;
        // Zeroing the record first means that the copied name is followed by an empty text, which
        // ends the entry's texts.
        std::memset(record, 0, ADDR_RECORDSIZE);
        record[0] = uint8_t(i);
        record[1] = uint8_t(i + 5);
        record[2] = 1;
        std::strcpy(reinterpret_cast<char*>(record + 4), names[i]);
    }
    AddressList list = ADDR_parse(block);
    ASSERT_EQ(ADDR_count(list), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(ADDR_name(list, i), names[i]);
        EXPECT_EQ(ADDR_nth(list, i)->entry.type, i);
        EXPECT_EQ(ADDR_nth(list, i)->entry.device, i + 5);
    }
    uint8_t out[ADDR_BLOCKSIZE];
    ADDR_build(list, out);
    for (int r = 0; r < ADDR_RECORDS; r++) {
        if (r < 3) {
            // The types were stored as 0, 1 and 2 in list order, so the type byte of a packed
            // record equals its number.
            EXPECT_EQ(out[r * ADDR_RECORDSIZE], r);
            EXPECT_STREQ(reinterpret_cast<char*>(out + r * ADDR_RECORDSIZE + 4), names[r]);
        } else {
            EXPECT_EQ(out[r * ADDR_RECORDSIZE], ADDR_UNUSED) << r;
        }
    }
    ADDR_free(&list);
}

TEST(AddressBook, DamagedBlocksReadSafely) {
    // Zero is also a valid type byte, so a block of zeros has to be told apart from used records
    // of type 0 without texts.
    uint8_t zeros[ADDR_BLOCKSIZE] = {};
    EXPECT_EQ(ADDR_parse(zeros), nullptr) << "a block failing its sum reads as zeros: an empty book";

    uint8_t block[ADDR_BLOCKSIZE];
    std::memset(block, 'X', sizeof block);  // no NUL anywhere
    for (int r = 1; r < ADDR_RECORDS; r++) block[r * ADDR_RECORDSIZE] = ADDR_UNUSED;
    // Makes record 0 a used entry of type 2. Its text bytes are X throughout, so the parser itself
    // has to end the text.
    block[0] = 2;
    AddressList list = ADDR_parse(block);
    ASSERT_EQ(ADDR_count(list), 1);
    const auto t = texts(list);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].size(), size_t(ADDR_TEXTBYTES - 2)) << "cut where the area ends, closed by an empty text";
    ADDR_settext(list, "GROWN", 5);
    ADDR_settext(list, "NEWNAME", 0);
    EXPECT_EQ(texts(list)[0], "NEWNAME");
    ADDR_free(&list);
}

// Gives a test a freshly formatted settings slot. Memory starts before the save store, and the
// slot is formatted last. TearDown goes the other way: it closes the shared book first, then shuts
// down the store and memory, and puts the slot number back to -1 so that later tests do not use a
// slot that is gone.
class AddressBookSlot : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 4u << 20, 1024, 8};
        MEM_init(&startup);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        SAVE_settingsslot = SAVE_format(&savelayout_settings);
        ASSERT_GE(SAVE_settingsslot, 0);
    }
    void TearDown() override {
        closeaddresslist();
        SAVE_shutdown();
        SAVE_settingsslot = -1;
        MEM_shutdown();
    }
};

TEST_F(AddressBookSlot, SavedBookIsReadBackAfterARestart) {
    AddressList* book = ADDR_book();
    EXPECT_EQ(ADDR_count(*book), 0) << "a fresh slot reads as an empty book";
    ADDR_insert(book, entry(0, {"CLUB", "FRIDAY", "ANN", "PW"}), 0);
    ADDR_insert(book, entry(1, {"WORK", "10.1.2.3", "ANN", " "}), 1);
    saveaddressbook(*book);
    // The image is copied into a vector because the slot it lies in is freed before the image is
    // read back.
    const std::vector<uint8_t> image(SAVE_image(SAVE_settingsslot),
                                     SAVE_image(SAVE_settingsslot) + SAVE_imagesize(&savelayout_settings));
    // Closing the list drops the book held in memory. Without this the next ADDR_book could hand
    // out the old list, and the test would pass without reading the slot.
    closeaddresslist();
    SAVE_free(SAVE_settingsslot);
    SAVE_settingsslot = SAVE_format(&savelayout_settings);
    ASSERT_EQ(SAVE_readbuffer(&savelayout_settings, image.data(), uint32_t(image.size()), SAVE_settingsslot,
                              SAVEREAD_ANYSIGNATURE | SAVEREAD_STORESUM), 0);
    book = ADDR_book();
    ASSERT_EQ(ADDR_count(*book), 2);
    EXPECT_EQ(texts(ADDR_nth(*book, 1)), (std::vector<std::string>{"WORK", "10.1.2.3", "ANN", " "}));
    EXPECT_EQ(ADDR_nth(*book, 1)->entry.type, 1);
}

TEST_F(AddressBookSlot, BadChecksumAndClearGiveAnEmptyBook) {
    AddressList list = entry(2, {"MODEM", "5551234", "BOB", "X"});
    saveaddressbook(list);
    ADDR_free(&list);
    AddressList read = loadaddressbook();
    // Shows that the stored book reads well before a byte is flipped, so the null list afterwards
    // comes from the damage.
    EXPECT_EQ(ADDR_count(read), 1);
    ADDR_free(&read);

    SAVE_findchunk("ADDR", SAVE_settingsslot)[10] ^= 0x55;  // the sum no longer matches
    read = loadaddressbook();
    EXPECT_EQ(read, nullptr) << "not nine nameless LOCAL NETWORK entries";

    // Saved afresh so that clearing has an entry to remove.
    list = entry(2, {"MODEM"});
    saveaddressbook(list);
    ADDR_free(&list);
    clearaddressbook();
    EXPECT_TRUE(SAVE_changed(SAVE_settingsslot));
    EXPECT_EQ(loadaddressbook(), nullptr);
}

TEST(AddressBook, DeviceNamesWrapAtABlank) {
    struct Row {
        const char* name;
        const char* shown;
    };
    // The limit is 20 characters. A longer name is cut at a blank if one lies among the last 9 of
    // those 20, positions 11 to 19, and otherwise at 20. The modem name has a blank at 18 and
    // keeps 18 characters; a blank at 10 is passed over, one at 11 is used.
    const Row rows[] = {
        {"COM1", "COM1"},
        {"Exactly twenty chars", "Exactly twenty chars"},
        {"Standard 56000 bps Modem", "Standard 56000 bps"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST"},
        {"Abcdefghij klmnopqrstuvwxyz", "Abcdefghij klmnopqrs"},  // the blank lies before the last 9
        {"Abcdefghijk lmnopqrstuvwxyz", "Abcdefghijk"},
    };
    for (const Row& row : rows) {
        char out[32];
        ADDR_devicename(row.name, out, sizeof out);
        EXPECT_STREQ(out, row.shown) << row.name;
    }
}

}  // namespace

namespace {

// Collects the cell texts row by row. Edit mode can add one row beyond the entries, so the loop
// asks ADDR_listrows instead of counting entries.
std::vector<std::string> rows(AddressList list, bool editmode) {
    std::vector<std::string> out;
    for (int r = 0; r < ADDR_listrows(list, editmode); r++) {
        char cell[64];
        addressbookcell(list, r, cell, sizeof cell);
        out.emplace_back(cell);
    }
    return out;
}

TEST(AddressBookEditor, MakeEditDeleteAndTheEightEntryLimit) {
    AddressList list = nullptr;
    EXPECT_EQ(rows(list, true), std::vector<std::string>{"NEW ENTRY"}) << "an empty book shows only NEW ENTRY";
    EXPECT_EQ(rows(list, false), std::vector<std::string>{});
    const char* club[] = {"CLUB", "FRIDAY", "ANN", ""};
    const char* work[] = {"WORK", "10.1.2.3", "ANN", "PW"};
    const char* phone[] = {"GRANDPA", "5551234", "", "X"};
    // Saving at a position equal to the number of entries adds an entry; saving at a smaller one
    // overwrites what is there.
    editentrysave(&list, 0, 0, 0, club);
    editentrysave(&list, 1, 1, 0, work);
    editentrysave(&list, 2, 2, 1, phone);
    EXPECT_EQ(rows(list, true), (std::vector<std::string>{"CLUB (LOCAL NETWORK)", "WORK (INTERNET)",
                                                          "GRANDPA (MODEM/SERIAL)", "NEW ENTRY"}));
    EXPECT_EQ(texts(ADDR_nth(list, 0)), (std::vector<std::string>{"CLUB", "FRIDAY", "ANN", " "}))
        << "an emptied text is stored as a blank, so later texts keep their places";
    const char* office[] = {"OFFICE", "10.9.9.9", "ANN", "PW2"};
    editentrysave(&list, 1, 1, 0, office);
    EXPECT_EQ(rows(list, true)[1], "OFFICE (INTERNET)") << "an edited entry keeps its place";
    editentrydelete(&list, 0);
    EXPECT_EQ(rows(list, true), (std::vector<std::string>{"OFFICE (INTERNET)", "GRANDPA (MODEM/SERIAL)", "NEW ENTRY"}));
    // Two entries are left, so positions 2 to 7 add six more and reach the limit of eight.
    for (int i = 2; i < 8; i++) editentrysave(&list, i, 0, 0, club);
    ASSERT_EQ(ADDR_count(list), 8);
    EXPECT_EQ(rows(list, true).size(), 8u) << "with 8 entries no NEW ENTRY";
    const std::string longname(20, 'N');
    const char* toolong[] = {longname.c_str(), "x", "y", "z"};
    editentrysave(&list, 0, 0, 0, toolong);
    EXPECT_EQ(std::string(ADDR_name(list, 0)), std::string(10, 'N')) << "texts keep to their limits";
    ADDR_free(&list);
}

TEST_F(AddressBookSlot, DeletingTheLastEntryWritesTheEmptyBookAtOnce) {
    AddressList list = entry(0, {"CLUB", "G", "ANN", " "});
    saveaddressbook(list);
    // Nothing saves the list after this call, so the unused marks found in the block below come
    // from the delete itself. The block is read raw because loadaddressbook gives a null list for
    // a bad checksum too.
    editentrydelete(&list, 0);
    EXPECT_EQ(list, nullptr);
    uint8_t block[ADDR_BLOCKSIZE];
    ASSERT_TRUE(SAVE_readblock(block, SAVE_settingsslot, "ADDR"));
    for (int r = 0; r < ADDR_RECORDS; r++) EXPECT_EQ(block[r * ADDR_RECORDSIZE], ADDR_UNUSED) << r;
}

TEST(AddressBookPick, FillsTheConnectFieldsOnlyWhileOffline) {
    // Four ports that lead nowhere and one modem line leave a device list of a single entry. The
    // variables are set before the network starts, so the list is built from them.
    setenv("TOLVAR_COMPORTS", "COM1=/nonexistent/a,COM2=/nonexistent/b,COM3=/nonexistent/c,COM4=/nonexistent/d", 1);
    setenv("TOLVAR_MODEMLINES", "Line A=15601", 1);
    startnetwork();
    AddressList list = nullptr;
    const std::string host(32, 'h');
    const char* work[] = {"WORK", host.c_str(), "ANN", "SECRETPASS"};
    const char* phone[] = {"GRANDPA", "5551234", "BOB", "X"};
    editentrysave(&list, 0, 1, 0, work);
    editentrysave(&list, 1, 2, 5, phone);  // device 5: the list has only one now
    ConnectLink link;
    CONN_init(&link);
    ASSERT_TRUE(ADDR_pick(list, 0, &link));
    EXPECT_EQ(link.type, CONNTYPE_INTERNET);
    EXPECT_EQ(std::string(link.entries[CONNTYPE_INTERNET]), std::string(30, 'h'));
    EXPECT_STREQ(link.name, "ANN");
    EXPECT_STREQ(link.password, "SECRETPA");
    ASSERT_TRUE(ADDR_pick(list, 1, &link));
    EXPECT_EQ(link.type, CONNTYPE_SERIAL);
    EXPECT_STREQ(link.entries[CONNTYPE_SERIAL], "5551234");
    EXPECT_STREQ(link.name, "BOB");
    EXPECT_EQ(link.listchoice, 0) << "a device beyond the list chooses the first";
    EXPECT_STREQ(link.selected, "TAP:Line A");
    EXPECT_FALSE(ADDR_pick(list, 2, &link));

    ASSERT_EQ(NET_connect(1, NETKIND_LAN, "", "", "ANN", "ANN's Game", ""), 1);
    ASSERT_EQ(NET_statetag(), NETSTATE_HOST);
    // The last pick left the type at CONNTYPE_SERIAL and entry 0 would turn it to
    // CONNTYPE_INTERNET, so an unchanged type shows that the refused pick did not set it.
    ConnectLink untouched = link;
    EXPECT_FALSE(ADDR_pick(list, 0, &link)) << "nothing while a connection is under way";
    EXPECT_EQ(link.type, untouched.type);
    stopnetwork();
    ADDR_free(&list);
    unsetenv("TOLVAR_COMPORTS");
    unsetenv("TOLVAR_MODEMLINES");
}

}  // namespace
