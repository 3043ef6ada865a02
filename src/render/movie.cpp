#include "render/movie.h"

#include "audio/audioengine.h"
#include "audio/audiostreams.h"
#include "audio/banks.h"
#include "engine/app.h"
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/debug.h"
#include "engine/files.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/pixwin.h"
#include "engine/streams.h"
#include "engine/timer.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "render/drawcommands.h"
#include "render/ordertable.h"
#include "render/pixformat.h"
#include "render/rendermode.h"
#include "render/videodecode.h"
#include "render/views.h"

#include <cstring>
#include <vector>

namespace {

constexpr int32_t WINDOWWIDTH = 320, WINDOWHEIGHT = 240;
constexpr uint32_t SOUNDTAG = 0x4353;  // "SC", first character in the low byte
constexpr int32_t SOUNDRATE = 22050;
constexpr int32_t SOUNDHEAP = 204800;
constexpr uint32_t DRAINSLACK = 5000;  // ms the drain waits for the audio past the last frame

enum : int { KIND_KEY = 0, KIND_PREDICTED = 1, KIND_DISPOSABLE = 2, KIND_OTHER = -1 };

struct QueuedFrame {
    uint32_t time;
    int32_t buffer;
};

// The frame ring and its display queue.
uint32_t* buffers[MOVIE_MAXBUFFERS];
int32_t buffernumber[MOVIE_MAXBUFFERS];  // frame number decoded into each buffer
bool bufferqueued[MOVIE_MAXBUFFERS];
int32_t buffercount;
int32_t referencebuffer = -1;  // the buffer predicted frames read
int32_t framewidth, frameheight;
QueuedFrame displayqueue[MOVIE_MAXBUFFERS];
int32_t queuelength;

// The frame window and its two textures.
WindowHeader* framewindow;
TexRect* textures[2];

// The movie clock.
uint32_t clockbase;
bool audiosync;
int32_t audiorequest = -1;
int32_t lastplayed;
int32_t drift;

bool breakable;
bool breakflag;
const int32_t* dropsetting;
int32_t dropalways;  // playmovie's choice from the processor level

bool moviesound;      // the audio engine runs for the movie
bool startedengine;   // and beginmovie started it
std::vector<uint64_t> soundheap;

MovieView stats;

int kindof(uint32_t tag) {
    if (tag == CHUNK_TAG("VKDk")) return KIND_KEY;
    if (tag == CHUNK_TAG("VKDm")) return KIND_PREDICTED;
    if (tag == CHUNK_TAG("VKDe")) return KIND_DISPOSABLE;
    return KIND_OTHER;
}

uint32_t readword(const ChunkHeader* chunk, uint32_t offset, int bytes) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(chunk) + offset;
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; i--) value = value << 8 | p[i];
    return value;
}

// Waiting on the file layer must not move a virtual clock: the movie's timing would then follow the
// speed of the disc.
void waitforio() { PLAT_realsleep(1); }

}  // namespace

// ---- the frame ring and the display ----

int initrender(int32_t, int32_t, int32_t width, int32_t height, int32_t count, int32_t, int32_t) {
    closerender();
    if (count > MOVIE_MAXBUFFERS) {
        format_message("initrender - too many frame buffers specified\n");
        count = MOVIE_MAXBUFFERS;
    }
    if (count < 1 || width <= 0 || height <= 0) return 0;
    framewidth = width, frameheight = height;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 2;
    for (int32_t i = 0; i < count; i++) {
        buffers[i] = static_cast<uint32_t*>(PIX_tryalloc(bytes));
        if (!buffers[i]) {
            closerender();
            return 0;
        }
        // Mid grey until decoded: what a predicted frame without a reference starts from.
        std::fill_n(buffers[i], bytes / 4, 0x40404040u);
        buffernumber[i] = -1;
        bufferqueued[i] = false;
        buffercount = i + 1;
    }
    queuelength = 0;
    referencebuffer = -1;
    framewindow = createwindow(WINDOWWIDTH, WINDOWHEIGHT, 16, 0, true);
    if (!framewindow) {
        closerender();
        return 0;
    }
    std::memset(reinterpret_cast<uint8_t*>(&framewindow->record) + sizeof(WindowFormat), 0,
                static_cast<size_t>(framewindow->rowlength) * WINDOWHEIGHT);
    // Without a display the textures cannot be had; frames are then converted but not drawn.
    textures[0] = createtexture(256, WINDOWHEIGHT, 0, &pixformat565);
    textures[1] = createtexture(68, WINDOWHEIGHT, 0, &pixformat565);
    stats.buffers = buffercount;
    stats.window = framewindow;
    return 1;
}

void closerender() {
    for (int32_t i = 0; i < MOVIE_MAXBUFFERS; i++) {
        if (buffers[i]) MEM_free(0, buffers[i]);
        buffers[i] = nullptr;
    }
    buffercount = 0;
    queuelength = 0;
    if (framewindow) {
        removewindow(framewindow->rows);
        removewindow(framewindow->columns);
        MEM_free(0, framewindow);
        framewindow = nullptr;
    }
    for (TexRect*& texture : textures) {
        if (texture) freetexture(texture);
        texture = nullptr;
    }
    stats.window = nullptr;
    stats.buffers = 0;
}

int32_t freemoviebuffer() {
    // The reference stays untouched until the next one replaces it, shown or not: a predicted frame
    // decoded over its own reference would read samples it had just written.
    for (int32_t i = 0; i < buffercount; i++)
        if (!bufferqueued[i] && (i != referencebuffer || buffercount == 1)) return i;
    return -1;
}

uint32_t* moviebuffer(int32_t buffer) { return buffer >= 0 && buffer < buffercount ? buffers[buffer] : nullptr; }

void queuemovieframe(uint32_t time, int32_t buffer) {
    if (buffer < 0 || buffer >= buffercount || bufferqueued[buffer] || queuelength >= MOVIE_MAXBUFFERS) return;
    int32_t at = queuelength;
    while (at > 0 && static_cast<int32_t>(displayqueue[at - 1].time - time) > 0) {
        displayqueue[at] = displayqueue[at - 1];
        at--;
    }
    displayqueue[at] = QueuedFrame{time, buffer};
    queuelength++;
    bufferqueued[buffer] = true;
    stats.queued = queuelength;
}

// One textured quad (draw command 17) straight to the render queue.
static void drawmoviequad(TexRect* texture, int x0, int x1, int u0, int u1) {
    alignas(8) uint8_t storage[sizeof(DrawCmd) + 68] = {};
    auto* command = reinterpret_cast<DrawCmd*>(storage);
    filltexturedquad(command, texture, x0, 0, x1, 480, u0, 0, u1, WINDOWHEIGHT - 1, 600.0f);
    dispatchcommand(command);
}

bool showmovieframe(uint32_t clock) {
    if (queuelength == 0 || static_cast<int32_t>(displayqueue[0].time - clock) > 0) return false;
    int32_t due = 0;
    while (due < queuelength && static_cast<int32_t>(displayqueue[due].time - clock) <= 0) due++;
    const int32_t shown = displayqueue[due - 1].buffer;
    stats.skipped += due - 1;
    frameparity ^= 1;
    if (framewindow) {
        blitvideoframe(framewindow, buffers[shown], framewidth, frameheight, 0);
        const uint8_t* pixels = reinterpret_cast<const uint8_t*>(&framewindow->record);
        if (textures[0]) uploadtexture(textures[0], pixels + 16, 640, &pixformat565);
        if (textures[1]) uploadtexture(textures[1], pixels + 520, 640, &pixformat565);
        if (textures[0] && textures[1] && renderdevicestate() == RDS_RUNNING) {
            drawmoviequad(textures[0], 0, 508, 0, 254);
            drawmoviequad(textures[1], 508, 640, 2, 67);
        }
    }
    waitframe();
    countframe();
    stats.shown++;
    stats.lastshown = buffernumber[shown];
    for (int32_t i = 0; i < due; i++) bufferqueued[displayqueue[i].buffer] = false;
    std::memmove(displayqueue, displayqueue + due, sizeof(QueuedFrame) * static_cast<size_t>(queuelength - due));
    queuelength -= due;
    stats.queued = queuelength;
    return true;
}

// ---- the clock and the break ----

void startmovieclock() {
    clockbase = PLAT_millis();
    lastplayed = 0;
    drift = 0;
    stats.clockbase = clockbase;
    stats.drift = 0;
}

uint32_t movieclockat(uint32_t now, int32_t played) {
    int32_t elapsed = static_cast<int32_t>(now - clockbase);
    if (played > lastplayed) {
        lastplayed = played;
        drift = drift - drift / 8 + (played - elapsed);
        if (drift > MOVIE_DRIFTLIMIT || drift < -MOVIE_DRIFTLIMIT) {
            clockbase -= static_cast<uint32_t>(drift / 8);
            drift = 0;
            elapsed = static_cast<int32_t>(now - clockbase);
        }
    }
    stats.clockbase = clockbase;
    stats.drift = drift;
    return static_cast<uint32_t>(elapsed);
}

uint32_t movieclock() {
    int32_t played = -1;
    if (audiosync) {
        int32_t words[4];
        if (AUD_streamstatus(audiorequest, words) == 0 && words[0] != 3) played = words[1];
    }
    return movieclockat(PLAT_millis(), played);
}

void setmoviebreakable(bool on) { breakable = on; }

bool checkmoviebreak() {
    if (!breakable) return false;
    latchcontrollers();
    uint32_t pad = pointerservices.buttons ? pointerservices.buttons() : 0;
    if ((pad & 0x50000) == 0x50000 || (pad & 0xA0000) == 0xA0000) breakflag = true;
    if (getcontrollerbuttons(-1) & 0xDD090000u) breakflag = true;
    if (AppState.load() != APPSTATE_ACTIVE) breakflag = true;
    stats.broken = breakflag;
    return breakflag;
}

// ---- play ----

void beginmovie() {
    if (renderdevicestate() == RDS_RUNNING) clearrender();
    moviesound = startedengine = false;
    if (AUD_engine().started) {
        moviesound = true;  // the game's sound is running: the movie plays through it
    } else {
        AudConfig config{};
        if (AUD_getconfig(&config) >= 0) {
            config.outputrate = SOUNDRATE;
            config.outputchannels = 2;
            if (AUD_setconfig(&config) >= 0) {
                AUD_enablestreams();
                soundheap.assign(SOUNDHEAP / 8, 0);
                if (AUD_start(soundheap.data(), SOUNDHEAP) >= 0) moviesound = startedengine = true;
                else soundheap.clear();
            }
        }
    }
    ARC_waitidle(0);
    initrow();
}

void endmovie() {
    freerowtable();
    if (startedengine) {
        AUD_stop();
        soundheap.clear();
    }
    moviesound = startedengine = false;
}

int playmovie(const char* name, bool breakablemovie) {
    if (!name || !FILE_exists(name, 0)) return 0;
    breakable = breakablemovie;
    // Slow processors drop the disposable frames always; level 1 keeps them only with MMX.
    const int32_t level = CPU_detect();
    dropalways = level == 4 ? 0 : level == 1 ? !CPU_info().mmx : 1;
    showvkd(name, &dropalways, 3, 0);
    return 1;
}

namespace {

struct Play {
    StreamTap* video;
    StreamTap* sound;
    uint32_t request;
    int32_t frames;  // video chunks fetched so far, the number of the current one
};

// The next video chunk, releasing every other chunk on the way; null at the end of the stream.
ChunkHeader* getvideochunk(Play& play) {
    for (;;) {
        if (ChunkHeader* chunk = STREAM_get(play.video)) {
            if (kindof(chunk->tag) != KIND_OTHER) {
                play.frames++;
                return chunk;
            }
            STREAM_release(play.video, chunk);
            continue;
        }
        if (STREAM_isendofstream(play.video)) return nullptr;
        if (STREAM_state(play.video) == STREAM_FULL) {
            if (audiosync) {
                // The ring holds sound the audio has not played yet: let time run so it plays, and
                // keep showing the frames that fall due meanwhile.
                runsystemtasks(nullptr);
                if (!showmovieframe(movieclock())) PLAT_sleep(1);
                continue;
            }
            // Nothing plays the sound tap: keep the ring from filling.
            while (ChunkHeader* sound = STREAM_get(play.sound)) {
                STREAM_release(play.sound, sound);
                stats.soundreleased++;
            }
        }
        waitforio();
    }
}

struct DecodeProgress {
    bool shown;
};

void rowdone(void* user) {
    auto* progress = static_cast<DecodeProgress*>(user);
    if (!progress->shown) progress->shown = showmovieframe(movieclock());
}

// Decodes a video chunk into buffer against the reference buffer (-1: none).
void decodechunk(const ChunkHeader* chunk, int32_t buffer, int32_t reference, int number, bool live) {
    const int kind = kindof(chunk->tag);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(chunk);
    const uint32_t size = chunk->size & CHUNK_MAXSIZE;
    const uint32_t length = size > VIDEO_HEADERBYTES ? size - VIDEO_HEADERBYTES : 0;
    setquantiser(bytes + VIDEO_HEADERBYTES, length, kind != KIND_KEY, bytes[21]);
    // A predicted frame without a reference predicts from the buffer's own samples.
    const uint32_t* ref = reference >= 0 ? buffers[reference] : buffers[buffer];
    DecodeProgress progress{false};
    decodevideoframe(ref, buffers[buffer], framewidth, frameheight, live ? rowdone : nullptr, &progress);
    buffernumber[buffer] = number;
    stats.decoded[kind]++;
}

void releasesound(Play& play) {
    while (ChunkHeader* chunk = STREAM_get(play.sound)) {
        STREAM_release(play.sound, chunk);
        stats.soundreleased++;
    }
}

}  // namespace

void showvkd(const char* name, const int32_t* dropflag, int32_t, int32_t) {
    stats = MovieView{};
    stats.lastshown = -1;
    if (AppState.load() != APPSTATE_ACTIVE) return;
    dropsetting = dropflag;
    audiosync = false;
    audiorequest = -1;
    breakflag = false;

    void* block = PIX_tryalloc(MOVIE_STREAMBYTES);
    if (!block) return;
    Play play{};
    play.video = STREAM_create(block, MOVIE_STREAMBYTES, 2, 2, 2);
    if (!play.video) {
        MEM_free(0, block);
        return;
    }
    STREAM_setfilter(play.video, 1, 0xFFFF, SOUNDTAG, 2);  // the last filter (null) takes the rest to tap 1
    play.sound = STREAM_taphandle(play.video, 2);
    play.request = STREAM_queuefile(play.video, name, 0, 0);

    void* soundblock = nullptr;
    int32_t soundslot = -1;
    ChunkHeader* chunk = play.request ? getvideochunk(play) : nullptr;
    int32_t width = 0, height = 0;
    uint32_t duration = 0;
    if (!chunk) {
        format_message("showvkd - no VKD chunks found\n");
    } else {
        duration = readword(chunk, 12, 4);
        width = static_cast<int32_t>(readword(chunk, 16, 2));
        height = static_cast<int32_t>(readword(chunk, 18, 2));
        // A duration under 1 ms would never let the drain finish.
        if (duration < 0x10000) duration = 0x10000;
        if (width <= 0 || height <= 0 || width % 16 || height % 16 || width > MOVIE_MAXWIDTH ||
            height > MOVIE_MAXHEIGHT) {
            format_message("showvkd - frame size %dx%d refused\n", width, height);
            chunk = nullptr;
        } else if (!initrender(0, 0, width, height, MOVIE_PREROLL, 0, 0)) {
            chunk = nullptr;
        }
    }
    stats.width = width, stats.height = height;

    if (chunk) {
        uint64_t time = 0;  // 16.16 ms, summed exactly
        // Pre-roll: decode ahead while there are buffers.
        int32_t buffer;
        while (chunk && (buffer = freemoviebuffer()) >= 0) {
            const int kind = kindof(chunk->tag);
            if (kind == KIND_DISPOSABLE && dropsetting && *dropsetting) {
                STREAM_release(play.video, chunk);
                stats.dropped++;
                time += duration;
                chunk = getvideochunk(play);
                continue;
            }
            decodechunk(chunk, buffer, referencebuffer, play.frames - 1, false);
            STREAM_release(play.video, chunk);
            queuemovieframe(static_cast<uint32_t>(time >> 16), buffer);
            if (kind != KIND_DISPOSABLE) referencebuffer = buffer;
            time += duration;
            chunk = getvideochunk(play);
        }

        // Sound: the audio stream plays the second tap when it holds anything.
        if (moviesound) {
            // The stream aligns its control block inside the buffer: room for that too.
            const int32_t size = AUD_streamctlsize(1, 30) + 16;
            soundblock = size > 16 ? PIX_tryalloc(static_cast<uint64_t>(size)) : nullptr;
            VoiceParams params;
            AUD_initvoiceparams(&params);
            if (soundblock) soundslot = AUD_streamopenon(play.sound, &params, 1, 30, soundblock, size);
            if (soundslot >= 0 && STREAM_gettable(play.sound) > 0) {
                audiorequest = AUD_streamqueuedata(soundslot, 0, play.request);
                // A refused queue leaves nothing to follow: the tick clock paces the movie.
                audiosync = audiorequest >= 0;
            }
        }
        stats.audiosync = audiosync;
        startmovieclock();
        breakflag = false;

        while (chunk && !breakflag) {
            runsystemtasks(nullptr);
            uint32_t clock = movieclock();
            uint32_t chunktime = static_cast<uint32_t>(time >> 16);
            if (kindof(chunk->tag) == KIND_DISPOSABLE &&
                ((dropsetting && *dropsetting) || static_cast<int32_t>(chunktime - clock) < MOVIE_DISPOSABLELEAD)) {
                STREAM_release(play.video, chunk);
                stats.dropped++;
                time += duration;
                chunk = getvideochunk(play);
                if (!chunk) break;
                chunktime = static_cast<uint32_t>(time >> 16);
            }
            if (static_cast<int32_t>(chunktime - clock) < MOVIE_LATELEAD) {
                // Too late: everything up to the next key frame goes.
                do {
                    STREAM_release(play.video, chunk);
                    stats.dropped++;
                    time += duration;
                    chunk = getvideochunk(play);
                } while (chunk && kindof(chunk->tag) != KIND_KEY);
                continue;
            }
            while ((buffer = freemoviebuffer()) < 0) {
                if (!showmovieframe(movieclock())) PLAT_sleep(1);
                runsystemtasks(nullptr);
            }
            const int kind = kindof(chunk->tag);
            decodechunk(chunk, buffer, referencebuffer, play.frames - 1, true);
            STREAM_release(play.video, chunk);
            queuemovieframe(chunktime, buffer);
            if (!audiosync) releasesound(play);
            chunk = getvideochunk(play);
            checkmoviebreak();
            time += duration;
            if (kind != KIND_DISPOSABLE) referencebuffer = buffer;
        }
        if (chunk) STREAM_release(play.video, chunk);

        // Drain: the queued frames, then the end of the audio.
        const uint32_t end = static_cast<uint32_t>(time >> 16);
        stats.endtime = end;
        while (!breakflag && static_cast<int32_t>(movieclock() - end) < 0) {
            if (!showmovieframe(movieclock())) PLAT_sleep(1);
            runsystemtasks(nullptr);
            if (!audiosync) releasesound(play);
            checkmoviebreak();
        }
        if (audiosync) {
            const uint32_t limit = PLAT_millis() + DRAINSLACK;
            int32_t words[4];
            while (!breakflag && AUD_streamstatus(audiorequest, words) == 0 && words[0] != 3 &&
                   !PLAT_timereached(PLAT_millis(), limit)) {
                runsystemtasks(nullptr);
                checkmoviebreak();
                PLAT_sleep(1);
            }
        }
    }

    if (soundslot >= 0) AUD_streamclose(soundslot);
    STREAM_destroy(play.video);
    MEM_free(0, block);
    if (soundblock) MEM_free(0, soundblock);
    audiosync = false;
    closerender();
}

MovieView movieview() {
    MovieView view = stats;
    view.queued = queuelength;
    return view;
}
