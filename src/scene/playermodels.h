// The player figures: the 3D model of every player and official (object type 7 of the match). Its
// type data starts with the figure's animation state; the rest is the model: side, skin tone, build,
// scale, jersey, texture slots and own texture, level of detail, the pose cache and the footstep
// state. The draw blends two animation frames, skins the level's mesh on the 27-joint skeleton,
// lights, textures and shadows it; the joint query gives the match the hand, feet and head from the
// animation state alone, so a match never depends on what is drawn.
#pragma once
#include <cstdint>

struct ObjRecord;
struct LookAt;
struct ModelDescription;

// World position (16.16 field units) and three 12-bit angles of a joint in the current blended frame:
// ids 0-26, or -2 the ball-carry point (0 returned when frame A has no attachment record). Any other
// id, or a figure without a skeleton, gives the model's position.
void getjointpos(ObjRecord* body, int32_t joint, int32_t position[3], int32_t orientation[3]);
// The same with the model placed at the origin.
void getjointworldpos(ObjRecord* model, int32_t joint, int32_t position[3]);
// Either query (world: with the object's position) with its answer: 1 when the joint was found, 0
// when the position is only the model's (no skeleton, another id, or -2 without a carry record).
int32_t findjoint(ObjRecord* body, int32_t joint, int32_t position[3], int32_t orientation[3], bool world);
// Copies one model's look (highlight, build, scale, tone, side, jersey, level, shade, slots; the
// source's own texture goes into the copy's slot and is never released by the copy).
void copymodellook(ObjRecord* target, ObjRecord* source);
// The uniform's dirt (16.16, 0..1.0): the lit colour is blended toward mud brown by up to 40 %.
void setmodeltint(ObjRecord* model, int32_t tint);
// Compare routine of a player model's data for the snapshot check: the count of differing fields.
int32_t modelnetcompare(const void* a, const void* b);

void createmodel(ObjRecord* object, const void* argument);
void freemodel(ObjRecord* object);
int32_t modeldrawhook(ObjRecord* object, void* context);
// The draw callback the hook queues: the footstep step, then the figure into the current view.
void modeldrawcallback(ObjRecord* object);

// Dresses a model: side, tone, texture slots, build, scale, jersey, own texture and shade.
void setmodeluniform(ObjRecord* model, const ModelDescription& description);
// Size from height (inches) and weight byte (pounds minus 145).
void setmodelbuild(ObjRecord* model, int32_t height, int32_t weight);
// on != 0 shows the helmet (highlight 0), 0 the bare head (highlight 1).
void setmodelhighlight(ObjRecord* model, int32_t on);
int32_t ismodelculled(ObjRecord* model);
void setmodeldetaillevel(int32_t level);
void setmodelpause(int32_t live);
void settexturereload();
// Turns a point given in model space (x 4096) into a world position (see the animation layer).
void attachtomodel(ObjRecord* model, int32_t point[3]);
// Poses a 3D model object (type 8) by hand from a player's facing; clearmodelflag hands it back.
void posemodel(ObjRecord* model, ObjRecord* player, const int32_t position[3], const int16_t angles[3]);
void clearmodelflag(ObjRecord* model);
// The figure's look-at chain (its head pointer).
LookAt** modellookats(ObjRecord* model);

// The data block size of the type (the match's object table row 7).
constexpr uint32_t PLAYERMODEL_DATASIZE = 1280;
uint32_t playermodeldatasize();

// ---- the model record and its pieces (tests and the benchmark) ----

// The default six-level squared-distance table of a side (0-1 teams, 2-3 officials) and the live one.
const uint32_t* modelleveltable(int32_t side);
// The level chosen for a squared distance (view units) under the live table, -1 when none.
int32_t choosemodellevel(int32_t side, uint32_t distance2);
// The build of a uniform description: sides 2-3 give 0, team ids 179-189 side + 3, else by the
// position code's low 6 bits (3, 17-22 slim; 5-12 large; others medium).
int32_t modelbuildfor(int32_t side, uint16_t teamid, uint8_t position);
// Scale and axis scale of a height and weight byte (16.16).
int32_t modelscalefor(int32_t height);
int32_t modelaxisscalefor(int32_t weight);
// One angle blended the shorter way round at weight w (0..4096).
int32_t blendangle(int32_t a, int32_t b, int32_t w);
// The root offset blend: ((b - a) x w + a x 4096) >> 12.
int32_t blendroot(int32_t a, int32_t b, int32_t w);
// The part mask of a mesh's first variant record under a highlight (none while code 75 is on).
uint64_t modelpartmask(uint64_t maska, uint64_t maskb, bool hasvariant, int32_t highlight, bool hidden);
// The blended root offset of the figure's pose (net: the lockstep rule, steps of 64).
void getposeroot(ObjRecord* model, bool net, int32_t root[3]);
// True when a screen triangle (x, y of each corner, in pixels) can colour no pixel: no pixel centre
// (k + 0.5) lies within its corners' box, widened by the 1/16-pixel snap of the rasterizer. Such a
// triangle is not sent; what it would have cost is its set-up alone.
bool trianglemissespixels(const float* a, const float* b, const float* c);
// The model's fields (tests).
struct PlayerModelView {
    int32_t side, tone, build, jersey, highlight, level, culled;
    int32_t scale, axisscale[3];
    float shade;
    uint32_t cacheflags;   // bit 0 the model-space skin is valid, bit 1 the screen vertices
};
PlayerModelView modelview(ObjRecord* model);
