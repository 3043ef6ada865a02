/*
 * Plays force-feedback effects by turning a named set of the loaded project into an FFSet, filling
 * in gain and direction, and starting it on the device. The play functions create a set, aim its
 * effects and start it as a one-shot; conditions are found again by key and changed in place. A
 * set stays on its device's list from FF_create to FF_release, apart from the moment when FF_start
 * moves it to the head. Finished one-shots are released when a later start has to create an
 * effect, not when they stop.
 */
#include "engine/forcefeedback.h"

#include "engine/inputdevices.h"
#include "engine/memory.h"
#include "engine/random.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

// The named sets, their keys (0: unkeyed) and the effect type each is played through.
struct NamedEffect {
    const char* name;
    uint32_t key;
    uint32_t type;
};
// Both FF_playnamed and FF_setcondition use what namedfor returns as it is, so each key they
// accept needs a row here.
static constexpr NamedEffect namedeffects[] = {
    {"Jump", FFKEY_JUMP, FFTYPE_SINE},
    {"Spin1", FFKEY_SPIN1, FFTYPE_SINE},
    {"Spin2", FFKEY_SPIN2, FFTYPE_SINE},
    {"Burst", FFKEY_BURST, FFTYPE_CONSTANT},
    {"Centering", FFKEY_CENTERING, FFTYPE_SPRING},
    {"Damper LR", FFKEY_DAMPERLR, FFTYPE_DAMPER},
    {"Damper FB", FFKEY_DAMPERFB, FFTYPE_DAMPER},
    {"Inertia", FFKEY_INERTIA, FFTYPE_INERTIA},
    {"Instability", FFKEY_INSTABILITY, FFTYPE_INERTIA},
};
static const char* const smacks[] = {"Smack1", "Smack2", "Smack3"};
static constexpr uint32_t smacktypes[] = {FFTYPE_SQUARE, FFTYPE_TRIANGLE, FFTYPE_SINE};
static const char* const whams[] = {"Wham1", "Wham2", "Wham3", "Wham4"};

// Condition values for keys 8 to 12, per profile.
static constexpr float profilevalues[5][5] = {
    {0, 0, 0, 0, 0},
    {0, 0.5f, 1.0f, 0, 0},
    {0, 0.5f, 1.0f, 0, 0},
    {0, 0, 0, 0, 0.3f},
    {0, 0, 0, 0.5f, 0.7f},
};
// Zero is a real profile, so the zero-filled start would read as profile 0 already applied.
// FF_setprofile therefore writes FFPROFILE_NONE into the array on its first call.
static int32_t deviceprofiles[MAXINPUTDEVICES];
static bool profilesmarked;

static constexpr double PI = 3.14159265358979323846;

// DirectInput's effect type GUIDs: {13541C2x-8E33-11D0-9AD0-00A0C9A06E35}, x by type.
static bool typeguid(uint32_t type, uint8_t* guid) {
    static constexpr uint8_t lows[] = {0, 0x20, 0x23, 0x22, 0x24, 0x27, 0x28, 0x29};
    static constexpr uint8_t tail[12] = {0x33, 0x8E, 0xD0, 0x11, 0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35};
    std::memset(guid, 0, 16);
    if (type == 0 || type >= sizeof lows) return false;
    guid[0] = lows[type];
    guid[1] = 0x1C;
    guid[2] = 0x54;
    guid[3] = 0x13;
    std::memcpy(guid + 4, tail, sizeof tail);
    return true;
}

static uint32_t guidtype(const uint8_t* guid) {
    uint8_t known[16];
    for (uint32_t type = FFTYPE_CONSTANT; type <= FFTYPE_INERTIA; type++)
        if (typeguid(type, known) && std::memcmp(known, guid, 16) == 0) return type;
    return 0;
}

FFEffectStruct* IFCreateEffectStructs(void* project, const char* name, uint32_t* count) {
    if (count) *count = 0;
    const FFEffectSet* set = name ? IFFindSet(project, name) : nullptr;
    if (!set || set->count == 0 || !count) return nullptr;
    size_t n = set->count;
    // One block holds n structures followed by n descriptions, so the single delete in
    // IFReleaseEffectStructs frees both. The nothrow form turns a shortage of memory into the null
    // that FF_create checks for.
    void* block = ::operator new(n * (sizeof(FFEffectStruct) + sizeof(FFDescription)), std::nothrow);
    if (!block) return nullptr;
    FFEffectStruct* structs = static_cast<FFEffectStruct*>(block);
    FFDescription* descriptions = reinterpret_cast<FFDescription*>(structs + n);
    for (size_t i = 0; i < n; i++) {
        const FFEffectDesc& from = set->effects[i];
        FFDescription* description = new (descriptions + i) FFDescription{
            from.type, from.duration, from.gain, from.period, from.magnitude, 2, {0, 0}};
        FFEffectStruct* entry = new (structs + i) FFEffectStruct{};
        typeguid(from.type, entry->guid);
        entry->description = description;
    }
    *count = set->count;
    return structs;
}

void IFReleaseEffectStructs(void*, FFEffectStruct* structs) { ::operator delete(structs); }

// Writes inputlasterror on failure alone, so a successful call leaves the earlier error standing.
static bool failed(int32_t result) {
    if (result >= 0) return false;
    inputlasterror = result;
    return true;
}

static bool hasforce(int32_t device) { return INPUT_hasforce(device) && inputdevices[device].device; }

// Works because link is the first member of FFSet, so the node and its set share an address.
static FFSet* setof(LockedNode* node) { return reinterpret_cast<FFSet*>(node); }

// Game angle in radians to DirectInput's polar direction in hundredths of a degree, 0..35999.
static int32_t polardirection(float angle) {
    // The direction is a quarter turn minus the angle: 0 gives 9000, pi/2 gives 0, and pi gives
    // 9000 - 18000 = -9000, which the last line lifts to 27000. Taking fmod first keeps a large
    // angle within what llround can return, and NaN or infinity counts as angle 0.
    double hundredths = std::isfinite(angle) ? std::fmod(angle * 36000.0 / (2 * PI), 36000.0) : 0.0;
    int64_t direction = (9000 - std::llround(hundredths)) % 36000;
    return static_cast<int32_t>(direction < 0 ? direction + 36000 : direction);
}

static uint32_t gainof(float value) {
    // Written as a negated comparison so that NaN also yields 0. A value of 0.3 gives 3000, and a
    // positive value too small to round to 1 still gives 0, which FF_setcondition takes as a
    // release.
    if (!(value > 0)) return 0;
    return value >= 1 ? 10000u : static_cast<uint32_t>(std::lround(value * 10000.0));
}

static FFEffect* findeffect(FFSet* set, uint32_t type) {
    uint8_t guid[16];
    if (!typeguid(type, guid)) return nullptr;
    for (uint32_t i = 0; i < set->count; i++)
        if (std::memcmp(set->effects[i].guid, guid, 16) == 0) return &set->effects[i];
    return nullptr;
}

static void aim(FFEffect* effect, float angle, float magnitude) {
    effect->description->gain = gainof(magnitude);
    effect->description->direction[0] = polardirection(angle);
}

static PlatEffect parametersof(const FFEffect& effect) {
    const FFDescription& description = *effect.description;
    return {guidtype(effect.guid), description.gain, description.duration, description.direction[0]};
}

// Clearing the handle marks the effect as not created, so a later FF_start creates it again from
// its description. Callers check for a handle first.
static void unload(FFEffect& effect) {
    PLAT_instopeffect(effect.effect);
    PLAT_inunloadeffect(effect.effect);
    effect.effect = nullptr;
}

// An effect without a handle counts as stopped, so a one-shot whose effects giveup took away is
// released by the next releasestopped.
static bool stopped(const FFSet* set) {
    for (uint32_t i = 0; i < set->count; i++)
        if (set->effects[i].effect && PLAT_ineffectplaying(set->effects[i].effect)) return false;
    return true;
}

static void releasestopped(int32_t device) {
    LockedNode* node = inputdevices[device].effects.head;
    // The walk ends at the node whose next is null, which marks the list's end and is not a set.
    while (node->next) {
        LockedNode* next = node->next;
        FFSet* set = setof(node);
        if ((set->flags & FFSTART_ONESHOT) && stopped(set)) FF_release(set);
        node = next;
    }
}

static void unloadidle(int32_t device) {
    for (LockedNode* node = inputdevices[device].effects.head; node->next; node = node->next) {
        FFSet* set = setof(node);
        for (uint32_t i = 0; i < set->count; i++)
            if (set->effects[i].effect && !PLAT_ineffectplaying(set->effects[i].effect)) unload(set->effects[i]);
    }
}

// The first set of the device holding created effects gives them all up; false when none does.
static bool giveup(int32_t device) {
    for (LockedNode* node = inputdevices[device].effects.head; node->next; node = node->next) {
        FFSet* set = setof(node);
        bool held = false;
        for (uint32_t i = 0; i < set->count; i++)
            if (set->effects[i].effect) {
                unload(set->effects[i]);
                held = true;
            }
        // One set per call lets FF_start try again before silencing another. The walk runs from
        // the head, so the set started most recently goes first.
        if (held) return true;
    }
    return false;
}

FFSet* FF_create(int32_t device, const char* name) {
    if (!hasforce(device) || !ffproject) return nullptr;
    uint32_t count = 0;
    FFEffectStruct* structs = IFCreateEffectStructs(ffproject, name, &count);
    if (!structs) return nullptr;
    void* block = MEM_alloc(0, static_cast<uint32_t>(sizeof(FFSet) + count * sizeof(FFEffect)));
    if (!block) {
        IFReleaseEffectStructs(ffproject, structs);
        return nullptr;
    }
    FFSet* set = new (block) FFSet{};
    set->device = device;
    set->count = count;
    set->structs = structs;
    set->effects = reinterpret_cast<FFEffect*>(set + 1);
    for (uint32_t i = 0; i < count; i++) {
        FFEffect* effect = new (set->effects + i) FFEffect{};
        std::memcpy(effect->guid, structs[i].guid, 16);
        // Shared, not copied: what aim writes lands in the structs block, which the set owns until
        // FF_release.
        effect->description = structs[i].description;
    }
    addnodehead(&inputdevices[device].effects, &set->link);
    return set;
}

void FF_start(FFSet* set, uint32_t flags) {
    if (!set) return;
    InputDevice& device = inputdevices[set->device];
    // The set leaves the list while it is being started, because releasestopped, unloadidle and
    // giveup walk that list. A fresh one-shot has no handles yet, counts as stopped, and would be
    // freed in the middle of this loop.
    unlinknode(&set->link);
    set->flags |= flags;
    for (uint32_t i = 0; i < set->count; i++) {
        FFEffect& effect = set->effects[i];
        if (effect.effect) {
            if (!PLAT_ineffectplaying(effect.effect)) failed(PLAT_instarteffect(effect.effect));
            continue;
        }
        // Room is made in steps: finished one-shots go first, then idle effects of the listed
        // sets, then playing ones, a set at a time. The last loop ends because a giveup that
        // returns true has unloaded at least one effect.
        releasestopped(set->device);
        PlatEffect parameters = parametersof(effect);
        int32_t result = PLAT_increateeffect(device.device, parameters, &effect.effect);
        if (result == PLAT_IN_DEVICEFULL) {
            unloadidle(set->device);
            result = PLAT_increateeffect(device.device, parameters, &effect.effect);
        }
        while (result == PLAT_IN_DEVICEFULL && giveup(set->device))
            result = PLAT_increateeffect(device.device, parameters, &effect.effect);
        if (failed(result)) {
            effect.effect = nullptr;
            continue;
        }
        failed(PLAT_instarteffect(effect.effect));
    }
    addnodehead(&device.effects, &set->link);
}

void FF_release(FFSet* set) {
    if (!set) return;
    for (uint32_t i = 0; i < set->count; i++)
        if (set->effects[i].effect) unload(set->effects[i]);
    // The link lies inside the block that MEM_free gives back, so the set is unlinked before that.
    // The caller's pointer is dead afterwards.
    IFReleaseEffectStructs(ffproject, set->structs);
    unlinknode(&set->link);
    MEM_free(0, set);
}

void FF_releasedevice(int32_t device) {
    if (device < 0 || device >= MAXINPUTDEVICES) return;
    LockedList& list = inputdevices[device].effects;
    while (list.head && list.head->next) FF_release(setof(list.head));
    // Nothing of the profile is applied any more: the next one asked for must be applied in full.
    deviceprofiles[device] = FFPROFILE_NONE;
}

FFSet* FF_findset(int32_t device, uint32_t key) {
    // The head test covers a list that initlist has not set up yet. Among sets with the same key,
    // the one nearest the head is returned.
    if (device < 0 || device >= MAXINPUTDEVICES || !inputdevices[device].effects.head) return nullptr;
    for (LockedNode* node = inputdevices[device].effects.head; node->next; node = node->next)
        if (setof(node)->key == key) return setof(node);
    return nullptr;
}

void FF_seteffect(FFSet* set, uint32_t key) {
    if (set) set->key = key;
}

static const NamedEffect* namedfor(uint32_t key) {
    for (const NamedEffect& named : namedeffects)
        if (named.key == key) return &named;
    return nullptr;
}

// A new set of the named set with its effect of the type in *effect; null, leaving nothing behind,
// when the set cannot be made or has no such effect.
static FFSet* createwith(int32_t device, const char* name, uint32_t type, FFEffect** effect) {
    FFSet* set = FF_create(device, name);
    *effect = set ? findeffect(set, type) : nullptr;
    if (set && !*effect) {
        FF_release(set);
        return nullptr;
    }
    return set;
}

void FF_playnamed(int32_t device, float angle, float magnitude, uint32_t key) {
    // A condition key let through here would make a one-shot set that FF_findset could later hand
    // to FF_setcondition.
    if (key != FFKEY_JUMP && key != FFKEY_SPIN1 && key != FFKEY_SPIN2 && key != FFKEY_BURST) return;
    const NamedEffect* named = namedfor(key);
    FFEffect* effect;
    FFSet* set = createwith(device, named->name, named->type, &effect);
    if (!set) return;
    aim(effect, angle, magnitude);
    FF_seteffect(set, key);
    FF_start(set, FFSTART_ONESHOT);
}

// A set of a constant force and a wave, both aimed, played once.
static void playpair(int32_t device, const char* name, uint32_t wavetype, float angle, float magnitude) {
    FFEffect* knock;
    FFSet* set = createwith(device, name, FFTYPE_CONSTANT, &knock);
    if (!set) return;
    // Both effects are looked up before either is aimed or started, so a set lacking one plays
    // nothing at all.
    FFEffect* wave = findeffect(set, wavetype);
    if (!wave) {
        FF_release(set);
        return;
    }
    aim(knock, angle, magnitude);
    aim(wave, angle, magnitude);
    FF_start(set, FFSTART_ONESHOT);
}

void FF_playrandom3(int32_t device, float angle, float magnitude) {
    uint32_t pick = RAND_range(6, 3, RAND_HERE);
    playpair(device, smacks[pick], smacktypes[pick], angle, magnitude);
}

void FF_playrandom4(int32_t device, float angle, float magnitude) {
    uint32_t pick = RAND_range(6, 4, RAND_HERE);
    playpair(device, whams[pick], FFTYPE_SINE, angle, magnitude);
}

void FF_playstep(int32_t device, float angle, float magnitude) {
    FFEffect* effect;
    FFSet* set = createwith(device, "Step", FFTYPE_CONSTANT, &effect);
    if (!set) return;
    aim(effect, angle, magnitude);
    FF_start(set, FFSTART_ONESHOT);
}

void FF_play(int32_t device, float angle, float magnitude, int32_t kind) {
    // With angle 0 the turned angle is pi, direction 27000; for kind 4, Spin2 then gets pi/2,
    // which is direction 0.
    float turned = angle + static_cast<float>(PI);
    switch (kind) {
        case 1: FF_playrandom4(device, turned, magnitude); break;
        case 2: FF_playnamed(device, turned, magnitude, FFKEY_JUMP); break;
        case 3: FF_playrandom3(device, turned, magnitude); break;
        case 4:
            FF_playnamed(device, turned, magnitude, FFKEY_SPIN1);
            FF_playnamed(device, turned - static_cast<float>(PI / 2), magnitude, FFKEY_SPIN2);
            break;
        case 7: FF_playnamed(device, turned, magnitude, FFKEY_BURST); break;
        default: break;
    }
}

void FF_setcondition(int32_t device, float value, uint32_t key) {
    if (key < FFKEY_CENTERING || key > FFKEY_INSTABILITY) return;
    uint32_t gain = gainof(value);
    FFSet* set = FF_findset(device, key);
    if (gain == 0) {
        FF_release(set);
        return;
    }
    const NamedEffect* named = namedfor(key);
    bool existing = set != nullptr;
    if (!set) {
        set = FF_create(device, named->name);
        if (!set) return;
        FF_seteffect(set, key);
    }
    FFEffect* effect = findeffect(set, named->type);
    if (!effect) {
        if (!existing) FF_release(set);
        return;
    }
    if (effect->description->gain != gain) {
        effect->description->gain = gain;
        // A created effect has to be told of the new gain, since FF_start does not send parameters
        // again. One without a handle needs nothing here, as FF_start creates it from the
        // description just written.
        if (existing && effect->effect) failed(PLAT_insetparameters(effect->effect, parametersof(*effect)));
    }
    FF_start(set, 0);
}

void FF_setprofile(int32_t device, int32_t profile) {
    if (!profilesmarked) {
        for (int32_t& each : deviceprofiles) each = FFPROFILE_NONE;
        profilesmarked = true;
    }
    if (profile < 0 || profile >= static_cast<int32_t>(std::size(profilevalues))) return;
    if (!INPUT_hasforce(device) || deviceprofiles[device] == profile) return;
    deviceprofiles[device] = profile;
    // Keys follow the column order of profilevalues. Going from profile 1 to 4 releases both
    // dampers, whose value is 0, and starts Inertia at gain 5000 and Instability at 7000.
    for (uint32_t i = 0; i < 5; i++) FF_setcondition(device, profilevalues[profile][i], FFKEY_CENTERING + i);
}
