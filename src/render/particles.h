// Ballistic particle sets: each particle starts at a position with a velocity under a constant
// acceleration, and its position at any time is computed in closed form from the time since the
// set's start. The owner writes the start positions and velocities, places and turns the set, and
// calls updateparticles with the current time from its draw routine; the visible particles are drawn
// at once as small flat triangles. Display only: nothing here reads or changes the match.
#pragma once
#include "engine/mathops.h"

#include <cstdint>

struct ParticleSet;

using ParticleVisibilityFn = uint32_t (*)(ParticleSet* set);
using ParticleDrawFn = void (*)(ParticleSet* set);
using ParticlePrestepFn = void (*)(ParticleSet* set, float elapsed);

struct ParticleSet {
    VertexArray start;         // x, y, z per particle
    VertexArray velocity;      // x, y, z per particle
    VertexArray acceleration;  // x, y, z and the divisor per particle
    VertexArray current;       // x, y, z per particle (x, y, z, 1 once transformed)
    VertexArray screen;        // four floats per particle, homogeneous screen coordinates
    uint8_t* visible;          // one byte per particle
    uint32_t count;
    uint32_t visiblecount;     // nothing is drawn while it is 0
    float rotation[3];         // radians
    float position[3];
    float laststep;            // elapsed time of the last step, -1.0 at creation
    float starttime;
    ParticleVisibilityFn visibility;
    ParticleDrawFn draw;
    ParticlePrestepFn prestep;  // null: none
};

// The float matrix stack the set is drawn through: its top is the camera in force.
constexpr int PARTICLE_STACK = 0;
constexpr float PARTICLE_GRAVITY = -9.81f;
constexpr float PARTICLE_TIMESCALE = 10.0f;

// A zero-filled set of count particles: accelerations (0, 0, -9.81) over the divisor (a float given
// as its 32-bit pattern), the start time, the default visibility and draw routines. Null when the
// memory cannot be had.
ParticleSet* createparticles(uint32_t count, uint32_t divisorbits, uint32_t starttime);
// Null does nothing.
void freeparticles(ParticleSet* set);
// Steps the set when the elapsed time changed (a time before the start does nothing), then transforms
// and draws it while any particle is visible.
void updateparticles(ParticleSet* set, float time);
void stepparticles(ParticleSet* set, float elapsed);
// The default visibility: at or above the ground (z >= 0). Returns the count.
uint32_t markparticlesvisible(ParticleSet* set);
void transformparticles(ParticleSet* set);
// The default drawing: one blue-tinted triangle per visible particle, untextured.
void drawparticletriangles(ParticleSet* set);
