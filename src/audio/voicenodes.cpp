/*
 * Builds and runs the linked chain of nodes that produces a voice's samples. The list is kept in
 * ascending order value, so the head is the last processing step and the source sits at the tail;
 * a pull on the head calls down through next and the samples come back up. Processing nodes call
 * next unconditionally, so a source must be in place before the first pull. A constructor's
 * address doubles as its node's kind, which removal and the time-scale calls compare. The voice's
 * role pointers are kept in step with the list, because the setters find their nodes through them.
 */
#include "audio/voicenodes.h"

#include "audio/audioheap.h"
#include "audio/mixkernels.h"
#include "audio/speech.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// T must begin with an AudNode named h and need no destructor, since nodes are released with a
// bare AUD_free. The constructor passes its own address as ctor, so the node can later be
// recognised by it.
template <typename T>
static T* makenode(AudPull pull, AudNodeCtor ctor, int32_t extra = 0) {
    void* block = AUD_alloc(static_cast<int32_t>(sizeof(T)) + extra);
    if (!block) return nullptr;
    // T{} below clears only the node itself; this also clears the extra bytes behind it.
    std::memset(block, 0, sizeof(T) + static_cast<size_t>(extra));
    T* node = new (block) T{};
    node->h.pull = pull;
    node->h.ctor = ctor;
    return node;
}

// Silences out[from..n), so a partly filled pull can still answer n. Does nothing when the buffer
// is already full.
static void zerofill(float* out, int32_t from, int32_t n) {
    if (from < n) std::memset(out + from, 0, sizeof(float) * static_cast<size_t>(n - from));
}

// ---- PCM ----

struct PcmNode {
    // Has to stay the first member, here and in the other node types: the pulls cast the AudNode
    // pointer straight back to the node, and AUD_free receives it as the start of the block.
    AudNode h;
    const uint8_t* data;
    int32_t width;  // bytes per sample
    int32_t count;
    int32_t pos;
    // loopstart and loopend are both inclusive, and are used only by the looped pull.
    int32_t loopstart;
    int32_t loopend;
    AudQueueRef queue;
    int32_t consumed;  // since the last report
};

// Converts m samples starting at sample index from, not at a byte offset. 16-bit data goes through
// the selected kernel, 8-bit data through a 256-way table lookup.
static void convertpcm(const uint8_t* data, int32_t width, int32_t from, int32_t m, float* out) {
    if (width == 2) {
        AUD_kernels().pcm16(m, data + 2 * static_cast<size_t>(from), out);
    } else {
        for (int32_t k = 0; k < m; ++k) out[k] = AUD_bytetable[data[from + k]];
    }
}

// A short last pull still answers n, and the end shows only on the next one. With 100 samples, pos
// 90 and n 64, it delivers 10 samples and 54 zeros, and the following pull returns -1.
static int32_t pullpcm(AudNode* node, int32_t n, float*, float* out) {
    auto* p = reinterpret_cast<PcmNode*>(node);
    if (p->pos >= p->count) return -1;
    const int32_t m = std::min(n, p->count - p->pos);
    convertpcm(p->data, p->width, p->pos, m, out);
    zerofill(out, m, n);
    p->pos += m;
    return n;
}

// Never ends. The samples before loopstart play once, because pos starts at 0. With a loop of
// 10..19, pos 15 and n 12, it copies 15..19, wraps to 10, copies 7 more and leaves pos at 17. It
// relies on makepcm having checked the loop: start <= end makes every pass copy at least one
// sample.
static int32_t pullpcmlooped(AudNode* node, int32_t n, float*, float* out) {
    auto* p = reinterpret_cast<PcmNode*>(node);
    for (int32_t done = 0; done < n;) {
        const int32_t m = std::min(n - done, p->loopend + 1 - p->pos);
        convertpcm(p->data, p->width, p->pos, m, out + done);
        done += m;
        p->pos += m;
        if (p->pos > p->loopend) p->pos = p->loopstart;
    }
    return n;
}

// Reports what was consumed since the last pull, then reads blocks until n samples are delivered or
// no block is available.
static int32_t pullpcmqueue(AudNode* node, int32_t n, float*, float* out) {
    auto* p = reinterpret_cast<PcmNode*>(node);
    const AudQueueRef& q = p->queue;
    // The report comes before any take, so the queue hears about the previous pull's samples
    // before it is asked for another block. report is optional; take was checked when the node was
    // built.
    if (q.ops->report) q.ops->report(q.queue, q.channel, p->consumed);
    p->consumed = 0;
    int32_t done = 0;
    while (done < n) {
        if (p->pos >= p->count) {
            const uint8_t* data = nullptr;
            int32_t bytes = 0, count = 0;
            if (!q.ops->take(q.queue, q.channel, &data, &bytes, &count)) break;
            p->data = data;
            // The stated count is cut to what the bytes can hold: 101 bytes of 16-bit data give at
            // most 50 samples. A null or empty block gets count 0, and the loop goes straight on
            // to the next take.
            p->count = std::clamp(count, 0, data ? std::max(bytes, 0) / p->width : 0);
            p->pos = 0;
            continue;
        }
        const int32_t m = std::min(n - done, p->count - p->pos);
        convertpcm(p->data, p->width, p->pos, m, out + done);
        done += m;
        p->pos += m;
        p->consumed += m;
    }
    // Answers 0 and not -1, because a queue without a block may have one at a later pull.
    if (done == 0) return 0;
    zerofill(out, done, n);
    return n;
}

// Has to agree with kindgroup about which kinds are 16-bit, since the width chosen here also sets
// how many samples fit in the data.
static int32_t widthof(int32_t kind) { return kind == AUD_KIND_PCM16 || kind == 7 ? 2 : 1; }

// end is inclusive, so for 100 samples 99 is the highest valid value. An empty sample has no valid
// loop.
static bool loopvalid(int32_t start, int32_t end, int32_t count) { return start >= 0 && start <= end && end < count; }

// variant indexes pulls and must be 0..2. A queue source keeps count and pos at 0, so its first
// pull begins by taking a block. The sample data is referenced, not copied, and has to outlive the
// node.
static AudNode* makepcm(const AudSourceArgs& a, int32_t variant, AudNodeCtor ctor) {
    static constexpr AudPull pulls[3] = {pullpcm, pullpcmlooped, pullpcmqueue};
    if (variant == AUD_SOURCE_QUEUE && (!a.queue.ops || !a.queue.ops->take)) return nullptr;
    auto* p = makenode<PcmNode>(pulls[variant], ctor);
    if (!p) return nullptr;
    p->width = widthof(a.kind);
    p->queue = a.queue;
    if (variant != AUD_SOURCE_QUEUE) {
        p->data = a.data;
        p->count = std::clamp(a.count, 0, a.data ? std::max(a.bytes, 0) / p->width : 0);
        p->loopstart = a.loopstart;
        p->loopend = a.loopend;
        // Loop points outside the sample play it unlooped.
        if (variant == AUD_SOURCE_LOOPED && !loopvalid(a.loopstart, a.loopend, p->count)) p->h.pull = pullpcm;
    }
    return &p->h;
}

// An AudNodeCtor receives only the user pointer, so each variant needs a function of its own,
// which also gives it a distinct identity.
static AudNode* pcmmemory(const void* user) { return makepcm(*static_cast<const AudSourceArgs*>(user), 0, pcmmemory); }
static AudNode* pcmlooped(const void* user) { return makepcm(*static_cast<const AudSourceArgs*>(user), 1, pcmlooped); }
static AudNode* pcmqueue(const void* user) { return makepcm(*static_cast<const AudSourceArgs*>(user), 2, pcmqueue); }

// ---- ADPCM ----

struct AdpcmNode {
    AudNode h;
    const uint8_t* data;  // the blocks (behind the history words of a queue block)
    int32_t count;        // samples in the data
    int32_t pos;          // index of the next sample to deliver
    // Runs ahead of pos: it already points past the block held in dec while that block is being
    // delivered.
    int32_t block;        // next block to decode
    // Decoder history, the last decoded sample and the one before it. Each block is decoded from
    // the history its predecessor left, so blocks can't be entered at random without restoring it.
    float h1, h2;
    float dec[28];
    // dec[decpos..declen) is decoded but not yet delivered. Equal values mean the next sample
    // needs a new block.
    int32_t decpos, declen;
    int32_t loopstart, loopend;
    // History as it stood on entry to the block that holds loopstart; valid once saved is set.
    float saveh1, saveh2;
    bool saved;
    AudQueueRef queue;
    int32_t consumed;
};

// Copies the bytes because p may be unaligned. The value is read in the machine's own byte order.
static int16_t reads16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Decodes one 15-byte block into 28 samples; block 3, for example, starts at byte 45. The history
// is copied back from the kernel's state for the next call, and anything left in dec is discarded.
static void decodeblock(AdpcmNode* a) {
    AudAdpcmState st{a->data + 15 * static_cast<size_t>(a->block), a->dec, 1, a->h1, a->h2};
    AUD_kernels().adpcm(&st);
    a->h1 = st.h1;
    a->h2 = st.h2;
    a->block += 1;
    a->decpos = 0;
    a->declen = 28;
}

// Delivers up to m samples of the current data from the decoded block, decoding the next when used up.
static int32_t deliveradpcm(AdpcmNode* a, int32_t m, float* out) {
    int32_t done = 0;
    while (done < m && a->pos < a->count) {
        if (a->decpos >= a->declen) decodeblock(a);
        // The third limit drops the padding of the last block: with 30 samples, the second block
        // decodes 28 but delivers only 2.
        const int32_t k = std::min({m - done, a->declen - a->decpos, a->count - a->pos});
        std::memcpy(out + done, a->dec + a->decpos, sizeof(float) * static_cast<size_t>(k));
        done += k;
        a->decpos += k;
        a->pos += k;
    }
    return done;
}

static int32_t pulladpcm(AudNode* node, int32_t n, float*, float* out) {
    auto* a = reinterpret_cast<AdpcmNode*>(node);
    if (a->pos >= a->count) return -1;
    zerofill(out, deliveradpcm(a, n, out), n);
    return n;
}

// Needs a loop that makeadpcm has checked. Blocks are decoded whole, so a loop start inside a
// block means decoding from the start of that block. For loopstart 40, the loop block is 1 and 12
// of its samples are skipped on each return.
static int32_t pulladpcmlooped(AudNode* node, int32_t n, float*, float* out) {
    auto* a = reinterpret_cast<AdpcmNode*>(node);
    const int32_t loopblock = a->loopstart / 28;
    for (int32_t done = 0; done < n;) {
        if (a->pos > a->loopend) {
            // Back to the loop block with the history saved there, skipping its samples before the loop.
            a->h1 = a->saveh1;
            a->h2 = a->saveh2;
            a->block = loopblock;
            decodeblock(a);
            a->decpos = a->loopstart - 28 * loopblock;
            a->pos = a->loopstart;
        }
        if (a->decpos >= a->declen) {
            // The first arrival at the loop block is the only time its true preceding history is
            // at hand, so it must be saved before decodeblock overwrites it. A wrap can't come
            // earlier, because loopend is never before loopstart.
            if (a->block == loopblock && !a->saved) {
                a->saveh1 = a->h1;
                a->saveh2 = a->h2;
                a->saved = true;
            }
            decodeblock(a);
        }
        const int32_t k = std::min({n - done, a->declen - a->decpos, a->loopend + 1 - a->pos});
        std::memcpy(out + done, a->dec + a->decpos, sizeof(float) * static_cast<size_t>(k));
        a->decpos += k;
        a->pos += k;
        done += k;
    }
    return n;
}

static int32_t pulladpcmqueue(AudNode* node, int32_t n, float*, float* out) {
    auto* a = reinterpret_cast<AdpcmNode*>(node);
    const AudQueueRef& q = a->queue;
    if (q.ops->report) q.ops->report(q.queue, q.channel, a->consumed);
    a->consumed = 0;
    int32_t done = 0;
    while (done < n) {
        if (a->pos >= a->count) {
            const uint8_t* data = nullptr;
            int32_t bytes = 0, count = 0;
            if (!q.ops->take(q.queue, q.channel, &data, &bytes, &count)) break;
            // Each block begins with its history: the last sample before it, then the one before that.
            const int32_t blocks = data && bytes >= 4 ? (bytes - 4) / 15 : 0;
            a->count = std::clamp(count, 0, blocks * 28);
            a->h1 = a->count ? reads16(data) : 0.0f;
            a->h2 = a->count ? reads16(data + 2) : 0.0f;
            a->data = data ? data + 4 : nullptr;
            a->pos = 0;
            a->block = 0;
            // Marks dec as used up, so that samples left from the previous queue block aren't
            // played as part of this one.
            a->decpos = a->declen = 0;
            continue;
        }
        const int32_t k = deliveradpcm(a, n - done, out + done);
        done += k;
        a->consumed += k;
    }
    if (done == 0) return 0;
    zerofill(out, done, n);
    return n;
}

static AudNode* makeadpcm(const AudSourceArgs& s, int32_t variant, AudNodeCtor ctor) {
    static constexpr AudPull pulls[3] = {pulladpcm, pulladpcmlooped, pulladpcmqueue};
    if (variant == AUD_SOURCE_QUEUE && (!s.queue.ops || !s.queue.ops->take)) return nullptr;
    auto* a = makenode<AdpcmNode>(pulls[variant], ctor);
    if (!a) return nullptr;
    a->queue = s.queue;
    if (variant != AUD_SOURCE_QUEUE) {
        a->data = s.data;
        // Dividing before multiplying leaves out a partial block at the end: 50 bytes give 3
        // blocks, or 84 samples.
        a->count = std::clamp(s.count, 0, s.data ? std::max(s.bytes, 0) / 15 * 28 : 0);
        a->loopstart = s.loopstart;
        a->loopend = s.loopend;
        if (variant == AUD_SOURCE_LOOPED && !loopvalid(s.loopstart, s.loopend, a->count)) a->h.pull = pulladpcm;
    }
    return &a->h;
}

static AudNode* adpcmmemory(const void* user) { return makeadpcm(*static_cast<const AudSourceArgs*>(user), 0, adpcmmemory); }
static AudNode* adpcmlooped(const void* user) { return makeadpcm(*static_cast<const AudSourceArgs*>(user), 1, adpcmlooped); }
static AudNode* adpcmqueue(const void* user) { return makeadpcm(*static_cast<const AudSourceArgs*>(user), 2, adpcmqueue); }

// ---- speech ----

struct Speech432Node {
    AudNode h;
    // state.left counts the samples of the decoded frame still to deliver, so reading resumes at
    // AUD_SPEECH_FRAME - left.
    AudSpeechState state;
    int32_t count;  // samples of the data (of the block, from a queue)
    int32_t pos;
    AudQueueRef queue;
    int32_t consumed;
};

// Up to m samples of the decoded speech; frames decode as the previous one is used up, and a frame
// needed after the data's last bit ends the data.
static int32_t deliver432(Speech432Node* s, int32_t m, float* out) {
    int32_t done = 0;
    while (done < m && s->pos < s->count) {
        if (s->state.left == 0) {
            if (!AUD_bitsleft(&s->state.bits)) {
                // Pulling count down to pos makes the callers see the data as finished: pull432
                // then answers -1, and the queue pull takes its next block.
                s->count = s->pos;
                break;
            }
            AUD_speechframe(&s->state);
        }
        const int32_t k = std::min({m - done, s->state.left, s->count - s->pos});
        std::memcpy(out + done, s->state.frame + (AUD_SPEECH_FRAME - s->state.left), sizeof(float) * static_cast<size_t>(k));
        s->state.left -= k;
        s->pos += k;
        done += k;
    }
    return done;
}

static int32_t pull432(AudNode* node, int32_t n, float*, float* out) {
    auto* s = reinterpret_cast<Speech432Node*>(node);
    if (s->pos >= s->count) return -1;
    const int32_t done = deliver432(s, n, out);
    // The bits can run out before the stated count does. Without this check such a pull would be
    // passed on as a full buffer of silence.
    if (done == 0) return -1;
    zerofill(out, done, n);
    return n;
}

// The speech queue sources' pull: reports what was consumed since the last pull, then delivers
// (deliver(node, m, out) answers how many) until n samples are out or no block is available;
// begin(node, data, bytes, count) starts each block taken.
template <typename Node, typename Begin, typename Deliver>
static int32_t pullspeechqueue(Node* s, int32_t n, float* out, Begin begin, Deliver deliver) {
    const AudQueueRef& q = s->queue;
    if (q.ops->report) q.ops->report(q.queue, q.channel, s->consumed);
    s->consumed = 0;
    int32_t done = 0;
    while (done < n) {
        if (s->pos >= s->count) {
            const uint8_t* data = nullptr;
            int32_t bytes = 0, count = 0;
            if (!q.ops->take(q.queue, q.channel, &data, &bytes, &count)) break;
            s->pos = 0;
            begin(s, data, bytes, count);
            continue;
        }
        const int32_t k = deliver(s, n - done, out + done);
        done += k;
        s->consumed += k;
    }
    if (done == 0) return 0;
    zerofill(out, done, n);
    return n;
}

// Each block: a first byte that says whether a header follows (which resets the decoder) or the bits
// go on with the coefficients and history kept; then the bits.
static int32_t pull432queue(AudNode* node, int32_t n, float*, float* out) {
    auto begin = [](Speech432Node* s, const uint8_t* data, int32_t bytes, int32_t count) {
        // The count is not limited by the byte size here, because deliver432 stops by itself when
        // the bits run out. More than one byte is required since the first is only the flag.
        s->count = data && bytes > 1 ? std::max(count, 0) : 0;
        // An empty block leaves the decoder untouched, so a following block can still continue
        // from it.
        if (s->count == 0) return;
        if (data[0]) AUD_speechheader(data + 1, bytes - 1, &s->state);
        else AUD_speechcontinue(data + 1, bytes - 1, &s->state);
    };
    return pullspeechqueue(reinterpret_cast<Speech432Node*>(node), n, out, begin, deliver432);
}

// Serves only the memory and queue variants; sourcetable has no looped entry for this kind. Memory
// data is taken to start with a header, while queue blocks set up the decoder as they arrive.
static AudNode* speech432(const AudSourceArgs& a, int32_t variant, AudNodeCtor ctor) {
    if (variant == AUD_SOURCE_QUEUE && (!a.queue.ops || !a.queue.ops->take)) return nullptr;
    auto* s = makenode<Speech432Node>(variant == AUD_SOURCE_QUEUE ? pull432queue : pull432, ctor);
    if (!s) return nullptr;
    s->queue = a.queue;
    if (variant != AUD_SOURCE_QUEUE) {
        AUD_speechheader(a.data, a.data ? a.bytes : 0, &s->state);
        s->count = std::max(a.count, 0);
    }
    return &s->h;
}

static AudNode* speech432memory(const void* user) {
    return speech432(*static_cast<const AudSourceArgs*>(user), AUD_SOURCE_MEMORY, speech432memory);
}
static AudNode* speech432queue(const void* user) {
    return speech432(*static_cast<const AudSourceArgs*>(user), AUD_SOURCE_QUEUE, speech432queue);
}

struct Speech160Node {
    AudNode h;
    AudLpcState state;
    // The current block's decoded samples. Decoding happens once, when the block is taken, and
    // delivery only copies from here.
    float frame[AUD_LPC_FRAME];
    int32_t count, pos;
    AudQueueRef queue;
    int32_t consumed;
};

// One 13-byte frame a block.
static int32_t pull160queue(AudNode* node, int32_t n, float*, float* out) {
    auto begin = [](Speech160Node* s, const uint8_t* data, int32_t bytes, int32_t count) {
        // A block shorter than a frame counts as empty. A count below the frame length plays only
        // the first part of the frame.
        s->count = data && bytes >= AUD_LPC_FRAMEBYTES ? std::clamp(count, 0, AUD_LPC_FRAME) : 0;
        if (s->count) AUD_lpcframe(data, s->frame, &s->state);
    };
    auto deliver = [](Speech160Node* s, int32_t m, float* to) {
        const int32_t k = std::min(m, s->count - s->pos);
        std::memcpy(to, s->frame + s->pos, sizeof(float) * static_cast<size_t>(k));
        s->pos += k;
        return k;
    };
    return pullspeechqueue(reinterpret_cast<Speech160Node*>(node), n, out, begin, deliver);
}

static AudNode* speech160queue(const void* user) {
    const auto& a = *static_cast<const AudSourceArgs*>(user);
    if (!a.queue.ops || !a.queue.ops->take) return nullptr;
    auto* s = makenode<Speech160Node>(pull160queue, speech160queue);
    if (!s) return nullptr;
    s->queue = a.queue;
    // Done once for the node; the same state is then handed to each frame, so it carries over from
    // block to block.
    AUD_lpcreset(&s->state);
    return &s->h;
}

// Indexed by kind group × 3 + variant.
static const AudNodeCtor sourcetable[5][3] = {
    {pcmmemory, pcmlooped, pcmqueue},         // 8-bit
    {pcmmemory, pcmlooped, pcmqueue},         // 16-bit
    {adpcmmemory, adpcmlooped, adpcmqueue},   // ADPCM
    {speech432memory, nullptr, speech432queue},  // speech, 432 samples a frame
    {nullptr, nullptr, speech160queue},          // speech, 160 samples a frame
};

// Gives the row of sourcetable.
static int32_t kindgroup(int32_t kind) {
    switch (kind) {
    case AUD_KIND_PCM16:
    case 7: return 1;
    case AUD_KIND_ADPCM: return 2;
    case AUD_KIND_SPEECH432: return 3;
    case AUD_KIND_SPEECH160: return 4;
    default: return 0;  // anything else plays as 8-bit
    }
}

// ---- chain ----

static AudNode** rolefor(AudMixVoice* voice, int32_t order) {
    switch (order) {
    case AUD_ORDER_LOWPASS: return &voice->lowpass;
    case AUD_ORDER_RESAMPLER: return &voice->resampler;
    case AUD_ORDER_STRETCH: return &voice->stretch;
    default: return &voice->source;
    }
}

// A null ctor, as the empty places in sourcetable give, or a failed build leaves the chain as it
// was. Adding a resampler (1) to low-pass (0) and source (3) places it between them, so the
// low-pass pulls it and it pulls the source.
AudNode* AUD_nodeadd(AudMixVoice* voice, AudNodeCtor ctor, const void* user, int32_t order) {
    AudNode* node = ctor ? ctor(user) : nullptr;
    if (!node) return nullptr;
    node->order = order;
    AudNode** at = &voice->head;
    while (*at && (*at)->order < order) at = &(*at)->next;
    node->next = *at;
    *at = node;
    AudNode** role = rolefor(voice, order);
    // With several nodes of one order, the role stays with the first one added.
    if (!*role) *role = node;
    return node;
}

void AUD_noderemove(AudMixVoice* voice, AudNodeCtor ctor) {
    // at points to the link itself, so the head and later nodes unlink in the same way.
    for (AudNode** at = &voice->head; *at; at = &(*at)->next) {
        AudNode* node = *at;
        if (node->ctor != ctor) continue;
        *at = node->next;
        // A role left pointing at the freed node would be taken by the setters for a live one.
        AudNode** role = rolefor(voice, node->order);
        if (*role == node) *role = nullptr;
        AUD_free(node);
        return;
    }
}

void AUD_nodefreeall(AudMixVoice* voice) {
    while (AudNode* node = voice->head) {
        // next has to be read before the node is freed.
        voice->head = node->next;
        AUD_free(node);
    }
    voice->source = voice->stretch = voice->resampler = voice->lowpass = nullptr;
}

int32_t AUD_sourceadd(AudMixVoice* voice, const AudSourceArgs& args) {
    // Keeps the table index in range; values outside 0..2 take the nearest variant.
    const int32_t variant = std::clamp(args.variant, 0, 2);
    const AudNodeCtor ctor = sourcetable[kindgroup(args.kind)][variant];
    return AUD_nodeadd(voice, ctor, &args, AUD_ORDER_SOURCE) ? 0 : -1;
}

int32_t AUD_nodepull(AudMixVoice* voice, int32_t n, float* scratch, float* out) {
    // A voice without nodes answers as ended.
    if (!voice->head) return -1;
    return voice->head->pull(voice->head, n, scratch, out);
}

// ---- resampler ----

// The buffer it interpolates in: [0] the input before the held one, [1] the held input (the last one
// pulled), then the new inputs. The position counts from [0] in 16.16.
struct ResamplerNode {
    // step and position are 16.16 fixed point, so 0x10000 is one input per output. prev and held
    // become scratch[0] and scratch[1] of the next block.
    AudNode h;
    uint32_t step;
    uint64_t position;
    float prev, held;
};

static constexpr uint64_t RESAMPLE_START = uint64_t{2} << 16;  // the first input not yet pulled

static int32_t pullresampler(AudNode* node, int32_t n, float* scratch, float* out) {
    auto* r = reinterpret_cast<ResamplerNode*>(node);
    for (int32_t done = 0; done < n;) {
        // Working in blocks bounds the use of scratch: 256 outputs at the top step of 8.0 need
        // about 2048 inputs.
        const int32_t m = std::min(n - done, AUD_BLOCKFRAMES);
        // The inputs up to the last output's interpolation source; one at a fraction of 0 needs
        // no right-hand neighbour.
        const uint64_t last = r->position + static_cast<uint64_t>(m - 1) * r->step;
        // From position 2.0 at step 1.5, 4 outputs end at 6.5, which reads [6] and [7]. That gives
        // 6 + 1 - 1 = 6 inputs, stored in [2..7]. At small steps the result can be 0 or less, and
        // the two held samples are enough.
        const int32_t inputs = static_cast<int32_t>(last >> 16) + ((last & 0xFFFF) ? 1 : 0) - 1;
        scratch[0] = r->prev;
        scratch[1] = r->held;
        if (inputs > 0) {
            // The chain below gets a null scratch because this buffer is in use as its output.
            const int32_t got = r->h.next->pull(r->h.next, inputs, nullptr, scratch + 2);
            if (got <= 0) {
                // Nothing has been stored yet, so after a starved pull the next one resumes from
                // the same position. Once some output exists, the rest is zeroed and the condition
                // shows on a later pull.
                if (done == 0) return got;
                zerofill(out, done, n);
                return n;
            }
        }
        // The interpolation still reads the neighbour (times 0) of an output at fraction 0.
        scratch[std::max(inputs, 0) + 2] = scratch[std::max(inputs, 0) + 1];
        const uint64_t end = AUD_kernels().resample(m, scratch, out + done, r->position, r->step);
        if (inputs > 0) {
            // The last two inputs move to the front and the position moves back by as much. At
            // step 0.25, an end of 2.5 after 2 inputs becomes 0.5, between the two kept samples,
            // which is why two are kept and not one.
            r->prev = scratch[inputs];
            r->held = scratch[inputs + 1];
            r->position = end - (static_cast<uint64_t>(inputs) << 16);
        } else {
            r->position = end;
        }
        done += m;
    }
    return n;
}

static AudNode* resampler(const void*) {
    auto* r = makenode<ResamplerNode>(pullresampler, resampler);
    if (!r) return nullptr;
    r->step = 0x10000;
    r->position = RESAMPLE_START;
    return &r->h;
}

// Removing the node at 1.0 also drops its held samples, so a later step starts with a new node.
int32_t AUD_setstep(AudMixVoice* voice, int32_t step) {
    if (step > 0x80000) step = 0x80000;
    if (step <= 0) step = 1;
    if (step == 0x10000) {
        AUD_noderemove(voice, resampler);
        return 0;
    }
    auto* r = reinterpret_cast<ResamplerNode*>(voice->resampler);
    if (!r) {
        r = reinterpret_cast<ResamplerNode*>(AUD_nodeadd(voice, resampler, nullptr, AUD_ORDER_RESAMPLER));
        if (!r) return -1;
    }
    const uint32_t old = r->step, now = static_cast<uint32_t>(step);
    // A change across or touching 1.0 starts the interpolation afresh.
    if ((old >= 0x10000 || now >= 0x10000) && (old <= 0x10000 || now <= 0x10000)) {
        r->position = RESAMPLE_START;
        r->prev = r->held = 0.0f;
    }
    r->step = now;
    return 0;
}

// ---- low-pass ----

struct LowpassNode {
    AudNode h;
    float c;
    // Last output, carried from one pull to the next so the filter runs on without a break.
    float y;
};

static int32_t pulllowpass(AudNode* node, int32_t n, float* scratch, float* out) {
    auto* l = reinterpret_cast<LowpassNode*>(node);
    // scratch is handed on because a resampler may sit below. The samples land in out and are
    // filtered in place.
    const int32_t got = l->h.next->pull(l->h.next, n, scratch, out);
    if (got <= 0) return got;
    float y = l->y;
    const float c = l->c, keep = 1.0f - c;
    for (int32_t k = 0; k < n; ++k) {
        // With c 0.25 and y 0, a steady input of 1 gives 0.25, then 0.4375, closing in on 1.
        y = keep * y + c * out[k];
        out[k] = y;
    }
    l->y = y;
    return got;
}

static AudNode* lowpass(const void*) { return reinterpret_cast<AudNode*>(makenode<LowpassNode>(pulllowpass, lowpass)); }

int32_t AUD_setlowpass(AudMixVoice* voice, float c) {
    // Written as a negation so that a NaN also removes the node. Changing c on an existing node
    // keeps its y.
    if (!(c < 1.0f)) {
        AUD_noderemove(voice, lowpass);
        return 0;
    }
    if (!voice->lowpass && !AUD_nodeadd(voice, lowpass, nullptr, AUD_ORDER_LOWPASS)) return -1;
    reinterpret_cast<LowpassNode*>(voice->lowpass)->c = c;
    return 0;
}

// ---- time stretch ----

// Input is held in a window around the read position: up to HISTORY samples before it (a repeat
// reaches back) and a segment's look-ahead after it.
static constexpr int32_t STRETCH_HISTORY = 256;
// The largest segment is 510 samples and the longest look-ahead 1020, so with 256 of history the
// window holds at most 1276.
static constexpr int32_t STRETCH_INPUT = 2048;
static constexpr int32_t STRETCH_PENDING = 1024;  // a repeat plays 2S

struct StretchNode {
    AudNode h;
    // Points into the caller's stretch data, which must stay in place as long as the node.
    const uint8_t* lags;
    int32_t lagcount;
    int32_t lag;          // next lag byte
    int32_t segment;      // S
    uint32_t covered;     // input samples the data covers
    uint32_t used;        // input samples used by segments
    float ratio;
    // Input samples used minus ratio times output samples played. Each segment picks the choice
    // that keeps this nearest to 0.
    float error;
    bool ended;           // the chain below has ended
    int32_t rp, len;      // read position and fill of in
    int32_t outpos, outlen;
    float in[STRETCH_INPUT];
    float pending[STRETCH_PENDING];
};

// Once false, playback goes on unstretched. The segment > 0 test also keeps crossfade from
// dividing by 0.
static bool stretching(const StretchNode* s) {
    return s->segment > 0 && s->lag < s->lagcount && s->used < s->covered;
}

// Makes at least need samples available from rp: 1 when they are, 0 when the chain is starved, -1
// when it has ended.
static int32_t fillinput(StretchNode* s, int32_t need) {
    // Drops old input but keeps 256 samples before rp. With rp 300 and len 500, 44 go, leaving rp
    // 256 and len 456; a need of 300 then pulls 100 more.
    if (s->rp > STRETCH_HISTORY) {
        const int32_t drop = s->rp - STRETCH_HISTORY;
        std::memmove(s->in, s->in + drop, sizeof(float) * static_cast<size_t>(s->len - drop));
        s->len -= drop;
        s->rp -= drop;
    }
    const int32_t want = need - (s->len - s->rp);
    if (want <= 0) return 1;
    const int32_t got = s->h.next->pull(s->h.next, want, nullptr, s->in + s->len);
    if (got < 0) {
        s->ended = true;
        return -1;
    }
    if (got == 0) return 0;
    // Any positive answer means all want samples were written, with zeros where the data ran out.
    s->len += want;
    return 1;
}

// The weight starts at 0 and stops one step short of 1: for 4 samples 0, 0.25, 0.5, 0.75. The
// sample after to's range then carries on without a jump.
static void crossfade(const float* from, const float* to, int32_t count, float* out) {
    const float step = 1.0f / static_cast<float>(count);
    for (int32_t k = 0; k < count; ++k) {
        const float w = static_cast<float>(k) * step;
        out[k] = from[k] * (1.0f - w) + to[k] * w;
    }
}

// Plays one segment into pending: 1, or what fillinput answered.
static int32_t playsegment(StretchNode* s) {
    const int32_t S = s->segment;
    const float x = s->ratio, e = s->error;
    const float c = x * static_cast<float>(S);
    const float d = static_cast<float>(S) + e - c;
    const int32_t r = s->lags[s->lag] + S / 2;
    const bool faster = x >= 1.0f;
    const int32_t got = fillinput(s, faster ? r + S : 2 * S);
    if (got <= 0) return got;
    // Taken after fillinput, which may have shifted the window.
    const float* at = s->in + s->rp;
    int32_t advance = S, lags = 1;
    float next = d;
    bool plain = true;
    s->outpos = 0;
    s->outlen = S;
    if (faster) {
        const float f = e + static_cast<float>(r + S) - c;
        if (std::fabs(d) >= std::fabs(f)) {
            // Fades from the current position to the one r samples on, leaving r samples of input
            // out; reading continues after the second range.
            crossfade(at, at + r, S, s->pending);
            advance = r + S;
            next = f;
            plain = false;
        }
    } else if (s->lag + 1 < s->lagcount && s->rp + S - r >= 0) {
        const float f = e + static_cast<float>(2 * S - r) - 2.0f * c;
        if (std::fabs(d) >= std::fabs(f)) {
            std::memcpy(s->pending, at, sizeof(float) * static_cast<size_t>(S));
            // Fades from the natural continuation to the samples r earlier. At ratio 0.5 with S
            // 100 and r 100, 200 samples play for 100 of input and the error stays 0.
            crossfade(at + S, at + S - r, S, s->pending + S);
            s->outlen = 2 * S;
            advance = 2 * S - r;
            lags = 2;
            next = f;
            plain = false;
        }
    }
    if (plain) std::memcpy(s->pending, at, sizeof(float) * static_cast<size_t>(S));
    s->rp += advance;
    s->used += static_cast<uint32_t>(advance);
    s->lag += lags;
    s->error = next;
    return 1;
}

static int32_t pullstretch(AudNode* node, int32_t n, float*, float* out) {
    auto* s = reinterpret_cast<StretchNode*>(node);
    int32_t done = 0;
    while (done < n) {
        // Pending output precedes everything still in the window, so it has to go out first.
        if (s->outpos < s->outlen) {
            const int32_t k = std::min(n - done, s->outlen - s->outpos);
            std::memcpy(out + done, s->pending + s->outpos, sizeof(float) * static_cast<size_t>(k));
            s->outpos += k;
            done += k;
            continue;
        }
        // Look-ahead that no further segment will use is copied unchanged. It must be emptied
        // before the direct pull below, or samples would come out of order.
        if (s->rp < s->len && (s->ended || !stretching(s))) {
            const int32_t k = std::min(n - done, s->len - s->rp);
            std::memcpy(out + done, s->in + s->rp, sizeof(float) * static_cast<size_t>(k));
            s->rp += k;
            done += k;
            continue;
        }
        if (s->ended) break;
        if (!stretching(s)) {
            // Past the covered samples: pass through.
            const int32_t got = s->h.next->pull(s->h.next, n - done, nullptr, out + done);
            if (got < 0) s->ended = true;
            if (got > 0) done = n;
            break;
        }
        if (playsegment(s) <= 0) break;
    }
    if (done == 0) return s->ended ? -1 : 0;
    zerofill(out, done, n);
    return n;
}

struct StretchData {
    const uint8_t* data;
    int32_t bytes;
};

static AudNode* stretch(const void* user) {
    const auto* d = static_cast<const StretchData*>(user);
    auto* s = makenode<StretchNode>(pullstretch, stretch);
    if (!s) return nullptr;
    s->ratio = 1.0f;
    // Byte 1: half the segment; bytes 2..5: the input samples covered; then one lag byte per segment.
    // Data too short for the header leaves the node passing samples through.
    if (d->data && d->bytes >= 6) {
        // The doubling keeps S even, so S / 2 in playsegment is exact.
        s->segment = 2 * d->data[1];
        std::memcpy(&s->covered, d->data + 2, 4);
        s->lags = d->data + 6;
        s->lagcount = d->bytes - 6;
    }
    return &s->h;
}

int32_t AUD_stretchadd(AudMixVoice* voice, const uint8_t* data, int32_t bytes) {
    // user lives only for this call; the constructor copies its fields, keeping a pointer to data
    // but not to user.
    const StretchData user{data, bytes};
    return AUD_nodeadd(voice, stretch, &user, AUD_ORDER_STRETCH) ? 0 : -1;
}

// 6144 gives 1.5. A new ratio applies from the next segment, as samples already in pending play
// out as they are. The ctor check is what makes the cast valid, so null and other nodes are
// ignored.
void AUD_settimescale(AudNode* node, int32_t t) {
    if (!node || node->ctor != stretch) return;
    reinterpret_cast<StretchNode*>(node)->ratio = std::clamp(static_cast<float>(t) / 4096.0f, 0.5f, 2.0f);
}

// Answers 1.0, normal speed, for null or a node of another kind.
float AUD_timescale(const AudNode* node) {
    return node && node->ctor == stretch ? reinterpret_cast<const StretchNode*>(node)->ratio : 1.0f;
}
