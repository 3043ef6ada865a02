// The processing chain of a mixer voice: a source that decodes sample data from memory, a loop or a
// stream's block queue, then optionally a time stretch, a linear-interpolation resampler and a
// one-pole low-pass. The mixer pulls the head; each node pulls the next.
#pragma once
#include "audio/blockqueue.h"

#include <cstdint>

struct AudNode;
struct AudMixVoice;

// Asks for n samples into out. -1: the data has ended (nothing delivered); 0: nothing now (a starved
// stream); n: delivered, the tail zero-filled when the data ran out during this pull. scratch holds
// at least AUD_SCRATCHFLOATS floats (the mixer's scratch buffer) and may be null where no node of
// the chain needs it.
using AudPull = int32_t (*)(AudNode* node, int32_t n, float* scratch, float* out);
// Builds a node from user data (from the engine sub-allocator), or null.
using AudNodeCtor = AudNode* (*)(const void* user);

struct AudNode {
    AudPull pull;
    AudNodeCtor ctor;   // identifies the node's kind
    AudNode* next;      // the node it pulls from
    int32_t order;      // low-pass 0, resampler 1, time stretch 2, source 3
};

enum : int32_t { AUD_ORDER_LOWPASS = 0, AUD_ORDER_RESAMPLER = 1, AUD_ORDER_STRETCH = 2, AUD_ORDER_SOURCE = 3 };

// Sample kinds.
enum : int32_t { AUD_KIND_SPEECH432 = 4, AUD_KIND_PCM16 = 8, AUD_KIND_PCM8 = 9, AUD_KIND_ADPCM = 10, AUD_KIND_SPEECH160 = 64 };
// Source variants.
enum : int32_t { AUD_SOURCE_MEMORY = 0, AUD_SOURCE_LOOPED = 1, AUD_SOURCE_QUEUE = 2 };

inline constexpr int32_t AUD_BLOCKFRAMES = 256;
// The mixer's voice and scratch buffers: 18384 bytes, 16 of them for alignment.
inline constexpr int32_t AUD_SCRATCHFLOATS = (18384 - 16) / 4;

// What a source is built from. Memory data is bytes long; reads never leave it.
struct AudSourceArgs {
    int32_t kind;
    int32_t variant;
    const uint8_t* data;
    int32_t bytes;
    int32_t count;      // samples
    int32_t loopstart;  // inclusive sample indexes
    int32_t loopend;
    AudQueueRef queue;  // the stream variant's block queue
};

struct AudMixVoice {
    uint8_t active;
    uint8_t changed;        // the gains changed: ramp at the next block
    float sendgain;         // 0..1
    float sendvolume;       // send gain × current volume
    float volume;
    float targetvolume;
    float gains[4];
    float targets[4];
    int32_t sourceflags;
    AudNode* head;
    AudNode* source;
    AudNode* stretch;
    AudNode* resampler;
    AudNode* lowpass;
};

// Inserts a node built by ctor before the first node whose order is not lower; returns it or null.
AudNode* AUD_nodeadd(AudMixVoice* voice, AudNodeCtor ctor, const void* user, int32_t order);
// Unlinks and frees the first node built by ctor.
void AUD_noderemove(AudMixVoice* voice, AudNodeCtor ctor);
// Frees every node of the voice.
void AUD_nodefreeall(AudMixVoice* voice);
// Builds the voice's source (replacing none; the chain must be empty). 0, or -1 when the kind has no
// source of that variant (looped speech, the 160 format from memory) or the heap is full.
int32_t AUD_sourceadd(AudMixVoice* voice, const AudSourceArgs& args);
// Resampling step, 16.16: above 8.0 cut to 8.0, 0 or below taken as 1/65536; exactly 1.0 removes the
// resampler. 0, or -1 when the node cannot be made.
int32_t AUD_setstep(AudMixVoice* voice, int32_t step);
// Low-pass coefficient c = cutoff / (output rate / 2); c ≥ 1.0 removes the node.
int32_t AUD_setlowpass(AudMixVoice* voice, float c);
// Adds a time-stretch node over the stretch data (bytes long); 0 or -1.
int32_t AUD_stretchadd(AudMixVoice* voice, const uint8_t* data, int32_t bytes);
// Time scale t (4096 = 1.0) of a stretch node, kept to 0.5..2.0.
void AUD_settimescale(AudNode* node, int32_t t);
// The ratio a stretch node plays at.
float AUD_timescale(const AudNode* node);
// Pulls n samples from the voice's chain head.
int32_t AUD_nodepull(AudMixVoice* voice, int32_t n, float* scratch, float* out);
