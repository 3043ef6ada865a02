// The render queue: the device state machine, the 64 render states with their change tracking, and
// the vertex buffers that batch every primitive for the render back end. Drawing code sets states,
// asks for room (begindraw), writes screen-space vertices at vertexptr and commits (commitdraw);
// quads and lines become triangles and are clipped against the clip rectangle there.
#pragma once
#include <cstddef>
#include <cstdint>

// The back end's vertex, laid out as the back end declares it to the rasterizer.
struct RenderVertex {
    float x;          // screen pixels
    float y;
    float q;          // 1/depth: perspective weight and depth value
    uint32_t colour;  // 0xAARRGGBB
    float u;          // texels of the selected texture
    float v;
    float w;          // a copy of q
};
static_assert(sizeof(RenderVertex) == 28);
static_assert(offsetof(RenderVertex, x) == 0 && offsetof(RenderVertex, y) == 4 && offsetof(RenderVertex, q) == 8);
static_assert(offsetof(RenderVertex, colour) == 12 && offsetof(RenderVertex, u) == 16);
static_assert(offsetof(RenderVertex, v) == 20 && offsetof(RenderVertex, w) == 24);

constexpr int RENDERSTATES = 64;

// The render states. 0..51 are thirteen groups of four, one value per texture stage (stage 0 first).
enum : uint32_t {
    RS_ADDRESSU = 0,        // 0 clamp, 1 wrap
    RS_ADDRESSV = 4,
    RS_ANTIALIAS = 8,
    RS_ALPHATEST = 12,      // compare code, 1 always
    RS_ALPHAREF = 16,       // 0..255
    RS_COLOUROP = 20,       // 0 vertex colour only, 1 texture x vertex
    RS_LODBIAS = 24,        // float
    RS_PERSPECTIVE = 28,
    RS_FILTER = 32,         // 0 point, 1 or 2 bilinear
    RS_TEXTURE = 36,        // texture handle, -1 the default texture
    RS_UNUSED40 = 40,
    RS_USCALE = 44,         // float
    RS_VSCALE = 48,         // float
    RS_STAGES = 52,         // texture stages in use, 1..4
    RS_STAGE2OP = 53,
    RS_DITHER = 54,
    RS_CULL = 55,
    RS_DEPTHBIAS = 56,
    RS_DEPTHWRITE = 57,
    RS_DEPTHCOMPARE = 58,   // 0 never, 1 always, 2 equal, 3 not equal, 4 less, 5 less or equal, 6 greater, 7 greater or equal
    RS_FOGMODE = 59,        // 0 off, 1 table kept, 2 linear from end and density, 3 exponential squared
    RS_FOGCOLOUR = 60,      // 0xAARRGGBB
    RS_FOGSTART = 61,       // float
    RS_FOGEND = 62,         // float, fraction of the depth range
    RS_FOGDENSITY = 63,     // float
    RS_GROUPS = 13,
    RS_MAXSTAGES = 4,
};

struct RenderStateBlock {
    uint32_t dirty[2];   // bit n of the pair: state n changed
    uint32_t checksum;   // XOR of the 64 values, kept on every change
    uint32_t values[RENDERSTATES];  // float states hold the float's bits
};

struct RenderStatePair {
    uint32_t state;
    uint32_t value;
};
struct RenderStateList {
    uint32_t count;
    uint32_t capacity;
    RenderStatePair pairs[RENDERSTATES];
};

// The display mode as the back end gets it: {1, width, height, bits per pixel}.
struct RenderMode {
    uint32_t kind;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
};

// The back end: the queue drives the rasterizer only through these twelve slots. Only the results of
// init, opentextures, checkmode and setmode are read (1 success, 0 failure).
struct RenderOps {
    int (*init)();
    int (*shutdown)();
    int (*opentextures)();
    int (*closetextures)();
    int (*checkmode)(int width, int height, int depth);
    int (*setmode)(const RenderMode* mode);
    int (*closemode)();
    void (*setstate)(uint32_t state, uint32_t value);
    void (*clear)(uint32_t colour, uint32_t flags);  // flags: CLEAR_COLOUR, CLEAR_DEPTH
    void (*flip)();
    void (*screenshot)(const char* filename);         // never called by the queue
    void (*drawtriangles)(RenderVertex* vertices, uint32_t triangles);
    void (*reusable)(bool begin);  // a run of reusable layers begins or ends (none: drawn as any)
};

// The back-end list, indexed by the number given to startrender: 0 none, 1 the Direct3D operations,
// 2 and 3 the Glide operations. Tests put their own tables in.
constexpr int RENDERBACKENDS = 4;
extern const RenderOps* renderbackends[RENDERBACKENDS];

enum RenderDevState : uint32_t {
    RDS_OFF = 0,
    RDS_SUSPENDED = 1,  // mode closed and video memory freed for a task switch; textures kept
    RDS_DRIVER = 2,     // init done
    RDS_TEXTURES = 3,   // opentextures done
    RDS_MODE = 4,       // setmode done
    RDS_VRAM = 5,       // startvram done
    RDS_RUNNING = 6,    // mode recorded, default states sent
};

enum : uint32_t { CLEAR_COLOUR = 1, CLEAR_DEPTH = 2 };

// Primitive types for begindraw; PRIM_TRIANGLES is made by the quad converter, not by drawing code.
enum : uint32_t { PRIM_TRIANGLE = 0, PRIM_TRIANGLES = 1, PRIM_QUAD = 2, PRIM_LINE = 3, PRIM_NONE = 5 };

enum : uint32_t { QUEUE_CLIP = 0x1 };

constexpr int VERTEXBUFFERS = 128;
constexpr uint32_t BUFFERVERTICES = 292;
constexpr uint32_t BUFFERBYTES = 0x2000;
constexpr uint32_t VERTEXREGIONBYTES = 0x100000;
static_assert(VERTEXBUFFERS * BUFFERBYTES == VERTEXREGIONBYTES);
static_assert(BUFFERVERTICES * sizeof(RenderVertex) <= BUFFERBYTES);

enum : uint32_t { VB_EMPTY = 0x1, VB_LOCKED = 0x2, VB_CLIPPED = 0x4 };

struct VertexBuffer {
    uint32_t flags;
    RenderVertex* memory;
    uint32_t capacity;     // vertices
    RenderVertex* write;
    uint32_t room;         // vertices left
    RenderStateBlock block;
    uint32_t sequence;     // when it was taken: buffers are drawn in the order they were filled
};

// ---- device control ----

// Starts the queue with back end number backend of the list and calls its init: 1 running (device
// state 2), or 0 after stopping again.
int startrender(int backend);
// Frees the buffers and steps the device down to off from wherever it is. Returns 1.
int stoprender();
// Opens textures and the display mode {1, width, height, depth} as far as the device state allows,
// starts video memory and sends the default states: 1 when running.
int setrendermode(int width, int height, int depth);
// Gives up the mode and video memory before the window loses the screen. Returns 1.
int suspendrender();
// Restores the kept mode after a suspend: 1 when running again (or already running).
int resumerender();
// The back end's answer whether the mode can be used.
int checkrendermode(int width, int height, int depth);
// A run of layers whose pixels the back end may put back from a copy while their draws repeat
// begins or ends (the queue is flushed first).
void reusablelayers(bool begin);
// flags CLEAR_COLOUR and CLEAR_DEPTH; a depth clear turns depth writes on first.
void clearbuffers(uint32_t flags, uint32_t colour);
// Default states, then both buffers cleared to 0.
void clearrender();
// Ends the frame: everything queued is drawn, the back end flips, changed textures are flushed.
int fliprender();
RenderDevState renderdevicestate();

// ---- render states ----

// State numbers of 64 and above are ignored; their reads give 0.
void setrenderstate(uint32_t state, uint32_t value);
void setrenderstatef(uint32_t state, float value);
uint32_t getrenderstate(uint32_t state);
// The default list into the current block, then all 64 states sent to the back end.
void resetrenderstates();
// The render core's lock: a thread drawing frames of its own (the loading screen) and the texture
// store's creation, upload and release on the game thread take it, so the two never meet.
void lockrender();
void unlockrender();
struct RenderLockHold {
    RenderLockHold() { lockrender(); }
    ~RenderLockHold() { unlockrender(); }
    RenderLockHold(const RenderLockHold&) = delete;
    RenderLockHold& operator=(const RenderLockHold&) = delete;
};
void pushtexturestage();
void poptexturestage();
// What the back end was last told; the back ends read their states from it.
const RenderStateBlock* devicestateblock();
// The default states in the order they are applied.
const RenderStateList* defaultstatelist();

// ---- primitives ----

// Where the caller writes the vertices of the primitive begun last.
extern RenderVertex* vertexptr;
void begindraw(uint32_t type);
void commitdraw();
void flushbuffers();
void setclipflag(uint32_t bits, int on);
void setcliprect(float x0, float y0, float x1, float y1);
// Clipping off for a primitive whose bounding box lies inside the clip rectangle, on otherwise.
void setclipbox(float x0, float y0, float x1, float y1);
// A buffer record, for inspection (null outside 0..127 or before start).
const VertexBuffer* vertexbuffer(int index);
