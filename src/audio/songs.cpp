/*
 * Plays songs by turning their event streams into voices of the sound engine. A song is registered
 * once for an id, and starting that id claims a free slot with its own position, tempo and channel
 * state. The engine calls the tick hook, which works out how many event steps each playing slot is
 * due and runs them; the steps start, release and adjust voices through a note table the slots
 * share. AUD_songinit must run after the engine has started and before songs are registered,
 * because it clears the registrations. The functions that change slots hold the engine lock while
 * they do so.
 */
#include "audio/songs.h"

#include "audio/audioengine.h"
#include "audio/banks.h"
#include "audio/voices.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct SongSlot {
    uint32_t ticks;          // song-clock ticks played
    uint32_t eventtime;      // event steps run
    uint32_t position;       // next event
    // Where a repeat jumps to: the song's first event until controller 20 moves it.
    uint32_t loopstart;
    int32_t handle;          // -1 free
    int32_t level;           // 16.16
    uint16_t angle;
    uint8_t loopcounter;     // 255 not loaded
    uint8_t wait;
    uint8_t state;           // 0 free, 2 stopped, 3 playing
    uint8_t bank, percussion;
    int32_t bendoffset;
    uint16_t tempo;          // percent
    uint8_t positional;
    // One packed word per channel, from the low bits up: angle in 1/2048 turn (11 bits), volume
    // (7), bend (7), program (7).
    uint32_t channels[16];
    const uint8_t* data;
    uint32_t length;
};

// An entry needs no clearing when its voice ends: it can be reused as soon as the engine no longer
// knows the handle.
struct NoteSlot {
    int32_t handle;          // -1 none
    uint8_t song;            // 255 none
    uint8_t channel, key, velocity;  // velocity 255 once released
};

struct Registration {
    const uint8_t* data;
    int32_t length;
    uint8_t bank, percussion;
};

std::array<SongSlot, SONG_SLOTS> songs;
std::array<NoteSlot, SONG_NOTES> notes;
std::array<Registration, SONG_REGISTRATIONS> registrations;
int32_t lastnote = SONG_NOTES - 1;
// A multiple of 32 that is combined with the slot number into a handle, so the handle of an
// earlier song in the same slot stops matching.
int32_t serial;
int32_t eventsthistick;

constexpr uint8_t NOPERCUSSION = 255;

// Pan value to angle: 0 at 64, rising as a quarter sine to 16383 at 127 and falling to 0xC000 at 0.
// Angle to pan byte: 64 + 63.5 × sine of the angle's high byte, 63 straight behind.
std::array<uint16_t, 128> panangles;
std::array<uint8_t, 256> anglepans;
bool tablesmade;

void maketables() {
    if (tablesmade) return;
    const double quarter = 3.14159265358979323846 / 2;
    for (int32_t v = 0; v < 128; ++v) {
        // Value 0 gives -16384, which is 0xC000 as 16 bits. The divisor 63.035 keeps 127 just
        // under a quarter turn, so it truncates to 16383.
        double a = v >= 64 ? 16384 * std::sin(quarter * (v - 64) / 63.035) : 16384 * std::sin(quarter * (v - 64) / 64.0);
        const int32_t angle = std::min(int32_t(a), 16383);
        panangles[size_t(v)] = uint16_t(angle);
    }
    for (int32_t k = 0; k < 256; ++k)
        anglepans[size_t(k)] = uint8_t(std::floor(64 + 63.5 * std::sin(2 * 3.14159265358979323846 * k / 256)));
    // The formula gives 64 here, the same as straight ahead, so 63 is set by hand.
    anglepans[128] = 63;
    tablesmade = true;
}

uint32_t chanangle(uint32_t word) { return (word & 0x7FF) * 32; }
int32_t chanvolume(uint32_t word) { return int32_t((word >> 11) & 0x7F); }
int32_t chanbend(uint32_t word) { return int32_t((word >> 18) & 0x7F); }
int32_t chanprogram(uint32_t word) { return int32_t(word >> 25); }

bool sounding(const NoteSlot& n) { return n.handle >= 0 && AUD_checkhandle(n.handle) >= 0; }

int32_t slotof(int32_t handle) { return handle & 31; }

bool notessounding(int32_t slot) {
    for (const NoteSlot& n : notes)
        if (n.song == slot && sounding(n)) return true;
    return false;
}

// A song level of 100 with channel volume 64 gives 6400 / 127 = 50. The note's velocity is not
// part of it; it goes to the voice separately.
int32_t notelevel(const SongSlot& s, uint32_t word) { return (s.level >> 16) * chanvolume(word) / 127; }
// Both values are centred on 64: channel bend 80 with a song offset of 60 gives 76.
int32_t notebend(const SongSlot& s, uint32_t word) { return std::clamp(chanbend(word) + s.bendoffset - 64, 0, 127); }
// The sum wraps at 16 bits, which is a full turn: 0xC000 + 0x5000 gives 0x1000.
uint16_t noteangle(const SongSlot& s, uint32_t word) { return uint16_t(s.angle + chanangle(word)); }

// Cuts the song's notes at once and frees the slot: a handle of -1 is what AUD_startsong looks
// for, while state 2 keeps the tick away from it.
void stopslot(int32_t slot) {
    for (NoteSlot& n : notes)
        if (n.song == slot) {
            if (n.handle >= 0) AUD_stopsound(n.handle);
            n = {-1, 255, 0, 0, 255};
        }
    songs[size_t(slot)].state = 2;
    songs[size_t(slot)].handle = -1;
}

// Searches the note table in a circle from the entry after the last one used. A released note that
// is still fading counts as sounding and keeps its entry.
void noteon(int32_t slot, int32_t channel, int32_t key, int32_t velocity) {
    SongSlot& s = songs[size_t(slot)];
    int32_t free = -1;
    for (int32_t i = 1; i <= SONG_NOTES && free < 0; ++i) {
        const int32_t n = (lastnote + i) % SONG_NOTES;
        if (!sounding(notes[size_t(n)])) free = n;
    }
    if (free < 0) return;  // every note slot sounds: the note is dropped
    lastnote = free;
    const uint32_t word = s.channels[channel];
    VoiceParams p;
    AUD_initvoiceparams(&p);
    p.velocity = uint8_t(velocity);
    p.level = uint8_t(std::clamp(notelevel(s, word), 0, 127));
    const uint16_t angle = noteangle(s, word);
    if (s.positional) {
        p.positional = 1;
        p.angle = angle;
    } else {
        p.pan = anglepans[angle >> 8];
    }
    p.bend = uint8_t(notebend(s, word));
    // On the percussion channel the key picks the sound and the pitch stays at 60. Without a
    // percussion bank (255 has the high bit set) channel 9 plays like the others, with the program
    // picking the sound.
    if (channel == 9 && !(s.percussion & 0x80)) {
        p.bankslot = s.percussion;
        p.soundnumber = key;
        p.note = 60;
    } else {
        p.bankslot = s.bank;
        p.soundnumber = chanprogram(word);
        p.note = uint8_t(key);
    }
    const int32_t handle = AUD_playsound(&p);
    // A failed start is stored too; its negative handle counts as not sounding, so the entry stays
    // available.
    notes[size_t(free)] = {handle, uint8_t(slot), uint8_t(channel), uint8_t(key), uint8_t(velocity)};
}

// Releases one note per call. Marking it with velocity 255, which a 7-bit velocity cannot reach,
// makes the next note-off for the same key find another note instead of this one.
void noteoff(int32_t slot, int32_t channel, int32_t key) {
    for (NoteSlot& n : notes)
        if (n.song == slot && n.channel == channel && n.key == key && n.velocity != 255) {
            if (n.handle >= 0) AUD_releasesound(n.handle);
            n.velocity = 255;
            return;
        }
}

// Each note of the channel gets the channel's level, pan or bend again.
void renotes(int32_t slot, int32_t channel, int32_t what) {
    const SongSlot& s = songs[size_t(slot)];
    const uint32_t word = s.channels[channel];
    for (const NoteSlot& n : notes) {
        if (n.song != slot || n.channel != channel || !sounding(n)) continue;
        if (what == 7) AUD_setsoundvolume(n.handle, notelevel(s, word));
        else if (what == 10 && s.positional) AUD_setsoundangle(n.handle, noteangle(s, word), 0);
        else if (what == 10) AUD_setsoundpan(n.handle, anglepans[noteangle(s, word) >> 8]);
        else AUD_setsoundbend(n.handle, notebend(s, word));
    }
}

uint8_t byteat(const SongSlot& s, uint32_t at) { return at < s.length ? s.data[at] : 0; }

// The event at position: false when it is an end of track (the data's end counts as one).
bool endoftrack(const SongSlot& s, uint32_t at) {
    if (at + 2 > s.length) return true;
    const uint8_t status = s.data[at + 1];
    // A byte below 0x80 in the status place ends the song as well: each event must carry its own
    // status.
    return status < 0x80 || (status >= 0xF0 && (byteat(s, at + 2) == 0x2F || at + 3 > s.length));
}

int32_t databytes(uint8_t status) {
    switch (status >> 4) {
    case 0xC: case 0xD: case 0xF: return 1;
    default: return 2;
    }
}

// One step of song time. The wait byte read with an event is the delay after it, so events follow
// one another within the step until one has a nonzero wait.
void eventstep(int32_t slot) {
    SongSlot& s = songs[size_t(slot)];
    --s.wait;
    if (endoftrack(s, s.position) && !notessounding(slot)) {
        stopslot(slot);
        return;
    }
    if (s.wait != 0) return;
    uint8_t wait = 0;
    do {
        if (eventsthistick >= SONG_MAXEVENTS) {
            // A chain of zero waits that never ends: go on at the next tick.
            s.wait = 1;
            return;
        }
        ++eventsthistick;
        if (endoftrack(s, s.position)) {
            if (notessounding(slot)) s.wait = 1;  // wait one more step for the notes to end
            else stopslot(slot);
            return;
        }
        const uint32_t at = s.position;
        wait = s.data[at];
        const uint8_t status = s.data[at + 1];
        const int32_t count = databytes(status);
        // An event cut off by the end of the data is skipped; with the position at the end, the
        // next check sees an end of track.
        if (at + 2 + uint32_t(count) > s.length) {
            s.position = s.length;
            continue;
        }
        const int32_t a = s.data[at + 2] & 0x7F;
        const int32_t b = count > 1 ? s.data[at + 3] & 0x7F : 0;
        const int32_t channel = status & 15;
        s.position = at + 2 + uint32_t(count);
        uint32_t& word = s.channels[channel];
        switch (status >> 4) {
        case 0x8: noteoff(slot, channel, a); break;
        case 0x9: noteon(slot, channel, a, b); break;
        case 0xB:
            if (a == 7) {
                word = (word & ~(0x7Fu << 11)) | uint32_t(b) << 11;
                renotes(slot, channel, 7);
            } else if (a == 10) {
                word = (word & ~0x7FFu) | (panangles[size_t(b)] / 32u);
                renotes(slot, channel, 10);
            } else if (a == 20) {
                s.loopstart = s.position;
            } else if (a == 30) {
                // A repeat count above 126 would reload for ever: it counts as 126.
                if (s.loopcounter > 126) s.loopcounter = uint8_t(std::min(b, 126));
                // A value of 2 jumps back twice, so the passage plays three times. The counter
                // then stays at 0 and is not loaded again until the song is restarted.
                if (s.loopcounter > 0) {
                    s.position = s.loopstart;
                    --s.loopcounter;
                }
            }
            break;
        case 0xC: word = (word & 0x01FFFFFFu) | uint32_t(a) << 25; break;
        case 0xE:
            word = (word & ~(0x7Fu << 18)) | uint32_t(b) << 18;
            renotes(slot, channel, 14);
            break;
        default: break;
        }
    } while (wait == 0 && s.state == 3);
    s.wait = wait;
}

// Serials step by 32 and slots stop at 15, so bit 4 is clear in a real handle. Refusing it here
// keeps slotof within the slot table.
bool handleok(int32_t handle) { return handle >= 0 && !(handle & 16); }

}  // namespace

uint16_t AUD_panangle(int32_t value) {
    maketables();
    return panangles[size_t(std::clamp(value, 0, 127))];
}

uint8_t AUD_anglepan(uint16_t angle) {
    maketables();
    return anglepans[angle >> 8];
}

int32_t AUD_songinit() {
    if (!AUD_engine().started) return AUD_ERR_NOTSTARTED;
    maketables();
    AUD_lock();
    notes.fill({-1, 255, 0, 0, 255});
    registrations.fill({nullptr, 0, 0, NOPERCUSSION});
    // The values follow the member order of SongSlot, so a new or moved field must be matched
    // here.
    for (SongSlot& s : songs) s = SongSlot{0, 0, 0, 0, -1, 0, 0, 255, 0, 0, 0, NOPERCUSSION, 64, 100, 0, {}, nullptr, 0};
    lastnote = SONG_NOTES - 1;
    // Removing the hook first keeps a repeated init from stacking a second one, which would run
    // songs at double speed.
    AUD_removetickhook(AUD_songtick);
    AUD_addtickhook(AUD_songtick);
    AUD_engine().stopsongs = AUD_stopallsongs;
    AUD_unlock();
    return 0;
}

void AUD_songquit() {
    AUD_stopallsongs();
    AUD_removetickhook(AUD_songtick);
    if (AUD_engine().stopsongs == AUD_stopallsongs) AUD_engine().stopsongs = nullptr;
}

// The data is not copied. Playing songs read it in place on every tick, so it must stay valid
// while they play.
int32_t AUD_registersong(int32_t bank, int32_t percussion, const uint8_t* data, int32_t length) {
    if (!data || length < 0) return AUD_ERR_BADHANDLE;
    AUD_lock();
    int32_t result = AUD_ERR_FULL;
    for (int32_t i = 0; i < SONG_REGISTRATIONS; ++i)
        if (!registrations[size_t(i)].data) {
            registrations[size_t(i)] = {data, length, uint8_t(bank), uint8_t(percussion < 0 ? NOPERCUSSION : percussion)};
            result = (i + 1) * 256;
            break;
        }
    AUD_unlock();
    return result;
}

int32_t AUD_playsong(int32_t id, int32_t pan, int32_t level, int32_t bend) {
    VoiceParams p;
    AUD_initvoiceparams(&p);
    if (pan >= 0) p.pan = uint8_t(std::min(pan, 127));
    if (level >= 0) p.level = uint8_t(std::min(level, 127));
    if (bend >= 0) p.bend = uint8_t(std::min(bend, 127));
    return AUD_startsong(id, &p);
}

int32_t AUD_startsong(int32_t id, const VoiceParams* params) {
    if (!AUD_engine().started) return AUD_ERR_NOTSTARTED;
    if (!params || id < 256 || id > 8192 || id % 256 != 0 || !registrations[size_t(id / 256 - 1)].data)
        return AUD_ERR_BADHANDLE;
    const Registration& r = registrations[size_t(id / 256 - 1)];
    const VoiceParams& p = *params;
    AUD_lock();
    int32_t slot = -1;
    for (int32_t i = 0; i < SONG_SLOTS && slot < 0; ++i)
        if (songs[size_t(i)].handle < 0) slot = i;
    if (slot < 0) {
        AUD_unlock();
        return AUD_ERR_NOSLOT;
    }
    serial += 32;
    if (serial < 0) serial = 0;
    SongSlot& s = songs[size_t(slot)];
    uint32_t start = 0;
    // Skips the optional prefix. The start is then capped at the length, so data shorter than its
    // prefix begins at its end and the song stops at its first step.
    if (r.length >= 2 && r.data[0] == 'M' && r.data[1] == 'D') start = 8;
    else if (r.length >= 4 && r.data[0] == 'M' && r.data[1] == 'I' && r.data[2] == 'D') start = 4;
    s.data = r.data;
    s.length = uint32_t(r.length);
    s.position = std::min(start, s.length);
    s.ticks = s.eventtime = 0;
    s.loopstart = s.position;
    s.handle = serial | slot;
    // The scale has 12 fraction bits: 4096 gives 100 percent and 6144 gives 150.
    s.tempo = uint16_t(int32_t(p.temposcale) * 100 >> 12);
    s.level = int32_t(p.level) << 16;
    s.bendoffset = p.bend;
    s.loopcounter = 255;
    // The first step counts this down to 0 and runs the first event at once.
    s.wait = 1;
    s.state = 3;
    s.bank = r.bank;
    s.percussion = r.percussion;
    s.positional = p.positional;
    s.angle = p.positional ? p.angle : panangles[p.pan & 0x7F];
    for (uint32_t& word : s.channels) word = SONG_CHANNELSTART;
    const int32_t handle = s.handle;
    AUD_unlock();
    return handle;
}

int32_t AUD_stopsong(int32_t handle) {
    if (!handleok(handle)) return AUD_ERR_BADHANDLE;
    AUD_lock();
    const int32_t slot = slotof(handle);
    int32_t result = AUD_ERR_GENERAL;
    if (songs[size_t(slot)].handle == handle && songs[size_t(slot)].state == 3) {
        stopslot(slot);
        result = 0;
    }
    AUD_unlock();
    return result;
}

void AUD_stopallsongs() {
    AUD_lock();
    for (int32_t i = 0; i < SONG_SLOTS; ++i)
        if (songs[size_t(i)].state == 3) stopslot(i);
    AUD_unlock();
}

void AUD_songtick() {
    AUD_lock();
    eventsthistick = 0;
    for (int32_t i = 0; i < SONG_SLOTS; ++i) {
        SongSlot& s = songs[size_t(i)];
        if (s.state != 3) continue;
        const uint32_t before = s.ticks++;
        // Runs steps until the slot has caught up with its tempo. At 200 percent the second tick
        // (before = 1) runs steps 1 and 2; at 50 percent it runs none and the third runs one. When
        // the shared event budget is used up, the steps still due run on later ticks.
        while (s.state == 3 && uint64_t(before) * s.tempo / 100 >= s.eventtime && eventsthistick < SONG_MAXEVENTS) {
            eventstep(i);
            ++s.eventtime;
        }
    }
    AUD_unlock();
}

// An index out of range gives a zeroed view, whose handle is 0 and not -1.
SongView AUD_songview(int32_t slot) {
    SongView v{};
    if (slot < 0 || slot >= SONG_SLOTS) return v;
    const SongSlot& s = songs[size_t(slot)];
    v.handle = s.handle;
    v.state = s.state;
    v.loopcounter = s.loopcounter;
    v.wait = s.wait;
    v.tempo = s.tempo;
    v.ticks = s.ticks;
    v.eventtime = s.eventtime;
    v.position = s.position;
    std::copy(std::begin(s.channels), std::end(s.channels), v.channels);
    v.sounding = 0;
    for (const NoteSlot& n : notes)
        if (n.song == slot && sounding(n)) ++v.sounding;
    return v;
}
