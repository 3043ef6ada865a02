// The clip sequencer: speech commentary and music on two audio streams. Commentary clips are entries
// of the commentary archive, composed into lists (at most 9 entries and the end marker -1) that play
// at once or wait, up to three at a time, with a delay in ticks; music cues are entries of
// "music.dat": a streamed cue that may loop, a short cue played as a sample voice, or a streamed
// sequence of entries. streamframe services both once per frame. Every operation does nothing (and
// queries answer idle) unless sound is running with an output mode other than 0.
#pragma once
#include <cstdint>

inline constexpr int32_t CLIP_LISTSIZE = 10;
inline constexpr int32_t CLIP_PENDING = 3;
inline constexpr uint32_t MUSIC_TABLESIZE = 6036;  // "music.dat": 503 entries of 12 bytes

// One waiting commentary sequence: its entries ended by -1, then the delay in ticks.
struct PendingClips {
    int32_t words[CLIP_LISTSIZE + 1];
};
static_assert(sizeof(PendingClips) == 44);

struct ClipQueue {
    uint16_t commentarchive;
    const char* commentname;
    uint32_t commenttablesize;
    char* commentpath;          // the archive file as found, which the stream reads
    uint16_t musicarchive;
    char* musicpath;
    int32_t commentstream, musicstream;
    void* commentbuffer;
    void* musicbuffer;
    int32_t commentstate;       // 0 idle, 2 playing
    int32_t sequence[CLIP_LISTSIZE];
    uint8_t sequenceindex;
    int32_t commentrequest;
    int32_t sequencebytes;      // the entries' sizes, each rounded up to 4
    int32_t followup;           // 0 none
    int32_t list[CLIP_LISTSIZE];
    int32_t listcount;
    PendingClips* pending;      // CLIP_PENDING records, 132 bytes from the arena
    int32_t pendingcount;
    int32_t musicstate;         // 0 idle, 1 streamed cue, 2 sample cue, 3 streamed sequence
    int32_t musicrequest;
    uint8_t loop;
    uint32_t musicoffset;
    uint32_t sequenceoffsets[CLIP_LISTSIZE];
    int32_t sequencecount, sequencenext;
    int32_t samplevoice, samplebank, sampleentry;
    void* sampledata;
    int8_t musiclevel;
    int32_t fade;               // -1 none, > 0 ticks to the fade, -2 fading
};
// The commentary's calls the sequencer makes, filled by the layer above (null entries are skipped):
// the match-start reset, freeing its used-variant flags, arming the opening-commentary delay whenever
// music ends or stops, and the delay's per-frame step.
struct MusicServices {
    void (*initcommentary)();
    void (*freecommentary)();
    void (*startcommentdelay)();
    void (*commentdelaystep)();
};
extern MusicServices musicservices;

// The sequencer's state (tests).
const ClipQueue& clipqueueview();

// The settings the match copies in: the commentary switch (off in practice), the speech volume and
// the effects volume (0..127).
void setclipsettings(int32_t commentary, int32_t speechvolume, int32_t effectsvolume);
// The commentary switch: off, lists of play-by-play clips are not played and nothing is queued.
bool commentaryswitch();

// Volume scaling of the sound cues and the sequencer: a × b / 128 on signed 8-bit operands, 128
// becoming 127 and a negative result 0.
int32_t MSND_scale(int32_t a, int32_t b);
// The stream volume of a commentary entry and of a music entry.
int32_t getcommentvolume(int32_t entry);
int32_t getclipvolume(int32_t entry);
// 1 for play-by-play commentary entries (429-6234 and above 7016), else 0.
int32_t clipbankclass(int32_t entry);

void initmusic(const char* archive, uint32_t directorysize, int32_t value);
void killmusic();

// Composing the clip list.
void clearmusicqueue();
int32_t pushmusictrack(int32_t entry);
void musicqueuestop();
void musicqueueplay();
void endmusicqueue(int32_t delay);
void musicplayqueued();
void musiccue(int32_t delay);
void flushmusiccues();
// True when no commentary sequence is pending or sound is off.
bool musiccuesidle();

// Commentary.
void playcliplist(const int32_t* list);
void playcommentclip(int32_t entry);
void setmusicrequest(int32_t entry);
// True while a commentary sequence plays.
bool SND_speechplaying();

// Music.
void playmusiccue(int32_t entry, int32_t loop);
void musicnext();
void playmusicsample(int32_t entry, int32_t loop);
void stopmusic();
void setmusicparam(int32_t ticks);
void stopallmusic();

// Per frame: services the music and commentary streams.
void streamframe();
