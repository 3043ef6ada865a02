/*
 * Lists the saved replays and loads a picked one. Both work through the one replay slot: listing
 * reads each replay file into it for its description, so whatever the slot held before is
 * overwritten, and a pick has to load its file again.
 */
#include "frontend/replayfiles.h"

#include "engine/savestore.h"
#include "frontend/frontend.h"
#include "league/savedgame.h"
#include "league/savefiles.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t STEP_LOADED = 6, STEP_DESCRIBE = 7;

int32_t describe(int32_t step, void* data)
{
    const auto routine = savedgameservices.describereplay;
    return routine ? routine(step, SAVEKIND_REPLAY, data, 0) : 0;
}

}  // namespace

std::vector<ReplayFileEntry> FE_replayfiles()
{
    std::vector<ReplayFileEntry> list;
    if (SAVE_replayslot < 0)
        return list;
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    const int count = SAVE_countkind(&cursor, SAVEKIND_REPLAY);
    for (int n = 0; n < count; n++) {
        const int file = SAVE_findnth(&cursor, SAVEKIND_REPLAY, n);
        const SaveDirEntry* entry = file >= 0 ? SAVE_direntry(uint32_t(file)) : nullptr;
        // A skipped file leaves the list shorter than count, so picks go by row.file and not by
        // row number.
        if (!entry)
            continue;
        ReplayFileEntry row{};
        row.file = file;
        SAVE_displayname(entry, row.name, int(sizeof row.name) - 8);
        // The description reads the item from the replay slot: a file that is refused says nothing.
        if (SAVE_readfile(&savelayout_replay, entry, SAVE_replayslot, 0) == 0) {
            const char* line = nullptr;
            describe(STEP_DESCRIBE, &line);
            if (line)
                std::snprintf(row.line, sizeof row.line, "%s", line);
        }
        list.push_back(row);
    }
    SAVE_end(&cursor);
    return list;
}

bool FE_pickreplay(int file)
{
    if (SAVE_replayslot < 0)
        return false;
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    // The kind is tested first, so a file of another kind is not loaded.
    const bool loaded = SAVE_kindat(&cursor, file) == SAVEKIND_REPLAY && SAVE_load(&cursor, file, false) == 0;
    SAVE_end(&cursor);
    if (!loaded)
        return false;
    // The routine's result is dropped; the entry mode it leaves behind decides.
    describe(STEP_LOADED, nullptr);
    return EntryModeWord == ENTRYMODE_REPLAYFILE;
}
