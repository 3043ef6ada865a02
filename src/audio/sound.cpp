/*
 * Connects the game to the sound engine: it chooses the output settings, loads banks, songs and
 * ambience from a sound archive, and plays effects, crowd sounds and a music file. SND_init
 * detects the device, SND_start brings up the engine and opens the archive, and SND_loadbank fills
 * the bank table; only then can effects sound. An effect slot maps to a bank position and a sound
 * number, and the voice it starts is remembered for stopping and polling. Settings and handles
 * live in one state object, which SND_stop winds down and SND_reset rebuilds.
 */
#include "audio/sound.h"

#include "audio/ambience.h"
#include "audio/audioengine.h"
#include "audio/audiostreams.h"
#include "audio/banks.h"
#include "audio/songs.h"
#include "audio/voices.h"
#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/memory.h"
#include "engine/trace.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/sounddevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// The match list's crowd bank row is exchanged per match (MSND_crowdmix), so the list is not const.
static SoundBankRow MATCHLIST[] = {{9, 0, 0, 0},  {0, 0, 0, 0},  {10, 2, 1, 0}, {6, 0, 0, 0}, {2, 0, 0, 0},
                                             {3, 0, 0, 0},  {4, 0, 0, 0},  {5, 0, 0, 0},  {11, 0, 0, 0}, {12, 0, 0, 0},
                                             {13, 0, 0, 0}, {14, 0, 0, 0}, {-1, 0, 0, 0}};
// Entry -1 ends a list; the loops over the rows rely on it.
static constexpr SoundBankRow FRONTENDLIST[] = {{9, 0, 0, 0}, {14, 0, 0, 0}, {15, 0, 0, 0}, {16, 0, 0, 0}, {-1, 0, 0, 0}};
const SoundBankRow* const SoundBankList[2] = {MATCHLIST, FRONTENDLIST};

// The group is a position among the loaded banks, counting only the bank rows of the current list.
// Slot 0 has group 2, the third bank row, which is entry 6 in the match list. Groups the shorter
// front-end list does not reach refuse to play.
const uint8_t SND_SLOTGROUP[SND_SLOTS] = {2, 2, 2, 2, 2, 2, 3, 4, 5, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 2, 2, 2,
                                          2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 7, 8, 8, 9, 10, 10, 10, 1, 1, 1, 2, 3};
// The sound number inside the group's bank; 255 marks a slot without a sound.
const uint8_t SND_SLOTEFFECT[SND_SLOTS] = {7,  7,  9, 9,  6, 6, 0, 0, 0, 0, 12, 13, 17, 10,  12,  9,   11, 8,
                                           15, 0,  1, 2,  3, 4, 0, 1, 3, 4, 2,  10, 11, 255, 255, 255, 6,  7,
                                           3,  67, 9, 16, 71, 1, 0, 0, 1, 0, 0,  1,  2,  0,   1,   2,   0,  0};

namespace {

constexpr int32_t MAXBANKS = 16;
constexpr int32_t MAXSONGS = 32;
constexpr uint32_t FOURSPEAKER = 0x20000;
constexpr uint32_t FLAG_MONO = 4, FLAG_STEREO = 8;

struct LoadedBank {
    int32_t handle;   // engine bank slot, -1 when the bank failed to load (an empty group)
    int32_t entry;    // archive entry
    uint8_t* copy;    // own copy, or null when the bank stays in the archive entry
};

// The buffer's address is known when the load is requested, but its contents count only once the
// archive flags the entry as loaded.
struct CrowdSlot {
    int32_t entry;
    uint8_t state;    // 1 idle, 0 load pending
    uint8_t* buffer;
};

struct State {
    bool detected = false;
    uint8_t fourcap = 0, fourcap2 = 0;
    uint32_t fourspeaker = 0;
    int32_t outputtype = 0;
    uint32_t outputflags = FLAG_STEREO;
    // Mode value whose second byte selects the output rate: 0 is sound off, -2 not chosen yet, in
    // which case SND_start takes the default.
    int32_t quality = -2;
    int32_t defaultquality = 512;
    int32_t machineclass = 1;
    int32_t effectvolume = 0;
    bool started = false;
    bool ambienceopen = false;
    uint16_t archive = ARC_NONE;
    LoadedBank banks[MAXBANKS] = {};
    int32_t bankcount = 0;
    int32_t songs[MAXSONGS] = {};
    int32_t songcount = 0;
    int32_t currentlist = -1;
    CrowdSlot crowd[SND_CROWDSLOTS] = {};
    int32_t voices[SND_SLOTS] = {};
    int32_t speakers[4] = {};
    // The speaker settings in ascending order, as taken at the last SND_start.
    uint16_t startspeakers[4] = {};
    std::string musicpath;
    int32_t musicrequest = -1;
    // Memory the open music stream works in, so it may be resized or cleared only after that
    // stream is closed. The 64-bit elements give it 8-byte alignment.
    std::vector<uint64_t> musicbuffer;
    int8_t musicvolume = 127;
    // Reused for each effect: what play() does not set keeps its value from the call before or
    // from SND_start.
    VoiceParams params = {};
    int32_t lastresult = 0;
    // The engine's whole heap; it must outlive the engine and is cleared only after AUD_stop.
    std::vector<uint64_t> heap;
};

State st;

// True as well before the engine runs, once a device and an output type are set. Code that needs a
// running engine also checks started.
bool usable() { return ((st.detected && st.outputtype != 0) || st.started) && st.quality != 0; }

// The highest set bit of the second byte wins: 512 gives 11025, 2048 gives 22050 and 8192 gives
// 44100.
int32_t ratefor(int32_t quality) {
    const int32_t bits = (quality >> 8) & 0xFF;
    if (bits & 0x20) return 44100;
    if (bits & 0x10) return 32000;
    if (bits & 8) return 22050;
    if (bits & 4) return 16000;
    return 11025;
}

bool slotok(int32_t slot) { return slot >= 0 && slot < SND_SLOTS; }

// Common path of the effect calls. It returns the voice handle or a negative error; a slot whose
// bank failed to load is refused before anything is stopped.
int32_t play(int32_t slot, int32_t volume, bool positional, int32_t pan, int32_t x, int32_t y, int32_t note) {
    if (!usable() || st.effectvolume == 0 || !slotok(slot)) return AUD_ERR_NOTSTARTED;
    if (SND_SLOTEFFECT[slot] == 255) return AUD_ERR_BADHANDLE;
    const int32_t group = SND_SLOTGROUP[slot];
    if (group >= st.bankcount || st.banks[group].handle < 0) return AUD_ERR_BADHANDLE;
    // A panned effect replaces the one its slot still plays. Positional effects may overlap, and
    // the slot then remembers just the newest voice.
    if (!positional) SND_stopeffect(slot);
    VoiceParams& p = st.params;
    p.soundnumber = SND_SLOTEFFECT[slot];
    p.bankslot = static_cast<uint8_t>(st.banks[group].handle);
    p.note = static_cast<uint8_t>(std::clamp(note, 0, 127));
    // Scales by the effect volume in 1/128 steps: volume 100 at effect volume 64 gives 6400 >> 7 =
    // 50, and 127 at 127 gives 126.
    p.level = static_cast<uint8_t>(std::min(std::max(volume, 0), 127) * st.effectvolume >> 7);
    p.velocity = 127;
    p.send = 127;
    if (positional) {
        p.positional = 1;
        p.angle = static_cast<uint16_t>(x);
        p.elevation = static_cast<int16_t>(std::clamp(y, -16384, 16383));
    } else {
        p.positional = 0;
        // Pan steps 0 to 31 become 0 to 124, with 16 landing on the centre, 64.
        p.pan = static_cast<uint8_t>(std::clamp(pan, 0, 31) * 4);
    }
    if (positional)
        TRACE_add("effect", "slot=%d volume=%d x=%d y=%d note=%d", slot, p.level, x, y, p.note);
    else
        TRACE_add("effect", "slot=%d volume=%d pan=%d note=%d", slot, p.level, pan, p.note);
    const int32_t result = AUD_playsound(&p);
    if (result >= 0) st.voices[slot] = result;
    st.lastresult = result;
    return result;
}

// The engine lets go of the bank before its memory is returned. Without a copy of its own the bank
// sits in the archive entry, which is released instead; a failed bank has no handle and gave its
// entry back at load time.
void freebank(LoadedBank& b) {
    if (b.handle >= 0) AUD_unloadbank(b.handle);
    if (b.copy) MEM_free(0, b.copy);
    else if (b.handle >= 0 && st.archive != ARC_NONE) ARC_releaseentry(st.archive, static_cast<uint32_t>(b.entry));
    b = {-1, -1, nullptr};
}

}  // namespace

void SND_init() {
    CPU_detect();
    st.outputflags = FLAG_STEREO;
    // The sound device may stand for a machine class of its own (the virtual one of headless runs).
    const int32_t deviceclass = PLAT_soundclass();
    st.machineclass = deviceclass ? deviceclass : CPU_info().level;
    // Class 2 defaults to 22050 Hz, class 4 to 44100 and the others to 11025.
    st.defaultquality = st.machineclass == 2 ? 2048 : st.machineclass == 4 ? 8192 : 512;
    AudConfig config{};
    if (AUD_getconfig(&config) < 0) {
        st.detected = false;
        return;
    }
    st.detected = true;
    // The device can place four speakers when it has hardware 3D buffers; the second byte says
    // whether sounds may use them too.
    st.fourcap = config.maxchannels >= 4 ? 1 : 0;
    st.fourcap2 = config.voicemanagersupport;
    st.fourspeaker = st.fourcap ? FOURSPEAKER : 0;
}

// Returns 1 when the engine was brought up by this call, and 0 on failure, with sound off, without
// a detected device or when it already runs.
int32_t SND_start(const char* archive, int32_t tablesize) {
    for (int i = 0; i < 4; ++i) st.startspeakers[i] = static_cast<uint16_t>(st.speakers[i]);
    std::sort(st.startspeakers, st.startspeakers + 4);
    if (!st.detected || st.quality == 0 || st.started) return 0;
    if (st.quality == -2) SND_setmode(255);
    AudConfig config{};
    if (AUD_getconfig(&config) < 0) return 0;
    config.outputchannels = (st.outputflags & FLAG_MONO) ? 1 : 2;
    config.outputrate = static_cast<uint16_t>(ratefor(st.quality));
    if (st.outputtype == 2 && st.fourcap && st.fourspeaker) {
        config.fourspeaker = 1;
        config.hardwarevoices = st.fourcap2;
        config.outputchannels = 4;
        // The engine gets the sorted positions, so the order in which SND_setspeaker stored them
        // does not matter.
        for (int i = 0; i < 4; ++i) config.speakerpositions[3][i] = st.startspeakers[i];
    } else {
        config.fourspeaker = 0;
        config.hardwarevoices = 0;
    }
    if (st.machineclass == 1) config.serviceperiod = 100;
    if (AUD_setconfig(&config) < 0) return 0;
    AUD_enablestreams();
    st.heap.assign(SND_HEAPSIZE / 8, 0);
    if (AUD_start(st.heap.data(), SND_HEAPSIZE) < 0) {
        st.heap.clear();
        return 0;
    }
    // Needs the running engine, as it refuses to set up before AUD_start, and must come before
    // SND_loadbank registers songs.
    AUD_songinit();
    st.archive = archive ? ARC_open(archive, static_cast<uint32_t>(tablesize)) : ARC_NONE;
    st.bankcount = 0;
    st.songcount = 0;
    for (int32_t& v : st.voices) v = -1;
    st.currentlist = -1;
    AUD_setmastervolume(127);
    AUD_initvoiceparams(&st.params);
    st.started = true;
    st.ambienceopen = false;
    return 1;
}

// The order matters: voices, ambience and songs stop before their banks go, the engine stops
// before its heap and the music buffer are cleared, and the archive closes last because banks may
// be played from its entries.
void SND_stop() {
    if (!(((st.detected && st.outputtype != 0) || st.started) && (st.quality != 0 || st.started))) return;
    if (!st.started) return;
    AUD_stopall();
    if (st.ambienceopen) AMB_close();
    st.ambienceopen = false;
    AUD_songquit();
    if (st.currentlist >= 0)
        for (int32_t i = 0; i < st.bankcount; ++i) freebank(st.banks[i]);
    st.bankcount = 0;
    st.currentlist = -1;
    if (musicfilestream >= 0) AUD_streamclose(musicfilestream);
    musicfilestream = -1;
    format_message("SND_stop - sound heap high-water %d%%\n", static_cast<int>(AUD_stop()));
    st.musicbuffer.clear();
    st.heap.clear();
    if (st.archive != ARC_NONE) ARC_close(st.archive);
    st.archive = ARC_NONE;
    st.started = false;
}

// Type 1 is mono and type 2 four speakers where the device can do it; the others give stereo. The
// engine reads these flags in SND_start, so a change during play waits for the next start.
void SND_setoutput(int32_t type) {
    st.outputtype = type;
    if (!st.detected) return;
    if (type == 1) {
        st.fourspeaker = 0;
        st.outputflags = (st.outputflags | FLAG_MONO) & ~FLAG_STEREO;
    } else {
        st.fourspeaker = type == 2 && st.fourcap ? FOURSPEAKER : 0;
        st.outputflags = (st.outputflags | FLAG_STEREO) & ~FLAG_MONO;
    }
}

int32_t SND_enabled() { return st.outputtype; }

// Mode 0 silences new effects at once because usable() then fails, while a new rate waits for the
// next SND_start. Unknown modes change nothing.
void SND_setmode(int32_t mode) {
    switch (mode) {
    case 0: st.quality = 0; break;
    case 1: st.quality = 512; break;
    case 2: st.quality = 2048; break;
    case 3: st.quality = 8192; break;
    case 255: st.quality = st.defaultquality; break;
    default: break;
    }
}

// The reverse of SND_setmode. A mode not chosen yet (-2) also reads as 0, and music files are
// refused then.
int32_t SND_outputmode() {
    return st.quality == 512 ? 1 : st.quality == 2048 ? 2 : st.quality == 8192 ? 3 : 0;
}

// Keeps the low seven bits, so 128 becomes 0, which turns effects off. Effects already playing
// keep the level they started with.
void SND_seteffectvolume(int32_t volume) { st.effectvolume = static_cast<uint8_t>(volume) & 0x7F; }
int32_t SND_effectvolume() { return st.effectvolume; }

// Works through the rows in order: kind 0 loads a bank, 1 registers a song, 2 opens the ambience.
// Song and ambience rows name banks by position, so those banks must stand earlier in the list.
void SND_loadbank(int32_t list) {
    if (!usable() || !st.started || list < 0 || list > 1) return;
    st.currentlist = list;
    for (const SoundBankRow* row = SoundBankList[list]; row->entry != -1; ++row) {
        const auto entry = static_cast<uint32_t>(row->entry);
        if (row->kind == 0) {
            if (st.bankcount >= MAXBANKS) continue;
            // The position is taken before loading is tried, so a missing entry also leaves an
            // empty group behind.
            LoadedBank& b = st.banks[st.bankcount++];
            b = {-1, row->entry, nullptr};
            auto* data = static_cast<uint8_t*>(ARC_getentry(st.archive, entry));
            if (!data) continue;
            int32_t handle = -1;
            const int32_t result = AUD_loadbank(&handle, data, static_cast<int32_t>(ARC_entrysize(st.archive, entry)));
            // With result 7 the bank moves into a block of its own and the archive entry is given
            // back. With result 8 the bank keeps using the entry, which stays held until freebank.
            if (result == 7) {
                const int32_t size = AUD_banksize(handle);
                auto* copy = static_cast<uint8_t*>(MEM_alloc(0, static_cast<uint32_t>(size)));
                if (copy && AUD_movebank(copy, handle) >= 0) {
                    b.handle = handle;
                    b.copy = copy;
                } else {
                    if (copy) MEM_free(0, copy);
                    AUD_unloadbank(handle);
                }
                ARC_releaseentry(st.archive, entry);
            } else if (result == 8) {
                b.handle = handle;
            } else {
                // A failed bank keeps its position as an empty group, so later groups stay in place.
                ARC_releaseentry(st.archive, entry);
            }
        } else if (row->kind == 2) {
            auto* data = static_cast<uint8_t*>(ARC_getentry(st.archive, entry));
            if (!data || row->a >= st.bankcount || st.banks[row->a].handle < 0) continue;
            if (AMB_open(st.banks[row->a].handle, data, static_cast<int32_t>(ARC_entrysize(st.archive, entry))) >= 0)
                st.ambienceopen = true;
        } else if (row->kind == 1) {
            auto* data = static_cast<uint8_t*>(ARC_getentry(st.archive, entry));
            const int32_t bank = row->a >= 0 && row->a < st.bankcount ? st.banks[row->a].handle : -1;
            const int32_t percussion = row->b >= 0 && row->b < st.bankcount ? st.banks[row->b].handle : -1;
            if (!data || bank < 0 || st.songcount >= MAXSONGS) continue;
            const int32_t id =
                AUD_registersong(bank, percussion, data, static_cast<int32_t>(ARC_entrysize(st.archive, entry)));
            // Ids start at 256 and errors are negative. The song's entry stays held because the
            // player reads it in place.
            if (id > 0) st.songs[st.songcount++] = id;
        }
    }
}

int32_t SND_playeffect(int32_t slot, int32_t volume, int32_t pan) { return play(slot, volume, false, pan, 0, 0, 60); }
int32_t SND_playeffectnote(int32_t slot, int32_t note, int32_t volume, int32_t pan) {
    return play(slot, volume, false, pan, 0, 0, note);
}
int32_t SND_playeffectat(int32_t slot, int32_t volume, int32_t x, int32_t y) { return play(slot, volume, true, 0, x, y, 60); }
int32_t SND_playeffectnoteat(int32_t slot, int32_t volume, int32_t x, int32_t y, int32_t note) {
    return play(slot, volume, true, 0, x, y, note);
}

// Forgetting the handle makes a second call harmless and lets SND_channelbusy report the slot as
// idle.
void SND_stopeffect(int32_t slot) {
    if (!usable() || !st.started || !slotok(slot) || st.voices[slot] < 0) return;
    AUD_stopsound(st.voices[slot]);
    st.voices[slot] = -1;
}

int32_t SND_channelbusy(int32_t slot) {
    if (!usable() || !st.started || !slotok(slot) || st.voices[slot] < 0) return 0;
    return AUD_sounddone(st.voices[slot]) == 0 ? 1 : 0;
}

uint32_t SND_entrysize(int32_t entry) {
    if (st.archive == ARC_NONE || entry < 0) return 0;
    return ARC_entrysize(st.archive, static_cast<uint32_t>(entry));
}

// Counts bank rows only, so the numbers agree with the effect groups: bank 2 is the fourth row,
// behind the ambience row. The list is read by SND_loadbank, so banks already loaded do not
// change.
void SND_setbanklistentry(int32_t bank, int32_t entry) {
    int32_t n = 0;
    for (SoundBankRow* row = MATCHLIST; row->entry != -1; ++row) {
        if (row->kind != 0) continue;
        if (n++ == bank) {
            row->entry = entry;
            return;
        }
    }
}

int32_t SND_banklistentry(int32_t bank) {
    int32_t n = 0;
    for (const SoundBankRow* row = MATCHLIST; row->entry != -1; ++row)
        if (row->kind == 0 && n++ == bank) return row->entry;
    return -1;
}

// SND_setcrowdslot accepts only idle slots, and a slot starts out zeroed, which reads as pending;
// this call has to come first.
void SND_resetcrowdslots() {
    for (CrowdSlot& c : st.crowd) c.state = 1;
}

// Requests the load and returns without waiting. A slot with a load pending ignores the call, so a
// request cannot be replaced before SND_updatecrowdslots has finished it.
void SND_setcrowdslot(int32_t n, int32_t entry) {
    if (!usable() || !st.started || n < 0 || n >= SND_CROWDSLOTS || st.crowd[n].state != 1 || entry < 0) return;
    CrowdSlot& c = st.crowd[n];
    c.entry = entry;
    c.state = 0;
    c.buffer = static_cast<uint8_t*>(ARC_getentryasync(st.archive, static_cast<uint32_t>(entry)));
}

// To be called regularly: puts each finished load in place of the bank with the same number as the
// slot. Loads still under way are left for a later call.
void SND_updatecrowdslots() {
    if (!usable() || !st.started) return;
    for (int32_t n = 0; n < SND_CROWDSLOTS; ++n) {
        CrowdSlot& c = st.crowd[n];
        if (c.state != 0) continue;
        const auto entry = static_cast<uint32_t>(c.entry);
        // On a driven clock the exchange must land on the same frame every run: wait for the load,
        // when there is one (without a sound archive, or with an entry it lacks, nothing ever loads).
        const bool loads = st.archive != ARC_NONE && entry < ARC_entrycount(st.archive);
        if (PLAT_isdrivenclock() && loads)
            while (!(ARC_entryflags(st.archive, entry) & ARCF_LOADED))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!(ARC_entryflags(st.archive, entry) & ARCF_LOADED)) continue;
        if (n < st.bankcount) {
            LoadedBank& b = st.banks[n];
            // The old bank is freed before the new one loads, so if loading fails the group stays
            // empty.
            freebank(b);
            int32_t handle = -1;
            const int32_t r = AUD_loadbank(&handle, c.buffer, static_cast<int32_t>(ARC_entrysize(st.archive, entry)));
            b.handle = r == 7 || r == 8 ? handle : -1;
            b.entry = c.entry;
            // The new bank stays in its archive entry whichever result came back, so freebank
            // later releases the entry.
            b.copy = nullptr;
        }
        c.state = 1;
    }
}

// Only stored here; the engine gets the value at the next SND_start.
void SND_setspeaker(int32_t n, int32_t value) {
    if (n >= 0 && n < 4) st.speakers[n] = value;
}
int32_t SND_getspeaker(int32_t n) { return n >= 0 && n < 4 ? st.speakers[n] : 0; }

int32_t SND_crowdstart(int32_t level) { return usable() ? AMB_start(level) : 0; }
int32_t SND_crowdstop() { return usable() ? AMB_stop() : 0; }
int32_t SND_crowdlevel(int32_t value) { return usable() ? AMB_setvalue(value) : 0; }
int32_t SND_crowdevent(int32_t n) {
    if (!usable()) return 0;
    TRACE_add("crowd", "event=%d", n);
    return AMB_event(n);
}
int32_t SND_crowdfadeout(int32_t ticks) { return usable() ? AMB_fadeout(ticks) : 0; }
int32_t SND_crowdfadein(int32_t ticks) { return usable() ? AMB_fadein(ticks) : 0; }

// Looks for the file under the data path, then under the disc path. Returns 0 when music cannot
// play or the file is not found, and a negative error when the stream does not open.
int32_t playmusicfile(const char* name) {
    if (!st.detected || SND_outputmode() == 0 || !st.started || !name) return 0;
    const char* program = getdatapath();
    st.musicpath = std::string(program ? program : "") + name;
    if (!FILE_exists(st.musicpath.c_str(), 0)) {
        char* root = getdiscpath();
        st.musicpath = std::string(root ? root : "") + "tolvar00/sound/" + name;
        // The disc path belongs to the caller and is freed once copied into the string; afterwards
        // only the pointer's value is tested.
        MEM_free(0, root);
        if (!root || !FILE_exists(st.musicpath.c_str(), 0)) {
            st.musicpath.clear();
            musicfilestream = -1;
            return 0;
        }
    }
    // The old stream must close before the buffer it uses is reassigned below.
    if (musicfilestream >= 0) AUD_streamclose(musicfilestream);
    const int32_t size = AUD_streambufsize(1, 90) + 264600;
    // Rounds the byte size up to whole 8-byte words: 10 bytes would take 2 words.
    st.musicbuffer.assign(static_cast<size_t>(size + 7) / 8, 0);
    VoiceParams p;
    AUD_initvoiceparams(&p);
    const int32_t stream = AUD_streamopen(&p, 1, 90, st.musicbuffer.data(), size);
    musicfilestream = stream;
    if (stream < 0) return stream;
    AUD_streamvolume(stream, st.musicvolume);
    AUD_streampriority(stream, 30, 10);
    st.musicrequest = AUD_streamqueuefile(stream, 75, st.musicpath.c_str(), 0);
    return stream;
}

// Has to be polled: when the request reports status 3, the same file is queued again on the open
// stream. Without a stream or a path it does nothing.
void loopmusicfile() {
    if (musicfilestream < 0 || st.musicpath.empty()) return;
    int32_t words[4] = {};
    if (AUD_streamstatus(st.musicrequest, words) == 3 || words[0] == 3)
        st.musicrequest = AUD_streamqueuefile(musicfilestream, 75, st.musicpath.c_str(), 0);
}

// The value is kept even with no stream open, and the next music file starts with it.
void setmusicfilevolume(int32_t volume) {
    st.musicvolume = static_cast<int8_t>(volume);
    if (st.detected && musicfilestream >= 0) AUD_streamvolume(musicfilestream, st.musicvolume);
}

// Forgets the stream without closing it; loopmusicfile and SND_stop then leave it alone.
void clearmusicfile() { musicfilestream = -1; }

bool SND_present() { return usable() && st.started; }

SndView SND_view() {
    SndView v{};
    v.detected = st.detected;
    v.started = st.started;
    v.ambienceopen = st.ambienceopen;
    v.outputtype = st.outputtype;
    v.outputflags = st.outputflags;
    v.fourspeaker = st.fourspeaker;
    v.fourcap2 = st.fourcap2;
    v.quality = st.quality;
    v.defaultquality = st.defaultquality;
    v.bankcount = st.bankcount;
    for (int32_t i = 0; i < MAXBANKS; ++i) {
        v.bankhandles[i] = i < st.bankcount ? st.banks[i].handle : -1;
        v.bankentries[i] = i < st.bankcount ? st.banks[i].entry : -1;
    }
    v.currentlist = st.currentlist;
    std::memcpy(v.voices, st.voices, sizeof v.voices);
    for (int32_t i = 0; i < SND_CROWDSLOTS; ++i) {
        v.crowdentry[i] = st.crowd[i].entry;
        v.crowdstate[i] = st.crowd[i].state;
    }
    v.lastresult = st.lastresult;
    v.params = st.params;
    std::memcpy(v.startspeakers, st.startspeakers, sizeof v.startspeakers);
    // Points into the live string, so it holds only until the next playmusicfile or SND_reset.
    v.musicpath = st.musicpath.c_str();
    v.musicrequest = st.musicrequest;
    return v;
}

void SND_reset() {
    SND_stop();
    // Rebuilds the state in place with its default values. The match list lies outside it, so its
    // exchanged row is restored separately.
    st.~State();
    new (&st) State();
    SND_setbanklistentry(2, 6);  // the crowd bank the list names before any match chose one
}
