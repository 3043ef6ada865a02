// Instant replay: the recorder that keeps every play in one fixed-size buffer, the decoder that turns a
// replay clock into the figures' poses, and the three ways the match shows a recording again.
#pragma once
#include <cstdint>

struct ObjRecord;
struct CameraRec;

// ---- the buffer's layout ----

constexpr uint32_t REPLAY_BUFSIZE = 155810;
constexpr uint32_t REPLAY_FRAMES = 592;
constexpr uint32_t REPLAY_KEYBLOCKS = 74;
constexpr uint32_t REPLAY_DELTABLOCKS = 518;
constexpr int REPLAY_BODIES = 26;             // 0..10 side 0, 11..21 side 1, 22..25 side 2 slots 0..3
constexpr int REPLAY_PLAYERS = 22;
constexpr uint32_t REPLAYOFF_FRAMES = 64;
constexpr uint32_t REPLAYOFF_KEYS = 16640;
constexpr uint32_t REPLAYOFF_DELTAS = 32032;
constexpr uint32_t REPLAYOFF_KEYFACINGS = 139776;
constexpr uint32_t REPLAYOFF_DELTAFACINGS = 141700;
constexpr uint32_t REPLAYOFF_CARRIERS = 155168;
constexpr uint32_t REPLAYOFF_ANIMSLOTS = 155760;
constexpr uint32_t REPLAYOFF_KIND = 155806;
constexpr uint32_t REPLAY_FRAMESIZE = 28;
constexpr uint32_t REPLAY_BLOCKSIZE = 208;
constexpr uint32_t REPLAY_ANIMSLOTS = 8;
constexpr uint8_t REPLAY_NOMARK = 31;          // a mark or look-at target of none
constexpr uint8_t REPLAY_LOOKBALL = 22;        // looks at something that is not a player
constexpr uint8_t REPLAY_NOSIDE = 3;           // side bits of "nobody"
constexpr int32_t REPLAY_MAXSTEP = 15;         // the tick step's 4-bit field

// Pictures of "pix01.dat": the replay logo for screens 640 and 800 wide and for 1024 and 1600 wide,
// and the interactive screen's help overlay in four frames (REPLAY_HELPPICTURE + 2 x keyboard +
// cursor mode).
constexpr uint32_t REPLAY_LOGOPICTURE = 51, REPLAY_LOGOWIDEPICTURE = 52, REPLAY_HELPPICTURE = 53;

// Header fields (offsets within the buffer).
constexpr uint32_t REPLAYHDR_BASETICK = 0, REPLAYHDR_OFFENCE = 4, REPLAYHDR_MIRROR = 6, REPLAYHDR_START = 8,
                   REPLAYHDR_WRITE = 10, REPLAYHDR_LOS = 12, REPLAYHDR_FIRSTDOWN = 16, REPLAYHDR_SLOTMAP = 20;

// Little-endian reads and writes at an offset of the buffer.
uint32_t replay_get32(const uint8_t* buf, uint32_t offset);
uint16_t replay_get16(const uint8_t* buf, uint32_t offset);
void replay_put32(uint8_t* buf, uint32_t offset, uint32_t value);
void replay_put16(uint8_t* buf, uint32_t offset, uint16_t value);
// The body block of frame d: a key block index when d is a key frame (d mod 8 = 0), else a delta block.
bool replay_iskey(uint32_t d);
uint32_t replay_blockof(uint32_t d);

// What one recorded frame sees of the field (positions in field units, angles 12-bit), unmirrored
// by the recorder itself when `mirrored` is set.
struct ReplayBody {
    int32_t pos[3];
    uint16_t facing;
    uint32_t frame;            // animation frame value: slot << 16 | frame
    bool idle;
    uint8_t lookat;            // player index, REPLAY_LOOKBALL or REPLAY_NOMARK
};
struct ReplaySample {
    ReplayBody bodies[REPLAY_BODIES];
    int32_t ballpos[3];
    int16_t ballangles[3];
    bool ballactive;
    uint8_t marks[9];          // player indices, 255 = none
    uint8_t ringcolour;
    uint8_t carrierside;       // REPLAY_NOSIDE when nobody carries the ball
    uint8_t carrierslot;
    uint32_t helmetwords[3];   // frame words 4..6 as the flying helmet packs them
    bool mirrored;
};
struct ReplayStartInfo {
    int16_t offence;
    bool mirrored;
    int32_t los, firstdown;    // field units
    int16_t slotmap[REPLAY_PLAYERS];
    bool fieldgoal;            // the offence has the field-goal/try kick assignment
};

// ---- recording ----

void REPLAY_init();
void REPLAY_free();
void REPLAY_startrecord();
void REPLAY_recordtick();
void REPLAY_stopafter(int32_t ticks);
void REPLAY_stoprecord();
bool REPLAY_isavailable();
// The match tick count (framecounter) at the snap of the recording: replay time 0.
uint32_t REPLAY_snapframe();
// The header's mirror word.
int32_t REPLAY_getflags();
// The buffer (null before REPLAY_init), for saving and loading it whole.
uint8_t* REPLAY_buffer();
// The recorder's core, which the live calls feed: a recording started from the given facts, and one
// call's worth of elapsed ticks with what the field shows.
void REPLAY_startwith(const ReplayStartInfo& info);
void REPLAY_recordsample(const ReplaySample& sample, int32_t elapsed);
// The recorder's accumulator and carried tick count (for tests).
uint32_t REPLAY_accumulator();
uint16_t REPLAY_carried();
// Marks a loaded buffer as a recording ready to play (false when its indices are unusable).
bool REPLAY_setavailable();
// The buffer holds no recording to show (a loaded one was taken away again).
void replay_clearavailable();

// ---- decoding ----

// One frame rebuilt: its frame record, carrier byte, facing bytes and the bodies' key values.
struct ReplayKeyBody {
    int16_t x, y;              // sixteenths of a yard, 12-bit signed
    uint8_t height;
    uint32_t frame;            // slot << 16 | frame (bits 0-9 and 16-20)
    bool idle;
    uint8_t lookat;
};
struct ReplayDecoded {
    uint32_t index;
    uint32_t words[7];
    uint8_t carrier;
    uint8_t facings[REPLAY_BODIES];
    ReplayKeyBody bodies[REPLAY_BODIES];
};
struct ReplayPair {
    uint32_t earlier, later;
    int32_t fraction;          // 0..256
    bool clockmoved;           // the walk set the clock back to the newest frame
};
struct ReplayPhases {
    uint16_t phase[REPLAY_BODIES][2];
};

// Whether the buffer's start and write indices make a playable recording.
bool replay_valid(const uint8_t* buf);
// The tick step of frame d and the time of the newest frame (base tick plus every kept step).
int32_t replay_step(const uint8_t* buf, uint32_t d);
int32_t replay_endtick(const uint8_t* buf);
// The clock (256ths of a tick) into a pair of frames; the clock is raised to the base tick and set
// back to the newest frame's start when it reaches past it.
ReplayPair replay_findpair(const uint8_t* buf, uint32_t* clock);
// Frame d rebuilt from its key frame and the deltas after it.
void replay_rebuild(const uint8_t* buf, uint32_t d, ReplayDecoded* out);
// The blend phases of each body over the pair (the earlier record may take the later frame value).
void replay_phases(const uint8_t* buf, const ReplayPair& pair, ReplayDecoded* earlier, ReplayDecoded* later,
                   ReplayPhases* phases);
// Facings (12-bit) interpolated the short way round.
int32_t replay_lerpfacing(int32_t a, int32_t b, int32_t fraction);
// Everything a frame of playback shows, decoded from the clock (the clock may move, as above).
struct ReplayView {
    ReplayPair pair;
    ReplayDecoded a, b;
    ReplayPhases phases;
    struct Body {
        int32_t pos[3];        // field units
        int32_t facing;        // 12-bit
        uint32_t earlierframe, laterframe;
        uint16_t weight;       // share of the later frame, 0..4096
        uint8_t lookat;
    } bodies[REPLAY_BODIES];
    int32_t ballpos[3];
    int16_t ballangles[3];
    bool ballactive;
    int8_t carrierside, carrierslot;   // -1 when nobody carries the ball
    int8_t earliercarrierside;
    uint8_t marks[9];          // player indices, 255 = none
    uint8_t ringcolour;
};
bool replay_decode(const uint8_t* buf, uint32_t* clock, ReplayView* out);

// ---- playback ----

// The automatic replay (kind 19) following (side, slot) from the start tick, shown `passes` times.
void REPLAY_play(int32_t side, int32_t slot, int32_t passes, int32_t starttick);
// The highlight replay of a kind following (side, slot).
void REPLAY_playhighlight(int32_t side, int32_t kind, int32_t slot);
// The interactive replay screen.
void REPLAY_begin();
// The highlight replay's logo picture and its scale (16.16) for a screen width.
uint32_t replay_logopicture(int32_t width, uint32_t* scale);
// The logo object while a highlight replay shows it, and the help overlay frame on show; else null.
ObjRecord* REPLAY_logo();
ObjRecord* REPLAY_helpobject();
// The interactive screen's controller for the given first player's controller: a mouse gives way
// to the first keyboard.
int32_t replay_choosecontroller(int32_t first);
// The help overlay's frame (0..3) for a keyboard or another device and the held buttons.
int32_t replay_helpframe(bool keyboard, uint32_t held);
// The interactive screen's cursor: the direction of the four direction buttons (an angle on the
// screen, 0 up and 1024 right; -1 for none), and the distance it picks by (field units).
int32_t replay_cursorbuttons(uint32_t buttons);
int32_t replay_cursordistance(const int32_t a[2], const int32_t b[2]);
void REPLAY_queueshow();
// Queues the highlight replay of the play's best moment as the statistics choose it: the roster row
// (side x 256 + row) of the player, the moment's kind (a statistics category) and its value. Nothing
// when no recording is available or the row is not on the field.
void REPLAY_queuehighlight(int32_t sideandrow, int32_t kind, int32_t value);
void REPLAY_follow(ObjRecord* object);
bool REPLAY_isplaying();
int32_t REPLAY_getpending();
int32_t REPLAY_pendingtime();
ObjRecord* REPLAY_getstate();
// The replayed flag: set when the interactive screen closes, cleared at the next snap.
bool REPLAY_replayed();
void replay_setreplayed(bool on);
// The playback's work areas and camera, made and freed with the buffer.
void replay_initplayback();
void replay_freeplayback();
void REPLAY_savelive();
void REPLAY_restorelive();
// Whether the interactive screen keeps and puts back the live game itself (on unless a saved
// replay's loader does it).
void replay_setlivesave(bool on);
// Dresses every figure on the field again as the player the team's slot map names (after the teams
// themselves were put back): a draw of stream 0 each, which REPLAY_restorelive undoes.
void replay_redressall();
// The replay camera and its per-frame update (the playback's own view callback work).
CameraRec* REPLAY_camera();
// The camera set-up by kind; returns the side the highlight's button rule uses.
int32_t REPLAY_setupcamera(int32_t kind, int32_t side, int32_t slot);
// The interactive screen's mode word from this frame's presses and releases, and its clock step.
int32_t replay_controlmode(int32_t mode, uint32_t pressed, uint32_t released);
void replay_stepclock(int32_t mode, int32_t elapsed);
// The playback clock (256ths of a tick), for tests that drive the decoder through playback state.
uint32_t* replay_clock();
// The controller that opened the interactive replay.
extern int32_t replaycontroller;
// The replay state word of the match snapshot.
int16_t REPLAY_state();
int16_t* REPLAY_statepointer();
// The load screen's caller routine for replay files.
int32_t REPLAY_describe(int32_t event, int32_t kind, void* data, uint32_t context);
