// Season, career, box-score and records blocks from arbitrary bytes through their readers, the
// season update and the box-score load; listed file names through the name routines; and
// arbitrary files through the load of every file kind.
#include "engine/memory.h"
#include "engine/savestore.h"
#include "league/boxscore.h"
#include "league/gameteams.h"
#include "league/savefiles.h"
#include "league/seasonstats.h"
#include "league/statrecords.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Ends in a slash, so a file name can be appended directly. It is set once at start-up and shared
// by the save directory path and the file written for each input.
std::string folder;

// Copies input bytes over a block, repeating them.
void fill(uint8_t* block, uint32_t size, const uint8_t* data, size_t length) {
    // An empty input would make the modulo below divide by zero, and a chunk lookup may give null.
    if (!block || length == 0) return;
    for (uint32_t i = 0; i < size; i++) block[i] = data[i % length];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 24u << 20, 1024, 8};
    MEM_init(&startup);
    SAVE_init(nullptr);
    SAVE_seasonslot = SAVE_format(&savelayout_season);
    SAVE_settingsslot = SAVE_format(&savelayout_settings);
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array. If it
    // fails, plain /tmp/ is used.
    char pattern[] = "/tmp/tolvar-statfuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    folder = made ? std::string(made) + "/" : "/tmp/";
    SAVEDIR_setpath(folder.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Four bytes leave at least three in rest, so rest[0] and rest[1] exist and length is never
    // zero as a divisor.
    if (size < 4) return 0;
    uint8_t selector = data[0];
    const uint8_t* rest = data + 1;
    size_t length = size - 1;

    // Blocks through readers, update and box-score load.
    fill(SAVE_findchunk("STAT", SAVE_seasonslot), STATBLOCK_SIZE, rest, length);
    fill(SAVE_findchunk("CSTT", SAVE_seasonslot), CSTTBLOCK_SIZE, rest, length);
    fill(SAVE_findchunk("AREC", SAVE_settingsslot), ARECBLOCK_SIZE, rest, length);
    // Weeks run from -1 to 22 and games from -1 to 16: a byte of 0 gives -1, a byte of 47 gives
    // week 22.
    int week = rest[0] % 24 - 1, game = rest[1] % 18 - 1;
    uint32_t at = GSTT_offset(week, game);
    uint8_t* gstt = SAVE_findchunk("GSTT", SAVE_seasonslot);
    if (gstt && at != 0xFFFFFFFF) fill(gstt + at, GSTT_GAMESIZE, rest, length);
    uint16_t mode = uint16_t(1 + selector % 4);
    STAT_attachseason(mode);
    for (int side = 0; side < 2; side++) {
        TeamRecord& team = *TEAM_data(side);
        team.header.teamid = uint8_t(rest[(2 + side) % length] % 40);
        for (int row = 0; row < ROSTER_SLOTS; row++) {
            team.ids[row] = uint16_t(rest[(row * 2) % length] | rest[(row * 2 + 1) % length] << 8);
            // Times 257 puts the byte in both halves of the word, so 1 gives 257 and 255 gives -1:
            // negative stats occur too.
            for (int c = 0; c < STAT_CATEGORIES; c++) team.stats[row][c] = int16_t(rest[(row + c) % length] * 257);
        }
    }
    for (int n = 0; n < 40; n++) {
        uint16_t id = uint16_t(rest[n % length] << 8 | rest[(n + 3) % length]);
        int category = rest[(n + 5) % length] % 60;
        STAT_get(id, category);
        CSTT_value(id, category);
        STAT_pct(id, category, (category + 1) % 56);
        STAT_teamcat(*TEAM_data(n & 1), n % ROSTER_SLOTS, category);
        STAT_teamget(n & 1, category);
        STAT_seasonslot(rest[(n + 7) % length] % 33, category);
    }
    STAT_nextlisted(PLAYERID_NONE);
    STAT_seasonupdate();
    GSTT_load(week, game);
    char text[ARECORD_TEXT];
    // Starts one below the first record and ends one past the last, so both out-of-range sides are
    // asked for.
    for (int r = -1; r <= ARECORDS; r++) {
        ARECORD_holder(r, text);
        ARECORD_name(r, text);
        ARECORD_value(r);
    }
    STAT_detachseason();

    // Names as a listing could hold them.
    SaveDirEntry entry{};
    // A long input fills the whole field and leaves no terminating zero; a shorter one is followed
    // by the zeros of the initializer.
    std::memcpy(entry.fullname, rest, std::min(length, sizeof entry.fullname));
    char shown[300];
    SAVE_kindof(&entry);
    SAVE_displayname(&entry, shown, int(selector % 40));
    SAVE_copyname(&entry, shown, int(selector % 40));

    // Arbitrary files through the load of each kind.
    static const char* const extensions[] = {"SEA", "FRA", "DFT", "TRN", "STG", "PRO", "SIT", "IRS", "SAV", "TEM"};
    // Selector 12 gives "F.DFT0".
    std::string name = folder + "F." + extensions[selector % 10] + "0";
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(rest, 1, length, f);
        // Closing flushes the bytes to disk before the cursor looks for the file.
        std::fclose(f);
        FileCursor cursor;
        SAVE_begin(&cursor, false);
        int file = SAVE_findnth(&cursor, SAVEKIND_ANY, 0);
        SAVE_load(&cursor, file, false);
        SAVE_end(&cursor);
        // Without this, files with other extensions would pile up and entry 0 might not be the
        // current input's.
        std::remove(name.c_str());
    }
    return 0;
}
