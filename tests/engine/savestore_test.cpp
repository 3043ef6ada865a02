/*
 * Exercises a store that keeps save files as images in six numbered slots. An image starts with 12
 * bytes of signature, size and sum, followed by tagged blocks, each with its own 12 bytes of tag,
 * size and sum before the data. SAVE_format lays out an empty image in a slot, the block calls
 * change it and mark the slot changed, SAVE_pack writes it to a file, and SAVE_readfile or
 * SAVE_readbuffer check an image and load it. Reads and packs give 0 for success and 2 for a
 * refusal. The tests damage images and files at each of these steps and check what the slot serves
 * afterwards.
 */
#include "engine/savestore.h"

#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/memory.h"
#include "league/savefiles.h"
#include "league/seasonstats.h"

#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gathers the text of all debug messages. An empty string at the end of a test shows that no block
// was reported as corrupt on the way.
std::string debugtext;
void collect(const char* text) { debugtext += text; }

// Copies the four bytes instead of casting the pointer, because block headers follow data of odd
// sizes and so need not be aligned.
uint32_t word(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}
void setword(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// Offset of the block with the tag in a well-formed image.
uint32_t offsetof_block(const std::vector<uint8_t>& image, const char* tag) {
    // SAVE_lookup gives the block's header, so the size word is at the offset + 4 and the data at
    // + 12. SAVE_findchunk, in contrast, points straight at the data. The 0 for a missing tag
    // cannot be a real offset, since the first block starts at 12.
    const uint8_t* block = SAVE_lookup(image.data(), static_cast<uint32_t>(image.size()), tag);
    return block ? static_cast<uint32_t>(block - image.data()) : 0;
}

// An arena large enough for every standard image, a started store and a save folder of its own.
class SaveStoreTest : public ::testing::Test {
protected:
    // The arena comes first because the slots' images are allocated from it. The first four bytes
    // of the record, QX71, become the signature of the images. The sink is installed last and the
    // text emptied, so a test sees only messages from its own calls.
    void SetUp() override {
        static const MemStartup startup = {0, 8u << 20, 1024, 8};
        MEM_init(&startup);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        folder = TEST_maketempdir("tolvar-savestore-");
        SAVEDIR_setpath(folder.c_str());
        debugtext.clear();
        DBG_setsink(collect);
    }
    // The store is shut down while the arena still exists. SAVE_settingsslot is a global that
    // would otherwise name a slot of this store in the next test, and the save path is reset
    // before the folder it names is removed.
    void TearDown() override {
        DBG_setsink(nullptr);
        SAVE_shutdown();
        SAVE_settingsslot = -1;
        MEM_shutdown();
        SAVEDIR_setpath(nullptr);
        fs::remove_all(folder);
    }

    // A settings image with every block written with a pattern and its sums in order, as packed.
    std::vector<uint8_t> goodsettingsimage() {
        // Builds the image in a slot, copies it out and frees the slot, so the calling test still
        // gets the lowest slot numbers. The pattern depends on the block's index as well as the
        // byte's position, so neighbouring blocks do not hold the same bytes.
        int slot = SAVE_format(&savelayout_settings);
        for (uint32_t i = 0; i < savelayout_settings.count; i++) {
            std::vector<uint8_t> data(savelayout_settings.rows[i].datasize);
            for (size_t j = 0; j < data.size(); j++) data[j] = static_cast<uint8_t>(j * 7 + i);
            SAVE_writeblock(data.data(), slot, savelayout_settings.rows[i].tag);
        }
        uint8_t* image = SAVE_image(slot);
        uint32_t size = SAVE_imagesize(&savelayout_settings);
        // Writing blocks keeps each block's own sum current, but the image's sum is set here by
        // hand. It covers everything behind the image header, block headers and block sums
        // included, so it has to come after the last write.
        setword(image + 8, SAVE_checksum(image + 12, size - 12));
        std::vector<uint8_t> copy(image, image + size);
        SAVE_free(slot);
        return copy;
    }

    // Lists the folder anew on each call, so a file written just before is found. The entry
    // belongs to that listing and is gone after SAVE_freelist. Null means that no file has exactly
    // this name.
    const SaveDirEntry* findfile(const char* fullname) {
        uint32_t count = SAVE_list();
        for (uint32_t i = 0; i < count; i++) {
            const SaveDirEntry* entry = SAVE_direntry(i);
            if (entry && std::strcmp(entry->fullname, fullname) == 0) return entry;
        }
        return nullptr;
    }

    // Puts the bytes on disk without going through the store, which allows files that SAVE_pack
    // would not produce.
    void writefile(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path folder;
};

TEST_F(SaveStoreTest, FreshImagesHaveTheLayoutsSizesAndBlocks) {
    struct Row {
        const SaveLayout* layout;
        uint32_t size;
        // Labels the trace only. The tags themselves are compared in the loop over the layout's
        // rows.
        const char* lasttag;
    };
    // The start-up order: season, settings, saved game, replay, custom team into slots 0 to 4.
    const Row rows[] = {
        {&savelayout_season, 1438937, "CSTT"},  {&savelayout_settings, 22186, "ADDR"},
        {&savelayout_savedgame, 25128, "SVGM"}, {&savelayout_replay, 180938, "IRSV"},
        {&savelayout_customteam, 5428, "CTEM"},
    };
    int expectedslot = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lasttag);
        // An image is 12 bytes plus, for each block, 12 bytes and its data. The custom team has
        // one block of 5404 bytes: 12 + 12 + 5404 = 5428.
        EXPECT_EQ(SAVE_imagesize(row.layout), row.size);
        int slot = SAVE_format(row.layout);
        ASSERT_EQ(slot, expectedslot++);
        const uint8_t* image = SAVE_image(slot);
        EXPECT_EQ(std::memcmp(image, "QX71", 4), 0);
        EXPECT_EQ(word(image + 4), row.size);
        // A fresh image carries no sum yet; SAVE_pack fills it in.
        EXPECT_EQ(word(image + 8), 0u);
        EXPECT_FALSE(SAVE_changed(slot));
        // The blocks lie in the layout's order and fill the image exactly: no "FREE" block is left.
        uint32_t pos = 12;
        for (uint32_t i = 0; i < row.layout->count; i++) {
            EXPECT_EQ(std::memcmp(image + pos, row.layout->rows[i].tag, 4), 0) << i;
            // A block's size word counts its own header, so adding it to the block's position
            // gives the next block.
            EXPECT_EQ(word(image + pos + 4), row.layout->rows[i].datasize + 12) << i;
            EXPECT_EQ(SAVE_findchunk(row.layout->rows[i].tag, slot), image + pos + 12);
            pos += row.layout->rows[i].datasize + 12;
        }
        EXPECT_EQ(pos, row.size);
        EXPECT_EQ(SAVE_lookup(image, row.size, "FREE"), nullptr);
    }
    EXPECT_EQ(SAVE_format(&savelayout_customteam), 5);
    EXPECT_EQ(SAVE_format(&savelayout_customteam), -1);  // all six in use
    // A freed slot can be used again at once, and the numbers of the other slots do not move.
    SAVE_free(2);
    EXPECT_EQ(SAVE_image(2), nullptr);
    EXPECT_EQ(SAVE_format(&savelayout_savedgame), 2);   // the first slot without an image
}

TEST_F(SaveStoreTest, BlocksAreCarvedFromTheFreeBlock) {
    static const SaveLayoutRow one[] = {{"ONE_", 4}};
    static const SaveLayout small = {0, 1, nullptr, nullptr, one};
    int slot = SAVE_format(&small);
    // Even a block without data needs 12 bytes for its header, and no "FREE" block is left to take
    // them from.
    ASSERT_GE(slot, 0);
    // The image is full: nothing more fits.
    EXPECT_FALSE(SAVE_addblock("MORE", 0, slot));

    // A larger image with room: 100 bytes after the image block.
    static const SaveLayoutRow room[] = {{"ROOM", 88}};
    static const SaveLayout roomy = {0, 1, nullptr, nullptr, room};
    int big = SAVE_format(&roomy);
    ASSERT_GE(big, 0);
    uint8_t* image = SAVE_image(big);
    // Make the one block a "FREE" block again and carve it up.
    SAVE_setheader(image + 12, "FREE", 100);
    struct Carve {
        const char* tag;
        uint32_t datasize;
        bool fits;
        uint32_t freeleft;  // size of the "FREE" block after the call, 0 when none
    };
    // Each block costs its data plus 12. From 100 bytes, 40 + 12 leave 48, which is too few for
    // another 52. Then 23 + 12 leave 13, and 1 + 12 use those up. A refused request leaves the
    // "FREE" block as it was.
    const Carve carves[] = {
        {"AAAA", 40, true, 48},   // 52 used
        {"BBBB", 40, false, 48},  // needs 52
        {"CCCC", 23, true, 13},   // exactly one data byte left: still a "FREE" block
        {"DDDD", 1, true, 0},     // the whole rest
        {"EEEE", 0, false, 0},
    };
    for (const Carve& carve : carves) {
        EXPECT_EQ(SAVE_addblock(carve.tag, carve.datasize, big), carve.fits) << carve.tag;
        const uint8_t* freeblock = SAVE_lookup(image, 112, "FREE");
        EXPECT_EQ(freeblock ? word(freeblock + 4) : 0u, carve.freeleft) << carve.tag;
    }
    // Twelve bytes left behind are zeros without a header.
    SAVE_setheader(image + 12, "FREE", 100);
    // The block takes 76 + 12 = 88 of the 100 bytes. The 12 left over could hold a header but no
    // data byte, so they do not become a "FREE" block. Compare the 13 bytes above, which did.
    EXPECT_TRUE(SAVE_addblock("FFFF", 76, big));
    EXPECT_EQ(SAVE_lookup(image, 112, "FREE"), nullptr);
    for (uint32_t i = 100; i < 112; i++) EXPECT_EQ(image[i], 0) << i;
}

TEST_F(SaveStoreTest, WriteThenReadBackIsIdenticalAndMarksTheSlotChanged) {
    int slot = SAVE_format(&savelayout_settings);
    for (uint32_t i = 0; i < savelayout_settings.count; i++) {
        const SaveLayoutRow& row = savelayout_settings.rows[i];
        SCOPED_TRACE(row.tag);
        std::vector<uint8_t> data(row.datasize);
        for (size_t j = 0; j < data.size(); j++) data[j] = static_cast<uint8_t>(j * 13 + i + 1);
        EXPECT_TRUE(SAVE_writeblock(data.data(), slot, row.tag));
        EXPECT_TRUE(SAVE_changed(slot));
        // The read copies exactly the layout's size: the guard bytes behind it stay.
        std::vector<uint8_t> back(row.datasize + 16, 0x5A);
        EXPECT_TRUE(SAVE_readblock(back.data(), slot, row.tag));
        EXPECT_EQ(std::memcmp(back.data(), data.data(), row.datasize), 0);
        for (size_t j = row.datasize; j < back.size(); j++) ASSERT_EQ(back[j], 0x5A);
    }
    EXPECT_EQ(debugtext, "");
}

TEST_F(SaveStoreTest, AFlippedDataByteReadsAsZeros) {
    int slot = SAVE_format(&savelayout_settings);
    std::vector<uint8_t> data(6832, 0x21);
    SAVE_writeblock(data.data(), slot, "USET");
    std::vector<uint8_t> other(476, 0x33);
    SAVE_writeblock(other.data(), slot, "AREC");
    // Pretend the image was just read: unchanged.
    SaveFileHeader header;
    initsaveheader(&header, "X.STG0", static_cast<uint16_t>(slot));
    // Packing clears the changed mark, so the check at the end can tell whether the repair sets it
    // again.
    ASSERT_EQ(SAVE_pack(&header, &savelayout_settings), 0);
    ASSERT_FALSE(SAVE_changed(slot));

    uint8_t* chunk = SAVE_findchunk("USET", slot);
    // Writes past the store, so the block's sum still belongs to the old data. That mismatch is
    // what the next read notices.
    chunk[1000] ^= 0x04;
    std::vector<uint8_t> back(6832, 0x77);
    // The read succeeds although the data is lost: a caller gets an empty record and learns of the
    // damage from the debug text alone.
    EXPECT_TRUE(SAVE_readblock(back.data(), slot, "USET"));
    EXPECT_EQ(back, std::vector<uint8_t>(6832, 0));
    EXPECT_EQ(word(chunk - 4), 0u);                               // the block's sum
    EXPECT_EQ(std::vector<uint8_t>(chunk, chunk + 6832), back);   // zeroed in the image too
    // Zeroing a corrupt block does not count as a change, so it gives no cause to save the file
    // again.
    EXPECT_FALSE(SAVE_changed(slot));
    EXPECT_NE(debugtext.find("CORRUPT BLOCK USET"), std::string::npos);
    // Its neighbours are untouched.
    std::vector<uint8_t> arec(476);
    EXPECT_TRUE(SAVE_readblock(arec.data(), slot, "AREC"));
    EXPECT_EQ(arec, other);
}

TEST_F(SaveStoreTest, InPlaceChangesNeedTouchAndClearResets) {
    int slot = SAVE_format(&savelayout_customteam);
    uint8_t* chunk = SAVE_findchunk("CTEM", slot);
    ASSERT_NE(chunk, nullptr);
    std::memset(chunk, 0x42, 5404);
    // Needed after each change made through the chunk pointer. It renews the block's sum and marks
    // the slot. Without it the next read would take the new bytes for damage and zero them.
    EXPECT_TRUE(SAVE_touchblock(slot, "CTEM"));
    EXPECT_TRUE(SAVE_changed(slot));
    std::vector<uint8_t> back(5404);
    EXPECT_TRUE(SAVE_readblock(back.data(), slot, "CTEM"));
    EXPECT_EQ(back, std::vector<uint8_t>(5404, 0x42));

    EXPECT_TRUE(SAVE_clearblock(slot, "CTEM"));
    // A sum of 0 goes with a block of zeros, so a cleared block reads back without a complaint.
    EXPECT_EQ(word(chunk - 4), 0u);
    EXPECT_TRUE(SAVE_readblock(back.data(), slot, "CTEM"));
    EXPECT_EQ(back, std::vector<uint8_t>(5404, 0));
    EXPECT_EQ(debugtext, "");
}

TEST_F(SaveStoreTest, MissingBlocksAndSlotsChangeNothing) {
    int slot = SAVE_format(&savelayout_customteam);
    std::vector<uint8_t> before(SAVE_image(slot), SAVE_image(slot) + 5428);
    uint8_t buffer[16];
    std::memset(buffer, 0x99, sizeof buffer);
    // In turn: a slot whose layout lacks the tag, a slot without an image, and the numbers just
    // below and just above the valid range.
    for (int s : {slot, 4, -1, static_cast<int>(SAVESLOTS)}) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(SAVE_readblock(buffer, s, "USET"));
        EXPECT_FALSE(SAVE_writeblock(buffer, s, "USET"));
        EXPECT_FALSE(SAVE_clearblock(s, "USET"));
        EXPECT_FALSE(SAVE_touchblock(s, "USET"));
        EXPECT_EQ(SAVE_findchunk("USET", s), nullptr);
        // The free space is not handed out as data. This image is full and has no "FREE" block in
        // any case.
        EXPECT_EQ(SAVE_findchunk("FREE", s), nullptr);
    }
    EXPECT_EQ(buffer[0], 0x99);
    EXPECT_FALSE(SAVE_changed(slot));
    EXPECT_EQ(std::vector<uint8_t>(SAVE_image(slot), SAVE_image(slot) + 5428), before);
}

// Broken chains end the walk without leaving the image or looping.
TEST_F(SaveStoreTest, LookupStopsAtBrokenBlocks) {
    struct Row {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        uint32_t length;  // bytes the walk is given
        bool findsdate;
    };
    // The damage at 12 + 4 hits the size word of the first block, through which the walk must pass
    // to reach "DATE". A size of 0 would keep the walk on the spot, and 11 is less than the
    // block's own header. The walk ends at the smaller of the buffer's length and the image's size
    // word: a size word that is too large does no harm, one of 100 hides the later blocks.
    const Row rows[] = {
        {"intact", [](std::vector<uint8_t>&) {}, 22186, true},
        {"zero size", [](std::vector<uint8_t>& im) { setword(im.data() + 12 + 4, 0); }, 22186, false},
        {"size below header", [](std::vector<uint8_t>& im) { setword(im.data() + 12 + 4, 11); }, 22186, false},
        {"size past the end", [](std::vector<uint8_t>& im) { setword(im.data() + 12 + 4, 0xFFFFFFF0u); }, 22186,
         false},
        {"image size beyond the buffer", [](std::vector<uint8_t>& im) { setword(im.data() + 4, 0x7FFFFFFFu); },
         22186, true},
        {"image size short of the block", [](std::vector<uint8_t>& im) { setword(im.data() + 4, 100); }, 22186,
         false},
        {"buffer cut before the block", [](std::vector<uint8_t>&) {}, 20000, false},
        {"buffer shorter than a header", [](std::vector<uint8_t>&) {}, 11, false},
    };
    std::vector<uint8_t> good = goodsettingsimage();
    for (const Row& row : rows) {
        std::vector<uint8_t> image = good;
        row.damage(image);
        // A shorter buffer is a copy of exactly that length, so that the sanitizer sees any overrun.
        std::vector<uint8_t> cut(image.begin(), image.begin() + row.length);
        EXPECT_EQ(SAVE_lookup(cut.data(), row.length, "DATE") != nullptr, row.findsdate) << row.name;
        // A tag that does not occur takes the walk as far as it can go, so this is the case that
        // would hang or overrun on a broken chain.
        EXPECT_EQ(SAVE_lookup(cut.data(), row.length, "NONE"), nullptr) << row.name;
    }
}

// The checks a read image goes through, with the bytes given in memory.
TEST_F(SaveStoreTest, ReadImagesAreCheckedBeforeUse) {
    const std::vector<uint8_t> good = goodsettingsimage();
    const uint32_t arec = offsetof_block(good, "AREC");
    const uint32_t uset = offsetof_block(good, "USET");
    ASSERT_NE(arec, 0u);
    // Makes the image's sum right again after a change. A refusal must then come from the check of
    // sizes and tags, not from the sum.
    auto resum = [](std::vector<uint8_t>& im) {
        setword(im.data() + 8, SAVE_checksum(im.data() + 12, static_cast<uint32_t>(im.size() - 12)));
    };
    struct Row {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        uint32_t flags;
        int result;
    };
    // The flags lift different checks. SAVEREAD_ANYSIGNATURE lets a foreign signature pass but
    // still wants a correct sum. SAVEREAD_STORESUM accepts a wrong sum and stores the right one.
    // SAVEREAD_NOCHECKS skips signature and sum, yet a short image or a zero block size is refused
    // even then, because the later walks over the blocks depend on them.
    const Row rows[] = {
        {"good", [](std::vector<uint8_t>&) {}, 0, 0},
        {"flipped data byte", [&](std::vector<uint8_t>& im) { im[uset + 500] ^= 1; }, 0, 2},
        {"flipped header byte", [&](std::vector<uint8_t>& im) { im[uset + 9] ^= 1; }, 0, 2},
        {"truncated by one byte", [](std::vector<uint8_t>& im) { im.pop_back(); }, 0, 2},
        {"truncated by half", [](std::vector<uint8_t>& im) { im.resize(im.size() / 2); }, 0, 2},
        {"empty", [](std::vector<uint8_t>& im) { im.clear(); }, 0, 2},
        {"truncated, sums unchecked", [](std::vector<uint8_t>& im) { im.resize(1000); }, SAVEREAD_NOCHECKS, 2},
        {"zero block size", [&](std::vector<uint8_t>& im) { setword(im.data() + arec + 4, 0); resum(im); }, 0, 2},
        {"zero block size, sums unchecked", [&](std::vector<uint8_t>& im) { setword(im.data() + arec + 4, 0); },
         SAVEREAD_NOCHECKS, 2},
        {"block past the end", [&](std::vector<uint8_t>& im) { setword(im.data() + uset + 4, 0x10000000); resum(im); },
         0, 2},
        {"blocks swapped sizes",
         [&](std::vector<uint8_t>& im) {
             // Same total, other layout: "AREC" one byte longer, "ROST" one shorter.
             setword(im.data() + arec + 4, 476 + 13);
             std::memcpy(im.data() + arec + 12 + 476 + 1, "ROST", 4);
             setword(im.data() + arec + 12 + 476 + 1 + 4, 6768 + 11);
             resum(im);
         },
         0, 2},
        {"renamed block", [&](std::vector<uint8_t>& im) { std::memcpy(im.data() + arec, "AREX", 4); resum(im); }, 0, 2},
        {"wrong image size", [](std::vector<uint8_t>& im) { setword(im.data() + 4, 22185); }, 0, 2},
        {"foreign signature", [](std::vector<uint8_t>& im) { std::memcpy(im.data(), "ZZ99", 4); }, 0, 2},
        {"foreign signature accepted", [](std::vector<uint8_t>& im) { std::memcpy(im.data(), "ZZ99", 4); },
         SAVEREAD_ANYSIGNATURE, 0},
        {"foreign signature and bad sum", [&](std::vector<uint8_t>& im) { std::memcpy(im.data(), "ZZ99", 4); im[uset + 12] ^= 1; },
         SAVEREAD_ANYSIGNATURE, 2},
        {"bad sum stored anew", [&](std::vector<uint8_t>& im) { im[arec + 20] ^= 1; }, SAVEREAD_STORESUM, 0},
        {"bad sum unchecked", [&](std::vector<uint8_t>& im) { im[arec + 20] ^= 1; }, SAVEREAD_NOCHECKS, 0},
        {"foreign signature unchecked", [](std::vector<uint8_t>& im) { std::memcpy(im.data(), "ZZ99", 4); },
         SAVEREAD_NOCHECKS, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> image = good;
        row.change(image);
        int slot = SAVE_format(&savelayout_settings);
        // Sets the changed mark first, so the check after the read shows that the read cleared it,
        // whether the image was accepted or refused.
        SAVE_clearblock(slot, "VERS");  // changed before the read
        EXPECT_EQ(SAVE_readbuffer(&savelayout_settings, image.data(), static_cast<uint32_t>(image.size()), slot,
                                  row.flags),
                  row.result);
        EXPECT_FALSE(SAVE_changed(slot));
        const uint8_t* now = SAVE_image(slot);
        ASSERT_NE(now, nullptr);
        if (row.result == 0) {
            // Compares from byte 12 on, since the image header may differ: SAVEREAD_STORESUM
            // writes a new sum there.
            EXPECT_EQ(std::memcmp(now + 12, image.data() + 12, 22186 - 12), 0);
            if (row.flags & SAVEREAD_STORESUM) {
                EXPECT_EQ(word(now + 8), SAVE_checksum(now + 12, 22186 - 12));
            }
        } else {
            // Refused: the slot is laid out afresh and serves empty records.
            std::vector<uint8_t> uset(6832, 0xEE);
            // None of the refused bytes may show through. The buffer starts as 0xEE, so the zeros
            // must come from the read.
            EXPECT_TRUE(SAVE_readblock(uset.data(), slot, "USET"));
            EXPECT_EQ(uset, std::vector<uint8_t>(6832, 0));
            EXPECT_EQ(word(now + 4), 22186u);
            EXPECT_NE(SAVE_findchunk("ADDR", slot), nullptr);
        }
        // There are more rows than slots, so each pass has to give its slot back.
        SAVE_free(slot);
    }
    // With the flag to free, a refused image empties its slot; a good one keeps it.
    int slot = SAVE_format(&savelayout_settings);
    // Passes 100 as the length of a good image, which makes it a truncated one.
    EXPECT_EQ(SAVE_readbuffer(&savelayout_settings, good.data(), 100, slot, SAVEREAD_FREEONERROR), 2);
    EXPECT_EQ(SAVE_image(slot), nullptr);
    slot = SAVE_format(&savelayout_settings);
    EXPECT_EQ(SAVE_readbuffer(&savelayout_settings, good.data(), 22186, slot, SAVEREAD_FREEONERROR), 0);
    EXPECT_NE(SAVE_image(slot), nullptr);
    // A slot of another layout, or none, takes no image.
    int other = SAVE_format(&savelayout_customteam);
    // The image is good but the slot was formatted for the custom team, whose image is 5428 bytes
    // and could not hold it. SAVESLOTS is one past the last slot.
    EXPECT_EQ(SAVE_readbuffer(&savelayout_settings, good.data(), 22186, other, 0), 2);
    EXPECT_EQ(SAVE_readbuffer(&savelayout_settings, good.data(), 22186, SAVESLOTS, 0), 2);
}

TEST_F(SaveStoreTest, PackThenReadFileRoundTrips) {
    std::vector<uint8_t> good = goodsettingsimage();
    int slot = SAVE_format(&savelayout_settings);
    ASSERT_EQ(SAVE_readbuffer(&savelayout_settings, good.data(), 22186, slot, 0), 0);
    // Gives the pack something to save. The cleared block is looked for again after the file has
    // been read back.
    SAVE_clearblock(slot, "DATE");
    ASSERT_TRUE(SAVE_changed(slot));
    SaveFileHeader header;
    initsaveheader(&header, "ROUND TRIP.STG0", static_cast<uint16_t>(slot));
    ASSERT_EQ(SAVE_pack(&header, &savelayout_settings), 0);
    EXPECT_FALSE(SAVE_changed(slot));
    // SAVE_pack fills the header in: the size and address of the image it wrote. The slot number
    // passed to initsaveheader is in kindbyte.
    EXPECT_EQ(header.imagesize, 22186u);
    EXPECT_EQ(header.image, SAVE_image(slot));
    EXPECT_EQ(header.kindbyte, slot);
    EXPECT_EQ(fs::file_size(folder / "ROUND TRIP.STG0"), 22186u);
    std::vector<uint8_t> written(SAVE_image(slot), SAVE_image(slot) + 22186);

    const SaveDirEntry* entry = findfile("ROUND TRIP.STG0");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->size, 22186u);
    // Reads into a second slot, so the comparison cannot succeed on bytes left over from the first
    // one.
    int other = SAVE_format(&savelayout_settings);
    // Passing without flags shows that SAVE_pack stored a correct sum for the whole image,
    // although clearing the block had changed it.
    EXPECT_EQ(SAVE_readfile(&savelayout_settings, entry, other, 0), 0);
    EXPECT_EQ(std::vector<uint8_t>(SAVE_image(other), SAVE_image(other) + 22186), written);
    EXPECT_FALSE(SAVE_changed(other));
    std::vector<uint8_t> date(36, 0x11);
    EXPECT_TRUE(SAVE_readblock(date.data(), other, "DATE"));
    EXPECT_EQ(date, std::vector<uint8_t>(36, 0));
    EXPECT_EQ(debugtext, "");

    // Deleting the file takes it off the listing.
    EXPECT_EQ(SAVE_delete(entry), 0);
    EXPECT_EQ(findfile("ROUND TRIP.STG0"), nullptr);
    EXPECT_EQ(SAVE_list(), 0u);
    EXPECT_EQ(SAVE_direntry(0), nullptr);
}

TEST_F(SaveStoreTest, BadFilesAreRefusedFromDisk) {
    std::vector<uint8_t> good = goodsettingsimage();
    // The first block gets a size of 0 and the image a matching sum, so the sum check passes and
    // the block check has to refuse the file.
    std::vector<uint8_t> zerosize = good;
    setword(zerosize.data() + 12 + 4, 0);
    setword(zerosize.data() + 8, SAVE_checksum(zerosize.data() + 12, 22186 - 12));
    std::vector<uint8_t> foreign = good;
    std::memcpy(foreign.data(), "ZZ99", 4);
    struct Row {
        const char* file;
        std::vector<uint8_t> bytes;
        uint32_t flags;
        int result;
    };
    // A file may be longer than its image: of the 30000 bytes the first 22186 are used and the
    // rest is ignored. A file that is shorter, here 22000 bytes, is refused.
    const Row rows[] = {
        {"GOOD.STG0", good, 0, 0},
        {"TRUNCATED.STG0", std::vector<uint8_t>(good.begin(), good.begin() + 22000), 0, 2},
        {"LONG.STG0", [&] { auto v = good; v.resize(30000, 0); return v; }(), 0, 0},
        {"ZEROSIZE.STG0", zerosize, 0, 2},
        {"EMPTY.STG0", {}, 0, 2},
        {"FOREIGN.STG0", foreign, 0, 2},
        {"FOREIGN2.STG0", foreign, SAVEREAD_ANYSIGNATURE, 0},
    };
    for (const Row& row : rows) writefile(row.file, row.bytes);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const SaveDirEntry* entry = findfile(row.file);
        ASSERT_NE(entry, nullptr);
        int slot = SAVE_format(&savelayout_settings);
        EXPECT_EQ(SAVE_readfile(&savelayout_settings, entry, slot, row.flags), row.result);
        if (row.result == 0) {
            EXPECT_EQ(std::memcmp(SAVE_image(slot) + 12, good.data() + 12, 22186 - 12), 0);
        }
        SAVE_free(slot);
    }
    // A file that went missing after the listing.
    const SaveDirEntry* entry = findfile("GOOD.STG0");
    // The entry still describes the file, so SAVE_readfile does not find out until it tries to
    // open it. That failure counts as a refusal, and the flag empties the slot.
    fs::remove(folder / "GOOD.STG0");
    int slot = SAVE_format(&savelayout_settings);
    EXPECT_EQ(SAVE_readfile(&savelayout_settings, entry, slot, SAVEREAD_FREEONERROR), 2);
    EXPECT_EQ(SAVE_image(slot), nullptr);
}

// A short file over a slot that holds a good image: every byte it has matches, and the rest of the
// image would keep the previous image's bytes (so that even the sum would match). It is refused under
// every flag, skipped checks included, and the slot serves empty records afterwards.
TEST_F(SaveStoreTest, AShortFileIsRefusedUnderEveryFlag) {
    std::vector<uint8_t> good = goodsettingsimage();
    writefile("SHORT.STG0", std::vector<uint8_t>(good.begin(), good.begin() + 20000));
    const SaveDirEntry* entry = findfile("SHORT.STG0");
    ASSERT_NE(entry, nullptr);
    const uint32_t flagsets[] = {0, SAVEREAD_STORESUM, SAVEREAD_NOCHECKS, SAVEREAD_ANYSIGNATURE,
                                 SAVEREAD_NOCHECKS | SAVEREAD_ANYSIGNATURE | SAVEREAD_STORESUM};
    for (uint32_t flags : flagsets) {
        SCOPED_TRACE(flags);
        int slot = SAVE_format(&savelayout_settings);
        // Loads the complete image first. Its last 2186 bytes are the ones the short file lacks
        // and that could stay behind in the slot.
        ASSERT_EQ(SAVE_readbuffer(&savelayout_settings, good.data(), 22186, slot, 0), 0);
        EXPECT_EQ(SAVE_readfile(&savelayout_settings, entry, slot, flags), 2);
        std::vector<uint8_t> addr(1152, 0xEE);
        EXPECT_TRUE(SAVE_readblock(addr.data(), slot, "ADDR"));  // the last block, past the file's end
        EXPECT_EQ(addr, std::vector<uint8_t>(1152, 0));
        // The second read goes over the slot that the first refusal laid out afresh. It also gives
        // the slot back, which the loop needs to get one on its next pass.
        EXPECT_EQ(SAVE_readfile(&savelayout_settings, entry, slot, flags | SAVEREAD_FREEONERROR), 2);
        EXPECT_EQ(SAVE_image(slot), nullptr);
    }
}

TEST_F(SaveStoreTest, AFailedPackReportsTwoAndKeepsTheOldFile) {
    int slot = SAVE_format(&savelayout_customteam);
    std::vector<uint8_t> team(5404, 0x10);
    SAVE_writeblock(team.data(), slot, "CTEM");
    SaveFileHeader header;
    initsaveheader(&header, "TEAM.TEM0", static_cast<uint16_t>(slot));
    ASSERT_EQ(SAVE_pack(&header, &savelayout_customteam), 0);
    // The packed image, which is also what the file now holds.
    std::vector<uint8_t> first(SAVE_image(slot), SAVE_image(slot) + 5428);

    // The slot now differs from the file, so a pack that wrote anything despite its failure would
    // show up in the comparison at the end.
    std::fill(team.begin(), team.end(), 0x20);
    SAVE_writeblock(team.data(), slot, "CTEM");
    struct Row {
        const char* name;
        std::function<int()> pack;
    };
    // Each row must fail for a reason of its own: a layout that does not match the slot's image,
    // slot 5 without an image, a name that leads out of the save folder, and a folder path that is
    // a plain file. The last one puts the path back before it returns.
    const Row rows[] = {
        {"wrong layout", [&] { return SAVE_pack(&header, &savelayout_settings); }},
        {"empty slot", [&] {
             SaveFileHeader h;
             initsaveheader(&h, "TEAM.TEM0", 5);
             return SAVE_pack(&h, &savelayout_customteam);
         }},
        {"name leaving the folder", [&] {
             SaveFileHeader h;
             initsaveheader(&h, "../TEAM.TEM0", static_cast<uint16_t>(slot));
             return SAVE_pack(&h, &savelayout_customteam);
         }},
        {"folder unusable", [&] {
             // A plain file stands where the save folder should be.
             fs::path blocked = folder / "blocked";
             std::ofstream(blocked) << "x";
             SAVEDIR_setpath(blocked.c_str());
             int result = SAVE_pack(&header, &savelayout_customteam);
             SAVEDIR_setpath(folder.c_str());
             return result;
         }},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.pack(), 2) << row.name;
        // The mark has to survive a failed pack, or the unsaved changes would look saved.
        EXPECT_TRUE(SAVE_changed(slot)) << row.name;
    }
    std::ifstream in(folder / "TEAM.TEM0", std::ios::binary);
    std::vector<uint8_t> ondisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ondisk, first);
}

TEST_F(SaveStoreTest, UnitsStatusAndBlocks) {
    // There are two units, 0 and 1, and stepping wraps round in both directions. The sequence
    // relies on unit 0 being current after SAVE_init.
    EXPECT_EQ(SAVE_probe(0), 0);
    EXPECT_EQ(SAVE_probewrite(1), 0);
    EXPECT_EQ(SAVE_nextunit(), 1);
    EXPECT_EQ(SAVE_nextunit(), 0);
    EXPECT_EQ(SAVE_prevunit(), 1);
    EXPECT_EQ(SAVE_prevunit(), 0);
    int settings = SAVE_format(&savelayout_settings);
    int season = SAVE_format(&savelayout_season);
    EXPECT_EQ(SAVE_blocksneeded(0, settings), 3u);  // 22186: 2 whole blocks and a part
    // Both counts fit blocks of 8192 bytes, rounded up: 1438937 / 8192 is about 175.7, and 22186 /
    // 8192 about 2.7.
    EXPECT_EQ(SAVE_blocksneeded(0, season), 176u);
    EXPECT_EQ(SAVE_blocksneeded(0, 5), 0u);
    // A listing of files only; entries past it are none.
    writefile("A.SAV0", {1, 2, 3});
    // The listing goes by what is in the folder, so a three-byte file that could not be loaded is
    // listed too.
    EXPECT_EQ(SAVE_list(), 1u);
    ASSERT_NE(SAVE_direntry(0), nullptr);
    EXPECT_STREQ(SAVE_direntry(0)->fullname, "A.SAV0");
    EXPECT_EQ(SAVE_direntry(1), nullptr);
    SAVE_freelist();
    EXPECT_EQ(SAVE_direntry(0), nullptr);
}

// The settings file written at shutdown and read at start-up.
TEST_F(SaveStoreTest, SettingsFileSurvivesARestart) {
    // SAVE_loadsettings and SAVE_savesettings take no slot; they work on the one named here, so it
    // must be set before either call.
    SAVE_settingsslot = SAVE_format(&savelayout_settings);
    SAVE_loadsettings();  // no file yet: the defaults
    // Holds the five characters of the version and the ending zero. It is used again further down,
    // after the damaged file.
    char version[6] = {};
    EXPECT_TRUE(SAVE_readblock(version, SAVE_settingsslot, "VERS"));
    EXPECT_STREQ(version, "V0.22");
    std::vector<uint8_t> records(476, 0x3C);
    SAVE_writeblock(records.data(), SAVE_settingsslot, "AREC");
    SAVE_savesettings();
    EXPECT_FALSE(SAVE_changed(SAVE_settingsslot));
    ASSERT_TRUE(fs::exists(folder / "TLVR2K SETTINGS.STG0"));
    EXPECT_EQ(fs::file_size(folder / "TLVR2K SETTINGS.STG0"), 22186u);

    // The next start: a fresh slot reads the file back.
    SAVE_free(SAVE_settingsslot);
    SAVE_settingsslot = SAVE_format(&savelayout_settings);
    SAVE_loadsettings();
    std::vector<uint8_t> back(476);
    EXPECT_TRUE(SAVE_readblock(back.data(), SAVE_settingsslot, "AREC"));
    EXPECT_EQ(back, records);
    EXPECT_EQ(debugtext, "");

    // A damaged file gives the defaults, and the next save replaces it.
    {
        // Opening for both reading and writing keeps the contents, so just the one byte at 5000 is
        // replaced and the file keeps its length.
        std::fstream file(folder / "TLVR2K SETTINGS.STG0", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(5000);
        file.put('\x7F');
    }
    SAVE_free(SAVE_settingsslot);
    SAVE_settingsslot = SAVE_format(&savelayout_settings);
    SAVE_loadsettings();
    EXPECT_NE(debugtext.find("DEFAULTS APPLIED"), std::string::npos);
    // A file that fails its check is not used in part: the saved records are gone and the defaults
    // stand in their place.
    EXPECT_TRUE(SAVE_readblock(back.data(), SAVE_settingsslot, "AREC"));
    EXPECT_NE(back, records);
    EXPECT_EQ(ARECORD_value(0), 71);   // the default records
    EXPECT_TRUE(SAVE_readblock(version, SAVE_settingsslot, "VERS"));
    EXPECT_STREQ(version, "V0.22");
    SAVE_savesettings();
    const SaveDirEntry* entry = findfile("TLVR2K SETTINGS.STG0");
    ASSERT_NE(entry, nullptr);
    int check = SAVE_format(&savelayout_settings);
    // Read without flags into a slot of its own, the file passes every check, so the save has
    // replaced the damaged one completely.
    EXPECT_EQ(SAVE_readfile(&savelayout_settings, entry, check, 0), 0);
}

}  // namespace

namespace {

// The settings file holds the address book's passwords: only its owner may read it; other saves keep
// the usual permissions.
TEST_F(SaveStoreTest, TheSettingsFileIsTheOwnersAlone) {
    struct Row {
        const SaveLayout* layout;
        const char* name;
        unsigned mode;
    };
    const Row rows[] = {{&savelayout_settings, "X.STG0", 0600}, {&savelayout_customteam, "TEAM.TEM0", 0644}};
    for (const Row& row : rows) {
        const int slot = SAVE_format(row.layout);
        ASSERT_GE(slot, 0);
        SaveFileHeader header;
        initsaveheader(&header, row.name, static_cast<uint16_t>(slot));
        ASSERT_EQ(SAVE_pack(&header, row.layout), 0);
        const auto perms = fs::status(fs::path(folder) / row.name).permissions();
        // Taking away the bits of 0022 changes neither mode, so the expected values are 0600 and
        // 0644. The second one assumes a umask that leaves the read bits alone, such as 0022.
        EXPECT_EQ(unsigned(perms) & 0777u, row.mode & ~0022u & 0777u) << row.name;
        SAVE_free(slot);
    }
}

}  // namespace

// A file written before a block was added to the end of its layout is read with that block empty;
// anything else short of the layout stays refused.
TEST_F(SaveStoreTest, AFileOfTheLayoutBeforeItsAddedBlocksReadsWithThemEmpty) {
    // The true marks a block that an older file may lack. Such blocks stand at the end of the
    // layout, so the older file is a plain prefix of the new image.
    static const SaveLayoutRow rows[] = {{"AAAA", 100}, {"BBBB", 50, true}, {"CCCC", 30, true}};
    static const SaveLayout grown = {0, 3, nullptr, nullptr, rows};
    // Uses the same rows with a count of 1. Its image is 12 + 112 = 124 bytes, while the grown one
    // has 62 and 42 more, 228 in all.
    static const SaveLayout older = {0, 1, nullptr, nullptr, rows};
    int slot = SAVE_format(&older);
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 3 + 1);
    ASSERT_TRUE(SAVE_writeblock(data.data(), slot, "AAAA"));
    const uint32_t oldsize = SAVE_imagesize(&older);
    std::vector<uint8_t> oldfile(SAVE_image(slot), SAVE_image(slot) + oldsize);
    // The image comes straight from the slot and was not packed, so its sum has to be set here
    // before it can pass as a file.
    setword(oldfile.data() + 8, SAVE_checksum(oldfile.data() + 12, oldsize - 12));
    SAVE_free(slot);
    auto resum = [](std::vector<uint8_t>& im) {
        setword(im.data() + 8, SAVE_checksum(im.data() + 12, static_cast<uint32_t>(im.size() - 12)));
    };

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        int result;
    };
    // Apart from the spoiled sum, the refused cases carry a correct sum, so their length or size
    // word decides. 123 bytes are short of the old layout, 144 end between the old layout's 124
    // and the end of the first added block at 186, and a size word of 228 claims more than the 124
    // bytes given.
    const Case cases[] = {
        {"the older file", [](std::vector<uint8_t>&) {}, 0},
        {"one byte short of it", [&](std::vector<uint8_t>& im) { im.pop_back(); setword(im.data() + 4, uint32_t(im.size())); resum(im); }, 2},
        {"cut inside the first added block",
         [&](std::vector<uint8_t>& im) { im.resize(im.size() + 20, 0); setword(im.data() + 4, uint32_t(im.size())); resum(im); }, 2},
        {"its sum spoiled", [](std::vector<uint8_t>& im) { im[20] ^= 1; }, 2},
        {"its size word the grown layout's", [&](std::vector<uint8_t>& im) { setword(im.data() + 4, SAVE_imagesize(&grown)); resum(im); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = oldfile;
        c.change(file);
        int grownslot = SAVE_format(&grown);
        ASSERT_GE(grownslot, 0);
        EXPECT_EQ(SAVE_readbuffer(&grown, file.data(), uint32_t(file.size()), grownslot, 0), c.result);
        if (c.result == 0) {
            std::vector<uint8_t> back(100), added(50, 0xEE), last(30, 0xEE);
            EXPECT_TRUE(SAVE_readblock(back.data(), grownslot, "AAAA"));
            EXPECT_EQ(back, data);
            EXPECT_TRUE(SAVE_readblock(added.data(), grownslot, "BBBB"));
            EXPECT_EQ(added, std::vector<uint8_t>(50, 0));
            EXPECT_TRUE(SAVE_readblock(last.data(), grownslot, "CCCC"));
            EXPECT_EQ(last, std::vector<uint8_t>(30, 0));
            // The image is whole again: packed and read back under the grown layout as it is.
            const uint8_t* image = SAVE_image(grownslot);
            std::vector<uint8_t> whole(image, image + SAVE_imagesize(&grown));
            // The read brings the size word and the sum up to the grown layout by itself, without
            // SAVEREAD_STORESUM. If the old values stayed, the image could not be read again under
            // that layout.
            EXPECT_EQ(word(whole.data() + 4), SAVE_imagesize(&grown));
            EXPECT_EQ(word(whole.data() + 8), SAVE_checksum(whole.data() + 12, uint32_t(whole.size() - 12)));
            int again = SAVE_format(&grown);
            EXPECT_EQ(SAVE_readbuffer(&grown, whole.data(), uint32_t(whole.size()), again, 0), 0);
            SAVE_free(again);
        }
        SAVE_free(grownslot);
    }
}
