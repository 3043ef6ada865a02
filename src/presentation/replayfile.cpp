#include "presentation/replayfile.h"

#include "engine/debug.h"
#include "engine/mainloop.h"
#include "engine/savestore.h"
#include "frontend/frontend.h"
#include "league/customteams.h"
#include "league/players.h"
#include "platform/clock.h"
#include "presentation/helmet.h"
#include "presentation/replay.h"
#include "scene/fieldscene.h"
#include "scene/teamtextures.h"
#include "scene/turfwear.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

namespace {

constexpr const char* ITEMTAG = "IRSV";
// Fields of the saved-game part the description reads.
constexpr uint32_t ITEM_ABBREVIATION0 = 87, ITEM_ABBREVIATION1 = 12563;
constexpr int16_t PHASE_OVERTIME = 5, PHASE_GAMEEND = 6, PHASE_OVER = 8;
constexpr int32_t STEP_BEFORELOAD = 4, STEP_LOADED = 6, STEP_DESCRIBE = 7, CODE_REPLAY = 7;
constexpr int32_t RESULT_GOON = 0, RESULT_CANCEL = 1, RESULT_TOFRONTEND = 3;

bool loadingreplay;
// The team a saved replay's missing custom team is shown as.
constexpr uint8_t STANDIN_TEAM = 153;

int16_t get16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

std::unique_ptr<uint8_t[]> readitem()
{
    std::unique_ptr<uint8_t[]> item(new uint8_t[REPLAYITEM_SIZE]);
    if (SAVE_replayslot < 0 || !SAVE_readblock(item.get(), SAVE_replayslot, ITEMTAG))
        return nullptr;
    return item;
}

std::span<const uint8_t, SAVEDGAME_SIZE> savedpart(const uint8_t* item)
{
    return std::span<const uint8_t, SAVEDGAME_SIZE>(item + REPLAYITEM_SAVEDGAME, SAVEDGAME_SIZE);
}

// The item shown with no match running: a match started for its saved game, the recording on the
// interactive replay screen, then the match ended (which returns to the front end).
bool showfromfrontend(std::unique_ptr<uint8_t[]> item, SavedGame& loaded)
{
    const ReplayFileServices& s = replayfileservices;
    if (!s.startmatch || !s.endmatch)
        return false;
    // A custom team that is no longer present plays as the stand-in team.
    for (TeamRecord& team : loaded.teams)
        if (iscustomteam(team.header.teamid) && !findcustomteamofgame(team))
            team.header.teamid = STANDIN_TEAM;
    replay_setlivesave(false);
    loaded.valid = 1;
    SVGM_record() = loaded;
    loadingreplay = true;
    if (!s.startmatch() || !REPLAY_buffer()) {
        SVGM_forget();
        loadingreplay = false;
        replay_setlivesave(true);
        if (currentmode == nullptr)
            currentmode = runfrontend;
        return false;
    }
    std::memcpy(REPLAY_buffer(), item.get() + REPLAYITEM_BUFFER, REPLAY_BUFSIZE);
    item.reset();
    REPLAY_setavailable();
    REPLAY_begin();
    s.endmatch();
    // The saved game was the replay's, not one to resume.
    SVGM_forget();
    loadingreplay = false;
    replay_setlivesave(true);
    return true;
}

}  // namespace

ReplayFileServices replayfileservices = {nullptr};

void REPLAY_rebuildscene()
{
    // The stadium, field, end zones, sky and weather of the game state.
    FIELD_rebuild();
    // Both sides' uniforms, helmets, numbers and names from the teams the game state now holds.
    for (int side = 0; side < 2; side++)
        if (const TeamRecord* team = TEAM_data(side))
            setteamtextures(side, team->header.teamid, team->uniform);
    // The figures dressed again: their models held the textures just made anew (a replay of the
    // same teams is not dressed by the replay screen, and showed freed textures).
    replay_redressall();
}

bool REPLAY_builditem(uint8_t* item)
{
    const uint8_t* buffer = REPLAY_buffer();
    if (!buffer)
        return false;
    // The saved-game record is large: kept off the stack.
    std::unique_ptr<SavedGame> record(new SavedGame{});
    SVGM_build(*record);
    SVGM_tobytes(*record, std::span<uint8_t, SAVEDGAME_SIZE>(item + REPLAYITEM_SAVEDGAME, SAVEDGAME_SIZE));
    std::memcpy(item + REPLAYITEM_BUFFER, buffer, REPLAY_BUFSIZE);
    return true;
}

int32_t REPLAY_savefile()
{
    std::unique_ptr<uint8_t[]> item(new uint8_t[REPLAYITEM_SIZE]);
    if (SAVE_replayslot < 0 || !REPLAY_builditem(item.get()))
        return 0;
    return SAVE_writeblock(item.get(), SAVE_replayslot, ITEMTAG) ? 1 : 0;
}

bool REPLAY_checkitem(const uint8_t* item, SavedGame* out)
{
    std::unique_ptr<SavedGame> record(new SavedGame{});
    SVGM_frombytes(savedpart(item), *record);
    if (!SVGM_acceptable(*record) || !replay_valid(item + REPLAYITEM_BUFFER))
        return false;
    if (out)
        *out = *record;
    return true;
}

void REPLAY_iteminfo(const uint8_t* item, ReplayItemInfo* info)
{
    for (int t = 0; t < 2; t++) {
        // At most three characters, which need not be terminated in the record.
        const uint8_t* text = item + (t ? ITEM_ABBREVIATION1 : ITEM_ABBREVIATION0);
        size_t length = strnlen(reinterpret_cast<const char*>(text), 3);
        std::memcpy(info->teams[t], text, length);
        info->teams[t][length] = 0;
    }
    info->phase = get16(item + SVGO_PERIOD);
    info->seconds = get16(item + SVGO_SECONDS);
}

void REPLAY_describeitem(const uint8_t* item, int month, int day, char* out, uint32_t size)
{
    if (!out || size == 0)
        return;
    ReplayItemInfo info;
    REPLAY_iteminfo(item, &info);
    if (info.phase == PHASE_OVERTIME)
        std::snprintf(out, size, "%s V %s %d-%d OVERTIME", info.teams[0], info.teams[1], month, day);
    else if (info.phase == PHASE_GAMEEND || info.phase == PHASE_OVER)
        std::snprintf(out, size, "%s V %s %d-%d GAME END", info.teams[0], info.teams[1], month, day);
    else
        std::snprintf(out, size, "%s V %s %d-%d Q%1.1d T%d%2.2d", info.teams[0], info.teams[1], month, day,
                      int(info.phase), int(info.seconds) / 60, int(info.seconds) % 60);
}

int32_t REPLAY_describe(int32_t event, int32_t kind, void* data, uint32_t)
{
    if (event == STEP_BEFORELOAD) {
        const SavedGameServices& s = savedgameservices;
        if (!s.connected || !s.connected())
            return RESULT_GOON;
        if (!s.yesno || s.yesno("LOADING A REPLAY WILL BREAK", "YOUR CONNECTION", "CONTINUE?") != 0)
            return RESULT_CANCEL;
        if (s.disconnect)
            s.disconnect();
        return RESULT_GOON;
    }
    if (kind != CODE_REPLAY)
        return RESULT_GOON;
    if (event == STEP_LOADED) {
        if (savedgameservices.setentrymode)
            savedgameservices.setentrymode(ENTRYMODE_REPLAYFILE);
        else
            EntryModeWord = ENTRYMODE_REPLAYFILE;
        return RESULT_TOFRONTEND;
    }
    if (event == STEP_DESCRIBE) {
        static char line[64];
        line[0] = 0;
        if (std::unique_ptr<uint8_t[]> item = readitem()) {
            int month, day;
            PLAT_localdate(&month, &day);
            REPLAY_describeitem(item.get(), month, day, line, sizeof line);
        }
        if (data)
            *static_cast<const char**>(data) = line;
    }
    return RESULT_GOON;
}

bool REPLAY_loadfile()
{
    // 1. The item, checked whole before anything of the match is touched.
    std::unique_ptr<uint8_t[]> item = readitem();
    if (!item)
        return false;
    std::unique_ptr<SavedGame> loaded(new SavedGame{});
    if (!REPLAY_checkitem(item.get(), loaded.get())) {
        format_message("REPLAY_loadfile - THE SAVED REPLAY IS DAMAGED: NOT LOADED\n");
        return false;
    }
    uint8_t* buffer = REPLAY_buffer();
    if (!buffer)
        return showfromfrontend(std::move(item), *loaded);
    // 2.-3. The live match kept whole: its saved game, its buffer, its bodies and the flying helmet.
    replay_setlivesave(false);
    std::unique_ptr<uint8_t[]> live(new uint8_t[REPLAYITEM_SIZE]);
    REPLAY_builditem(live.get());
    std::unique_ptr<SavedGame> liverecord(new SavedGame{});
    SVGM_frombytes(savedpart(live.get()), *liverecord);
    const bool wasavailable = REPLAY_isavailable();
    const uint16_t entrymode = EntryModeWord;
    REPLAY_savelive();
    HELMET_saveowner();
    // Making the field again drops the marks the live match tore into it.
    std::unique_ptr<WearSave> wear(new WearSave{});
    WEAR_save(wear.get());
    // 4.-5. The loaded play's game and recording.
    SVGM_restore(*loaded);
    if (replayfileservices.rebuildscene)
        replayfileservices.rebuildscene();
    loadingreplay = true;
    std::memcpy(buffer, item.get() + REPLAYITEM_BUFFER, REPLAY_BUFSIZE);
    item.reset();
    REPLAY_setavailable();
    // 6.
    REPLAY_begin();
    // 7. The live match put back. The match keeps its own entry mode.
    SVGM_restore(*liverecord);
    if (replayfileservices.rebuildscene)
        replayfileservices.rebuildscene();
    WEAR_restore(*wear);
    HELMET_restoreowner();
    std::memcpy(buffer, live.get() + REPLAYITEM_BUFFER, REPLAY_BUFSIZE);
    if (wasavailable)
        REPLAY_setavailable();
    else
        replay_clearavailable();
    REPLAY_restorelive();
    EntryModeWord = entrymode;
    loadingreplay = false;
    replay_setlivesave(true);
    return true;
}

bool REPLAY_loadingfile() { return loadingreplay; }

void REPLAY_filemode()
{
    // Back to the front end whatever happens: the match's end sets it again when one was started.
    currentmode = runfrontend;
    if (!REPLAY_loadfile())
        format_message("REPLAY_filemode - NO SAVED REPLAY SHOWN\n");
    // Shown (or refused) once: the front end's next visit opens its menus again.
    EntryModeWord = 0;
}
