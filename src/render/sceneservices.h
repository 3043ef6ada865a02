// What the display objects and the sprite sequences use of the 3D match scene, as a routine table the
// scene fills at start-up (the scene sits above this layer). An empty slot answers "none".
#pragma once
#include <cstdint>

struct ObjRecord;
struct SeqBank;

struct SceneServices {
    // The loaded sprite bank holding a sequence id: 256..511 the first set, 512..767 the second.
    const SeqBank* (*getanimset)(int32_t id);
    // World position (16.16) and angles of a figure's joint in its current frame; the joint's
    // orientation matrix is left on top of the matrix stack's scratch (see the look-at).
    void (*getjointpos)(ObjRecord* figure, int32_t joint, int32_t position[3], int32_t orientation[3]);
    // The scene light-angle table: count (1..3), three 12-bit angles, three companion values.
    int16_t* lightangles;
    // The handle of the sprite archive (closed by killsprites).
    uint16_t* spritearchive;
    // The main camera's heading (12-bit): the wind indicator turns against it.
    int32_t (*cameraheading)();
};
extern SceneServices sceneservices;
