// The loading screen shown while a match loads: a full-screen picture with a progress bar, kept
// alive by a thread of its own while the game thread loads. The first one of a session is the intro
// picture with its "PRESS ANY BUTTON" strip, which waits for a button once loading is done.
#pragma once
#include <atomic>
#include <cstdint>

struct TexRect;
struct PlatThread;
struct PlatEvent;

constexpr const char* LOADDATA_ARCHIVE = "loaddata.dat";
constexpr uint32_t LOADDATA_TABLESIZE = 1944;  // 162 entries
constexpr uint32_t LOADDATA_SETTILES = 0;      // tiles of picture set s: 8s .. 8s + 7
constexpr uint32_t LOADDATA_BAR = 59;
constexpr uint32_t LOADDATA_INTROTILES = 62;
constexpr uint32_t LOADDATA_INTROFRAMES = 70;
constexpr uint32_t LOADDATA_LOBBYTILES = 142;
constexpr int LOADING_TILES = 8;
constexpr int LOADING_FRAMES = 32;
constexpr int LOADING_TILEWIDTH = 160, LOADING_TILEHEIGHT = 240;
constexpr int LOADING_BARX = 283, LOADING_BARY = 416, LOADING_LOBBYBARY = 433;
constexpr int LOADING_STRIPWIDTH = 232, LOADING_STRIPHEIGHT = 24;
constexpr int32_t LOADING_INTROWAIT = 3600;   // 16-ms ticks the intro waits for a button
constexpr uint32_t LOADING_STOPMESSAGE = 0x414;
constexpr uint32_t LOADING_SKIPBUTTON = 0x80000;
// The online-lobby status lines: lettered in font entry 14 on 315-wide strips, drawn at x 25 from
// y 315 down.
constexpr int LOADING_STATUSLINES = 7;
constexpr uint32_t LOADING_STATUSFONT = 14;
constexpr int LOADING_STATUSX = 25, LOADING_STATUSY = 315, LOADING_STATUSWIDTH = 315;
constexpr uint32_t LOADING_STRIPTEXTURE = 256;

// An image entry of the picture archive: width, height and depth (8 or 16) at bytes 4, 6 and 8,
// pixels from byte 10.
constexpr uint32_t LOADIMAGE_WIDTH = 4, LOADIMAGE_HEIGHT = 6, LOADIMAGE_BITS = 8, LOADIMAGE_PIXELS = 10;

enum : uint8_t {
    LOADSTATE_PICTURE = 0,    // 0 and 1: the normal picture; the state toggles as a redraw timer
    LOADSTATE_PICTURE2 = 1,
    LOADSTATE_INTRO = 2,      // intro animation while loading
    LOADSTATE_INTRODONE = 3,  // running on after loading
    LOADSTATE_INTROLOOP = 4,  // looping between frames 20 and 31
};

struct LoadingScreen {
    PlatThread* thread = nullptr;
    uint64_t threadid = 0;
    PlatEvent* event = nullptr;
    std::atomic<uint16_t> progress{0};   // 0..100, written by the game thread
    uint8_t lastprogress = 0;
    std::atomic<uint8_t> state{0};
    int8_t accumulator = 0;              // 16-ms units; 211 (-45) at start
    std::atomic<int16_t> ticks{0};       // 16-ms units, read by the game thread's button wait
    uint8_t remainder = 0;               // ms
    uint32_t lasttick = 0;
    uint8_t frame = 0;
    int8_t step = 1;
    uint8_t delay = 2;
    TexRect* tiles[LOADING_TILES] = {};
    TexRect* bar = nullptr;
    TexRect* frames[LOADING_FRAMES] = {};
    uint8_t intro = 1;                   // 1 at program start: the next screen is the intro
    TexRect* statuslines[LOADING_STATUSLINES] = {};
    uint16_t lineheight = 0;
    uint8_t shown[8] = {};               // the lines drawn so far, top down (both buffers get them all)
    std::atomic<uint8_t> shownlines{0};  // written by the drawing thread
    int16_t liney = 315;
    int64_t lasttag = -1;                // none drawn yet
    std::atomic<bool> stop{false};       // the stop message
    std::atomic<bool> paused{false};
    std::atomic<bool> drawing{false};    // the thread draws its frames (a display exists)
};
extern LoadingScreen loadingscreen;

void startloadingscreen();
void stoploadingscreen();
// The thread's body.
uint32_t loadingthread(void* argument);
// 0 pauses and 1 resumes the loading thread at the top of its loop; 1 when there is a thread.
int pauseloadingthread(int resume);
// Between loading steps: progress, and in network play the wait for the peer.
void loadingnetsync();
// The status-line images of an online-lobby game.
void initloadingitems();

// One loading step: true when the screen wants a redraw.
bool loadingstep(LoadingScreen& screen);
// Moves the accumulator and tick counter by the 16-ms steps since the last reading.
void loadingclock(LoadingScreen& screen, uint32_t now);
// The network status line of a session state tag.
const char* loadingstatusline(uint32_t tag);
// Tests: whether the thread draws its frames (1), never (0), or when a display shows them (-1).
void LOADING_setthreaddrawing(int mode);
// Tests: an online-lobby game (1) or not (0), or as the launch says (-1); and the session's state tag.
void LOADING_setlobbygame(int mode);
void LOADING_setstatetag(uint32_t (*tag)());
// The status line's index (0..6) for a session state tag; unknown tags take the 'offl' line.
int loadingstatusindex(uint32_t tag);
// A texture of an image entry, or null when the entry's size or depth does not hold.
TexRect* loadingtexture(const uint8_t* entry, uint32_t size);
