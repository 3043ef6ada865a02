// The movie player: a chunk file of video chunks ("VKDk" key, "VKDm" predicted, "VKDe" predicted and
// never a reference) interleaved with sound chunks ("SC..."), read through a chunk stream with two
// taps. Video frames are decoded ahead into a ring of frame buffers and shown full screen when the
// movie clock reaches them; the clock follows the movie's audio stream when there is one. Late frames
// are dropped, and a breakable movie stops on a button or a mouse click.
#pragma once
#include <cstdint>

struct WindowHeader;

constexpr int MOVIE_MAXBUFFERS = 16;
constexpr int MOVIE_PREROLL = 6;
constexpr uint32_t MOVIE_STREAMBYTES = 1u << 20;
constexpr int32_t MOVIE_MAXWIDTH = 1024, MOVIE_MAXHEIGHT = 768;
// Drop thresholds: a disposable frame less than this far ahead of the clock, and any frame.
constexpr int32_t MOVIE_DISPOSABLELEAD = 133, MOVIE_LATELEAD = 67;
constexpr int32_t MOVIE_DRIFTLIMIT = 264;

void beginmovie();
void endmovie();
// Plays a movie file: 0 when it does not exist, else 1. A breakable movie stops on a button.
int playmovie(const char* name, bool breakable);
// Plays the file unless the application is inactive; disposable frames are always dropped while
// *dropflag is set.
void showvkd(const char* name, const int32_t* dropflag, int32_t a, int32_t b);

// The frame ring (count buffers of width x height, at most 16) and the 320x240 frame window with its
// two textures; 0 when they cannot be had. The position arguments are not kept.
int initrender(int32_t x, int32_t y, int32_t width, int32_t height, int32_t count, int32_t a, int32_t b);
void closerender();
// The next buffer to decode into, or -1 when every buffer is queued.
int32_t freemoviebuffer();
uint32_t* moviebuffer(int32_t buffer);
// Queues a decoded buffer for display at time ms, in time order.
void queuemovieframe(uint32_t time, int32_t buffer);
// Shows the latest queued frame due at clock (earlier due ones are skipped); true when one was shown.
bool showmovieframe(uint32_t clock);

// The movie clock: ms since startmovieclock, pulled towards the audio's played position.
void startmovieclock();
uint32_t movieclock();
// One clock reading at tick count now with the audio's played ms (negative when none is known).
uint32_t movieclockat(uint32_t now, int32_t played);
// Latches the controllers; true (and the break flag set) on a break of a breakable movie.
bool checkmoviebreak();
void setmoviebreakable(bool breakable);

// Tests: what the player did.
struct MovieView {
    int32_t width, height;
    uint32_t endtime;             // ms
    int32_t decoded[3];           // frames decoded by kind: key, predicted, disposable
    int32_t dropped;              // frames dropped unread
    int32_t shown, skipped;       // frames shown, and due frames skipped for a later one
    int32_t lastshown;            // number (from 0, in file order) of the frame shown last, -1 none
    int32_t soundreleased;        // sound chunks released unplayed
    int32_t queued;               // frames waiting in the display queue
    int32_t buffers;
    bool broken, audiosync;
    uint32_t clockbase;
    int32_t drift;
    WindowHeader* window;
};
MovieView movieview();
