// Force-feedback effects on the input devices that have them: effect sets made from the named sets of
// the force-feedback project, kept per device (most recently started first), with their gains and
// directions filled in, created and started on the device, room made when it is full, and one-shot
// sets released once they have stopped. Game thread only.
#pragma once
#include <cstdint>

#include "engine/lockedlist.h"

struct PlatEffectHandle;

// An effect description as the force-feedback library hands it out: its gain and first direction
// (hundredths of a degree, polar) are written before the effect is created or its parameters set.
struct FFDescription {
    uint32_t type;  // FFTYPE_* of engine/inputdevices.h
    uint32_t duration;
    uint32_t gain;  // 0..10000
    uint32_t period;
    int32_t magnitude;
    uint32_t axes;
    int32_t direction[2];
};

// One of the structures IFCreateEffectStructs returns: the effect type's GUID and its description.
struct FFEffectStruct {
    uint8_t guid[16];
    FFDescription* description;
};

// The library's effect structures for a named set of the project (count in out), null when the
// name is unknown or the set is empty; freed with IFReleaseEffectStructs.
FFEffectStruct* IFCreateEffectStructs(void* project, const char* name, uint32_t* count);
void IFReleaseEffectStructs(void* project, FFEffectStruct* structs);

struct FFEffect {
    uint8_t guid[16];
    FFDescription* description;
    PlatEffectHandle* effect;  // null until first started, or after it was unloaded
};

enum : uint32_t { FFSTART_ONESHOT = 1 };

struct FFSet {
    LockedNode link;
    uint32_t key;  // FFKEY_*, 0 for unkeyed sets
    int32_t device;
    uint32_t flags;  // FFSTART_*: the OR of the flags it was started with
    uint32_t count;
    FFEffect* effects;  // count entries, in the same block
    FFEffectStruct* structs;
};

enum : uint32_t {
    FFKEY_JUMP = 2,
    FFKEY_SPIN1 = 5,
    FFKEY_SPIN2 = 6,
    FFKEY_BURST = 7,
    FFKEY_CENTERING = 8,
    FFKEY_DAMPERLR = 9,
    FFKEY_DAMPERFB = 10,
    FFKEY_INERTIA = 11,
    FFKEY_INSTABILITY = 12,
};
// A device's profile before any has been applied.
enum : int32_t { FFPROFILE_NONE = 7 };

// Plays an effect of a kind (1: a random "Wham", 2: "Jump", 3: a random "Smack", 4: "Spin1" and
// "Spin2" a quarter turn apart, 7: "Burst"; others nothing) from the angle turned by pi.
void FF_play(int32_t device, float angle, float magnitude, int32_t kind);
void FF_playrandom3(int32_t device, float angle, float magnitude);
void FF_playrandom4(int32_t device, float angle, float magnitude);
void FF_playstep(int32_t device, float angle, float magnitude);
// Plays the keyed set of key 2, 5, 6 or 7 as a one-shot.
void FF_playnamed(int32_t device, float angle, float magnitude, uint32_t key);
// Keys 8 to 12: a nonzero value (0..1) sets the condition's gain and starts it, 0 releases it.
void FF_setcondition(int32_t device, float value, uint32_t key);
// Profiles 0 to 4 set the five conditions; a profile the device already has is not applied again.
void FF_setprofile(int32_t device, int32_t profile);
// A new set for the named set of the project at the head of the device's list, nothing created on the
// device yet; null without force feedback, project or such a set.
FFSet* FF_create(int32_t device, const char* name);
void FF_start(FFSet* set, uint32_t flags);
void FF_release(FFSet* set);
// Releases every set of the device (shutdown) and forgets its profile.
void FF_releasedevice(int32_t device);
FFSet* FF_findset(int32_t device, uint32_t key);
void FF_seteffect(FFSet* set, uint32_t key);
