/*
 * Plays queued parts of tagged audio chunks through a voice of one to four channels per stream.
 * AUD_streamservice, a pass hook present while a stream is open, takes chunks from a stream's tap,
 * turns headers into formats and pushes data into a block queue that the mixer voices read. The
 * queue calls back with samples played, which retires finished parts, and with released blocks,
 * whose chunks go back to the tap. A stream's state sits in the caller's buffer and is reached
 * through a slot table; the calls that change it take the engine lock. A stream is opened first,
 * then given parts; stopping empties it but keeps it open, closing also gives up the slot.
 */
#include "audio/audiostreams.h"

#include "audio/audioengine.h"
#include "audio/audioheap.h"
#include "audio/blockqueue.h"
#include "audio/mixer.h"
#include "audio/taglist.h"
#include "audio/voicenodes.h"
#include "audio/voices.h"
#include "engine/streams.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The format a header describes. The stretch pointers own AUD_alloc memory, so a plain copy of a
// Format must be followed by clearing one side, as adoptlast does.
struct Format {
    int32_t rate, channels, kind, revision, bendrange, send;
    int32_t pan[4];
    const uint8_t* stretch[4];  // copies in engine memory
    int32_t stretchbytes[4];
};

// Stretch tables are left out of the comparison; newstretch in the stream stands in for them, so a
// header that brings a table counts as a change even when all else matches.
bool sameformat(const Format& a, const Format& b) {
    return a.rate == b.rate && a.channels == b.channels && a.kind == b.kind && a.revision == b.revision &&
           a.bendrange == b.bendrange && a.send == b.send && std::equal(a.pan, a.pan + 4, b.pan);
}

// One queued part, from its queueing until its samples have played. The counts played, total and
// unplayed are samples per channel, and firstblock stays -1 until a data block of the part reaches
// the queue, which AUD_streamstatus reads as "not begun".
struct Part {
    uint32_t request;
    int32_t handle;
    int32_t firstblock, lastblock;
    int32_t bytespersecond;
    int64_t played, total, unplayed;
    int32_t chunks;
    uint32_t count;     // the SCCl count: recorded only
    int16_t prebuffer;  // ms; below 0 holds
};

// State 0 is idle, 1 plays the current format, and 2 lets the queue run dry before the format in
// last replaces current. Parts before index feeding have had their end chunk read; the part at
// feeding receives the chunks now coming in. If feeding equals parts, no part is open for data.
struct Stream {
    StreamTap* tap;
    int32_t slot;
    int32_t handle;     // the voice's sound handle, -1 none
    int32_t queue;
    int32_t serial;
    int32_t state;
    int32_t maxparts, parts, feeding;
    bool borrowed, matrixset, skipping;
    int8_t matrix[16];
    Format current, last;
    bool newstretch;
    VoiceParams params;
    int32_t volume;
    Part* part;
    int32_t voicestarts;
};

constexpr int32_t FIXEDSIZE = 172, PARTSIZE = 44, BLOCKSIZE = 24, SLACK = 96;
const uint32_t TAG_HEADER = CHUNK_TAG("SCHl"), TAG_COUNT = CHUNK_TAG("SCCl"), TAG_DATA = CHUNK_TAG("SCDl"),
               TAG_END = CHUNK_TAG("SCEl");

Stream* streams[AUD_STREAMS];
int32_t openstreams;

// Built byte by byte, so the payload needs no alignment.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

Stream* streamat(int32_t slot) { return slot >= 0 && slot < AUD_STREAMS ? streams[slot] : nullptr; }

// May run on a format without tables: AUD_free answers null with an error code and touches
// nothing.
void freestretch(Format& f) {
    for (int32_t c = 0; c < 4; ++c) {
        AUD_free(const_cast<uint8_t*>(f.stretch[c]));
        f.stretch[c] = nullptr;
        f.stretchbytes[c] = 0;
    }
}

// The values a header keeps where it carries no tag for them.
Format defaults() {
    Format f{};
    f.rate = 22050;
    f.channels = 1;
    f.kind = AUD_KIND_PCM16;
    return f;
}

// Compressed kinds scale by 256ths of a byte per sample: 22050 Hz mono gives 44100 as 16-bit PCM
// but 22050 × 136 / 256 = 11714 as ADPCM. A kind without a case gives 0, which makes turn skip the
// prebuffer test.
int64_t bytespersecond(const Format& f) {
    const int64_t base = int64_t{f.rate} * f.channels;
    switch (f.kind) {
    case AUD_KIND_PCM16:
    case 7: return base * 2;
    case AUD_KIND_PCM8: return base;
    case AUD_KIND_ADPCM: return base * 136 / 256;
    case AUD_KIND_SPEECH432: return base * 51 / 256;
    default: return 0;
    }
}

// ---- the stream voice ----

void stopvoice(Stream& s) {
    // The voice stops before the queue it reads from. The handle then goes to -1, which makes
    // ondata drop data and lets onheader start a new voice.
    if (s.handle >= 0) AUD_stopsound(s.handle);
    AUD_queuestop(s.queue);
    s.handle = -1;
}

// Starts a voice for the current format and returns 0 or a negative code. The handle is stored
// only at the end, so a caller that had none still has none after a failure. The first channel
// plays on voice v, the others on the voices listed in its secondaries.
int32_t startvoice(Stream& s) {
    AudEngine& engine = AUD_engine();
    const Format& f = s.current;
    int32_t handle = 0;
    const int32_t v = AUD_allocvoices(f.channels, 101, &handle);
    if (v < 0) return v;
    AudVoice& voice = engine.voices[v];
    const VoiceParams& vp = s.params;
    voice.basecents = 0;
    voice.basevolume = 127;
    voice.pan = 64;
    voice.callerpan = static_cast<uint8_t>(std::clamp<int32_t>(vp.pan, 0, 127));
    voice.bendrange = static_cast<int16_t>(std::clamp(f.bendrange, -300, 300) * 100);
    voice.regionsend = static_cast<uint8_t>(std::clamp(f.send, 0, 127));
    voice.callersend = static_cast<uint8_t>(std::clamp<int32_t>(vp.send, 0, 127));
    // Levels carry 16 fraction bits, so volume 127 becomes 127 << 16.
    voice.level = std::clamp(s.volume, 0, 127) << 16;
    voice.bendinput = static_cast<uint8_t>(std::clamp<int32_t>(vp.bend, 0, 127));
    voice.pitchscale = static_cast<uint16_t>(std::max<int32_t>(vp.pitchscale, 0));
    voice.timescale = static_cast<uint16_t>(std::max<int32_t>(vp.timescale, 0));
    voice.envelopelevel = 127 << 16;  // held
    // Together with the held level this gives the envelope a segment of the longest length; the
    // stream's end comes from stopvoice, not from the envelope.
    voice.segmentticks = 0x7FFFFFFF;
    voice.bankslot = 255;
    voice.soundnumber = -1;
    const int32_t pitch = AUD_updatepitch(v);
    const int32_t volume = AUD_updatevolume(v);
    // Without a position the pan becomes an angle on a 65536-step circle: 64 gives 0, 127 gives 63
    // × 256 = 16128, and 0 gives -16384, which wraps to 49152.
    const int32_t angle = vp.positional ? vp.angle : static_cast<uint16_t>((voice.callerpan - 64) * 256);
    const int32_t rate = AUD_mixrate();
    if (rate <= 0) {
        AUD_stopvoice(v);
        return AUD_ERR_GENERAL;
    }
    // Two channels on a stereo output use the header's pan values alone. Other multichannel
    // layouts add the engine's angle for that channel, and the 16-bit sum wraps round the circle.
    const bool stereolayout = f.channels == 2 && engine.config.outputchannels == 2;
    // The channel that landed on the highest voice index becomes the queue's master: with voices 5
    // and 3 for channels 0 and 1, master is 0. Voice indexes need not rise with the channel
    // number, hence the search.
    int32_t master = 0, highest = -1;
    for (int32_t c = 0; c < f.channels; ++c) {
        const int32_t ch = c == 0 ? v : voice.secondaries[c - 1];
        if (ch > highest) highest = ch, master = c;
    }
    // The queue is bound to the new handle before the loop below, since the mixer voices started
    // there take references into it.
    AUD_queuereset(s.queue, handle, f.channels, master);
    // The step has 16 fraction bits and pitch 4096 means unchanged: a 22050 Hz stream on a 44100
    // Hz mix gives 0.5 × 65536 = 32768.
    const double step = static_cast<double>(pitch) / 4096.0 * f.rate / rate * 65536.0;
    // The cutoff as a fraction of half the mix rate: 5000 Hz at 44100 gives about 0.23. From 1
    // upward there is nothing to cut, so no filter is set below.
    const float lowpass = static_cast<float>(vp.cutoff) / (static_cast<float>(rate) / 2.0f);
    for (int32_t c = 0; c < f.channels; ++c) {
        const int32_t ch = c == 0 ? v : voice.secondaries[c - 1];
        const uint16_t a = f.channels == 1 ? static_cast<uint16_t>(angle)
                                           : static_cast<uint16_t>(f.pan[c] + (stereolayout ? 0 : engine.streampan[f.channels - 1][c]));
        AudVoiceLink& link = *AUD_voicelink(ch);
        link.angle = a;
        link.rate = static_cast<uint16_t>(f.rate);
        uint8_t gains[4];
        AUD_pangains(a, gains);
        AudMixStart start{};
        start.source.kind = f.kind;
        start.source.queue = AUD_queueref(s.queue, c);
        start.origin = 0;
        start.volume = static_cast<float>(std::clamp(volume, 0, 127)) / 127.0f;
        for (int32_t o = 0; o < 4; ++o) start.gains[o] = link.gains[o] = static_cast<float>(gains[o]) / 127.0f;
        start.stretch = f.stretch[c];
        start.stretchbytes = f.stretchbytes[c];
        start.timescale = vp.timescale;
        // One channel that cannot start gives up the whole voice, and the queue is reset with
        // handle -1 so that it no longer names the stopped sound.
        if (AUD_mixvoicestart(ch, start) < 0) {
            AUD_stopvoice(v);
            AUD_queuereset(s.queue, -1, f.channels, master);
            return AUD_ERR_GENERAL;
        }
        AudMixVoice* mv = AUD_mixvoice(ch);
        // Limited while still a double, because converting a value beyond the int32 range is
        // undefined.
        AUD_setstep(mv, static_cast<int32_t>(std::min(step, 2147483647.0)));
        if (lowpass < 1.0f) AUD_setlowpass(mv, lowpass);
    }
    s.handle = handle;
    ++s.voicestarts;
    // The matrix belongs to the stream, not the voice, so it has to be set again on a voice
    // started after a format change.
    if (s.matrixset) AUD_setsoundmatrix(handle, s.matrix);
    return 0;
}

// ---- the block queue's routines ----

void releaseblock(void* owner, const AudBlockEntry& e) {
    auto* s = static_cast<Stream*>(owner);
    // A queued block points into its chunk, so the chunk goes back to the tap only here, when the
    // queue lets go of the block.
    if (e.chunk && s->tap) STREAM_release(s->tap, static_cast<ChunkHeader*>(e.chunk));
}

// Credits played samples to the front part and carries any surplus over. With total 1000, played
// 900 and 300 new samples, the part reaches 1200 and leaves, and 200 count for the next one.
void progress(void* owner, int32_t samples) {
    auto* s = static_cast<Stream*>(owner);
    int64_t left = samples;
    while (left > 0 && s->parts > 0) {
        Part& p = s->part[0];
        p.played += left;
        p.unplayed = std::max<int64_t>(0, p.unplayed - left);
        left = 0;
        // A part still being fed stays at the front even when played past its total, because
        // feeding is an index into this list and would point at the wrong part.
        if (p.total <= 0 || p.played < p.total || s->feeding == 0) break;
        // A finished part leaves the list; what went past its end counts for the next.
        left = p.played - p.total;
        // The list moves down by one and feeding with it, so feeding still names the same part.
        std::memmove(s->part, s->part + 1, sizeof(Part) * static_cast<size_t>(s->parts - 1));
        --s->parts;
        --s->feeding;
    }
}

// ---- chunks ----

// Parses a header's parameters into the last-header format; false when the part cannot play.
bool parseheader(Stream& s, const uint8_t* payload, size_t size, int64_t* total) {
    Format f = defaults();
    int32_t bits = 16, compression = 0, kind = 10;
    if (size < 4) return false;
    // A flag in the fourth byte says that the tags begin four bytes later; the size test above
    // makes that byte readable.
    size_t pos = (payload[3] & 2) ? 8 : 4;
    AudTag t;
    const uint8_t* stretch[4] = {};
    uint32_t stretchbytes[4] = {};
    *total = 0;
    while (pos < size && AUD_tagnext(payload, size, &pos, &t) == 1) {
        switch (t.tag) {
        case 10: f.bendrange = t.value; break;
        case 19: f.send = t.value; break;
        case 128: f.revision = t.value; break;
        case 129: bits = t.value; break;
        case 130: f.channels = t.value; break;
        case 131: compression = t.value; break;
        case 132: f.rate = t.value & 0xFFFF; break;
        case 133: *total = std::max(0, t.value); break;
        case 152: case 153: case 154: case 155:
            stretch[t.tag - 152] = payload + t.payload;  // within the tag: AUD_tagnext checked its length
            stretchbytes[t.tag - 152] = t.length;
            break;
        case 156: case 157: case 158: case 159: f.pan[t.tag - 156] = t.value; break;
        case 160: kind = t.value; break;
        default: break;
        }
    }
    // Revision 0 headers give bit depth and compression, from which the kind is derived. Later
    // revisions name the kind in tag 160, and its values 0, 2 and 3 are mapped to the mixer's
    // kinds here.
    if (f.revision == 0) {
        if (compression == 0) kind = bits == 8 ? AUD_KIND_PCM8 : AUD_KIND_PCM16;
        else if (compression == 7) kind = AUD_KIND_ADPCM;
        else if (compression == 9) kind = AUD_KIND_SPEECH432;
        else return false;
    } else if (kind == 0 || kind == 2 || kind == 3) {
        kind = kind == 0 ? AUD_KIND_PCM16 : kind == 2 ? AUD_KIND_PCM8 : AUD_KIND_ADPCM;
    }
    f.kind = kind;
    const bool known = kind == AUD_KIND_PCM16 || kind == 7 || kind == AUD_KIND_PCM8 || kind == AUD_KIND_ADPCM ||
                       kind == AUD_KIND_SPEECH432 || kind == AUD_KIND_SPEECH160;
    const bool speech = kind == AUD_KIND_SPEECH432 || kind == AUD_KIND_SPEECH160;
    // Four channels is the size of the per-channel arrays. Speech must be mono and revision 0
    // ADPCM at most stereo, because deinterleave splits no other layouts of these kinds.
    if (!known || f.rate <= 0 || f.channels < 1 || f.channels > 4 || (speech && f.channels != 1) ||
        (kind == AUD_KIND_ADPCM && f.revision == 0 && f.channels > 2))
        return false;
    // Reached only by an accepted header, so a rejected one leaves the previous format and its
    // tables in place.
    freestretch(s.last);
    s.newstretch = false;
    for (int32_t c = 0; c < 4; ++c) {
        if (!stretch[c] || !stretchbytes[c]) continue;
        // Copied because onheader releases the chunk straight after parsing, while the mixer needs
        // the table as long as the voice plays. If the engine heap is full, the channel goes
        // without a table and the header still counts.
        auto* copy = static_cast<uint8_t*>(AUD_alloc(static_cast<int32_t>(std::min<uint32_t>(stretchbytes[c], 1u << 24))));
        if (!copy) continue;
        std::memcpy(copy, stretch[c], std::min<uint32_t>(stretchbytes[c], 1u << 24));
        f.stretch[c] = copy;
        f.stretchbytes[c] = static_cast<int32_t>(std::min<uint32_t>(stretchbytes[c], 1u << 24));
        s.newstretch = true;
    }
    s.last = f;
    return true;
}

// Moves the last header's format into current together with its tables. Only the pointers in last
// are cleared, so both formats never own the same memory, and last still holds the numbers that
// later headers and AUD_streamstatus use.
void adoptlast(Stream& s) {
    freestretch(s.current);
    s.current = s.last;
    for (int32_t c = 0; c < 4; ++c) s.last.stretch[c] = nullptr;  // now the current format's
}

// A header: true ends the stream's turn.
void onheader(Stream& s, ChunkHeader* chunk) {
    const uint8_t* payload = reinterpret_cast<const uint8_t*>(chunk) + 8;
    const size_t size = (chunk->size & CHUNK_MAXSIZE) - 8;
    int64_t total = 0;
    const bool ok = parseheader(s, payload, size, &total);
    // The chunk can go back now: the format holds values and copied tables, no pointers into the
    // payload.
    STREAM_release(s.tap, chunk);
    if (!ok) {
        // The part's data has no usable format, so turn throws its chunks away until the end
        // chunk, which also moves feeding on to the next part.
        s.skipping = true;  // to the part's end chunk
        return;
    }
    if (s.feeding < s.parts) {
        Part& p = s.part[s.feeding];
        p.total = total;
        p.bytespersecond = static_cast<int32_t>(std::min<int64_t>(bytespersecond(s.last), INT32_MAX));
    }
    // With an unchanged format the running voice carries on and the parts join without a restart.
    // A voice is started only if none is playing.
    if (sameformat(s.last, s.current) && !s.newstretch) {
        freestretch(s.last);
        if (s.handle < 0 && startvoice(s) == 0) s.state = 1;
        return;
    }
    // Blocks of the old format are still queued, so the new one waits in last; turn makes the
    // switch once the queue has played out.
    if (s.current.rate != 0 && s.handle >= 0) {
        s.state = 2;
        return;
    }
    adoptlast(s);
    stopvoice(s);
    if (startvoice(s) == 0) s.state = 1;
}

// Splits a revision-0 payload (count samples a channel) into the channels in place; the channels'
// starts and sizes, and the count cut to what the payload holds.
int32_t deinterleave(uint8_t* data, size_t size, int32_t count, const Format& f, const uint8_t** starts, int32_t* bytes) {
    const size_t ch = static_cast<size_t>(f.channels);
    if (f.kind == AUD_KIND_ADPCM) {
        if (size < 8) return 0;
        // An ADPCM block is 15 bytes and 28 samples per channel, after 8 bytes of history. For
        // count 100 in a 68-byte stereo payload, 4 blocks are wanted but (68 - 8) / 30 = 2 are
        // present, so count drops to 56.
        size_t blocks = std::min<size_t>((static_cast<size_t>(count) + 27) / 28, (size - 8) / (15 * ch));
        count = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(count), blocks * 28));
        const size_t per = blocks * 15;
        if (ch == 1) {
            std::memmove(data + 4, data + 8, per);  // channel 1's history goes
        } else {
            // The blocks are copied first because channel 0's output overwrites the interleaved
            // input. The result is history and blocks of channel 0, then the same for channel 1,
            // in the space the payload had.
            std::vector<uint8_t> pairs(data + 8, data + 8 + 2 * per);
            uint8_t h[8];
            std::memcpy(h, data, 8);
            uint8_t* c0 = data;
            uint8_t* c1 = data + 4 + per;
            std::memcpy(c0, h, 4);
            std::memcpy(c1, h + 4, 4);
            for (size_t m = 0; m < per; ++m) {
                const uint8_t a = pairs[2 * m], b = pairs[2 * m + 1];
                // Channel 0 owns the low nibbles of a byte pair and channel 1 the high ones: 0x12
                // and 0x34 become 0x24 for channel 0 and 0x13 for channel 1.
                c0[4 + m] = static_cast<uint8_t>((a & 0x0F) << 4 | (b & 0x0F));
                c1[4 + m] = static_cast<uint8_t>((a & 0xF0) | b >> 4);
            }
        }
        for (size_t c = 0; c < ch; ++c) {
            starts[c] = data + c * (4 + per);
            bytes[c] = static_cast<int32_t>(4 + per);
        }
        return count;
    }
    // parseheader admits speech only in mono, so there is nothing to split and the count passes
    // through unchanged.
    if (f.kind == AUD_KIND_SPEECH432 || f.kind == AUD_KIND_SPEECH160) {
        starts[0] = data;
        bytes[0] = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
        return count;
    }
    const size_t width = f.kind == AUD_KIND_PCM8 ? 1 : 2;
    // Only whole frames count: 10 bytes of 16-bit stereo hold 10 / 4 = 2 frames, and the last 2
    // bytes are ignored.
    const size_t frames = std::min<size_t>(static_cast<size_t>(count), size / (width * ch));
    if (ch > 1) {
        // Samples L0 R0 L1 R1 become L0 L1 R0 R1. Reading from a copy keeps samples that the split
        // would overwrite.
        std::vector<uint8_t> copy(data, data + frames * width * ch);
        for (size_t i = 0; i < frames; ++i)
            for (size_t c = 0; c < ch; ++c) std::memcpy(data + c * frames * width + i * width, copy.data() + (i * ch + c) * width, width);
    }
    for (size_t c = 0; c < ch; ++c) {
        starts[c] = data + c * frames * width;
        bytes[c] = static_cast<int32_t>(frames * width);
    }
    return static_cast<int32_t>(frames);
}

// Turns a data chunk into a queue entry. From here the chunk is either released at once or handed
// to the queue, which returns it through releaseblock.
void ondata(Stream& s, ChunkHeader* chunk) {
    uint8_t* payload = reinterpret_cast<uint8_t*>(chunk) + 8;
    const size_t size = (chunk->size & CHUNK_MAXSIZE) - 8;
    const Format& f = s.current;
    // Without a part to credit or a voice to play it, the data is dropped and its chunk returned.
    if (size < 4 || s.feeding >= s.parts || s.handle < 0) {
        STREAM_release(s.tap, chunk);
        return;
    }
    int32_t count = static_cast<int32_t>(std::min<uint32_t>(le32(payload), INT32_MAX));
    AudBlockEntry e{};
    // Revision 1 keeps the channels apart already: after the count comes one offset per channel,
    // measured from the end of that table.
    if (f.revision == 1) {
        const size_t table = 4 + 4 * static_cast<size_t>(f.channels);
        if (size < table) {
            STREAM_release(s.tap, chunk);
            return;
        }
        size_t at[4];
        for (int32_t c = 0; c < f.channels; ++c) {
            at[c] = table + le32(payload + 4 + 4 * c);
            if (at[c] > size) {  // an offset outside the chunk: nothing of it plays
                STREAM_release(s.tap, chunk);
                return;
            }
        }
        for (int32_t c = 0; c < f.channels; ++c) {
            // A channel's data ends at the nearest later start of another channel, or at the
            // payload's end, so the offsets may come in any order. For two channels with offsets 0
            // and 100 in 212 bytes, the table takes 12, the starts are 12 and 112, and both get
            // 100 bytes.
            size_t end = size;
            for (int32_t o = 0; o < f.channels; ++o)
                if (at[o] > at[c]) end = std::min(end, at[o]);
            e.data[c] = payload + at[c];
            e.bytes[c] = static_cast<int32_t>(end - at[c]);
        }
    } else {
        count = deinterleave(payload + 4, size - 4, count, f, e.data, e.bytes);
    }
    e.count = count;
    e.chunk = chunk;
    Part& p = s.part[s.feeding];
    e.request = p.handle;
    const int32_t id = AUD_queuepush(s.queue, e);
    // A refused entry never became the queue's, so its chunk is released here.
    if (id < 0) {
        STREAM_release(s.tap, chunk);
        return;
    }
    p.unplayed += count;
    ++p.chunks;
    if (p.firstblock < 0) p.firstblock = id;
    p.lastblock = id;
}

// One service step for a stream: finish a pending format switch, wait for the prebuffer, then take
// a limited number of chunks.
void turn(Stream& s) {
    if (s.parts == 0) return;
    // On a driven clock the file workers' reads finish (in real time, the clock standing still)
    // before the stream looks at its chunks, so what a pass finds depends on virtual time alone.
    if (PLAT_isdrivenclock())
        for (int32_t waited = 0; STREAM_opinflight(s.tap) && waited < 10000; ++waited) PLAT_realsleep(1);
    // No further chunks are read while old blocks remain, since they would belong to the new
    // format. After the switch the same call goes on to feed the new voice.
    if (s.state == 2) {
        if (AUD_queueunplayed(s.queue) > 0) return;
        adoptlast(s);
        stopvoice(s);
        s.state = startvoice(s) == 0 ? 1 : 0;
    }
    if (s.feeding < s.parts) {
        Part& p = s.part[s.feeding];
        // The byte rate is known only once the part's header has been read, so the header itself
        // is never held back; the wait falls between header and data.
        if (p.bytespersecond > 0 && p.prebuffer != 0) {
            if (p.prebuffer < 0) return;
            const int64_t gettable = std::min<int64_t>(STREAM_gettable(s.tap), 4000000);
            // At 44100 bytes a second a prebuffer of 500 ms needs 22050 bytes ready. A full tap
            // ends the wait too, since it has no room to gather more.
            if (gettable * 1000 / p.bytespersecond < p.prebuffer && STREAM_state(s.tap) != STREAM_FULL) return;
            // Cleared so that the part waits only once and does not pause again when the buffered
            // amount falls later.
            p.prebuffer = 0;
        }
    }
    // At most ten chunks per pass bounds the time spent under the engine lock. With a voice
    // playing, the queue's free entries bound it further, so chunks that find no place stay in the
    // tap.
    int32_t n = 10;
    if (s.handle >= 0) n = std::min(n, AUD_queuefree(s.queue));
    for (int32_t i = 0; i < n; ++i) {
        ChunkHeader* chunk = STREAM_get(s.tap);
        if (!chunk) return;
        if (chunk->tag == TAG_END) {
            STREAM_release(s.tap, chunk);
            s.skipping = false;
            // The part stays listed after its end chunk, because its samples may still be queued;
            // progress removes it once they have played.
            if (s.feeding < s.parts) ++s.feeding;
            continue;
        }
        if (s.skipping) {
            STREAM_release(s.tap, chunk);
            continue;
        }
        if (chunk->tag == TAG_HEADER) {
            onheader(s, chunk);
            // A header ends the turn, so the next one checks the pending format switch and the
            // prebuffer before any data is taken.
            return;
        }
        if (chunk->tag == TAG_DATA) {
            ondata(s, chunk);
            continue;
        }
        if (chunk->tag == TAG_COUNT && (chunk->size & CHUNK_MAXSIZE) >= 12 && s.feeding < s.parts)
            s.part[s.feeding].count = le32(reinterpret_cast<const uint8_t*>(chunk) + 8);
        STREAM_release(s.tap, chunk);
    }
}

// Installed as the engine's closestreams hook while a stream is open.
void closeall() {
    for (int32_t i = 0; i < AUD_STREAMS; ++i)
        if (streams[i]) AUD_streamclose(i);
}

// Places the stream in the caller's buffer: the Stream, its parts, the block entries and, when no
// tap is lent, the tap's own memory after ctl bytes. The caller must keep the buffer until the
// stream is closed. Returns the slot or a negative code.
int32_t openin(StreamTap* borrowed, const VoiceParams* params, int32_t parts, int32_t blocks, void* buffer, int32_t size) {
    AudEngine& engine = AUD_engine();
    if (!engine.started) return AUD_ERR_NOTSTARTED;
    if (!buffer || parts < 1 || blocks < 2 || size < 0) return AUD_ERR_GENERAL;
    AUD_lock();
    int32_t slot = -1;
    for (int32_t i = 0; i < AUD_STREAMS && slot < 0; ++i)
        if (!streams[i]) slot = i;
    if (slot < 0) {
        AUD_unlock();
        return AUD_ERR_NOSLOT;
    }
    const int32_t ctl = AUD_streamctlsize(parts, blocks);
    void* at = buffer;
    size_t space = static_cast<size_t>(size);
    // Moves the start up to the required alignment and takes the skipped bytes off space; fails
    // when the control area no longer fits.
    if (!std::align(alignof(std::max_align_t), static_cast<size_t>(ctl), at, space)) {
        AUD_unlock();
        return AUD_ERR_GENERAL;
    }
    auto* s = new (at) Stream{};
    s->part = reinterpret_cast<Part*>(reinterpret_cast<uint8_t*>(at) + sizeof(Stream));
    auto* entries = reinterpret_cast<AudBlockEntry*>(reinterpret_cast<uint8_t*>(s->part) + sizeof(Part) * static_cast<size_t>(parts));
    s->queue = AUD_queuecreate(entries, blocks, s, releaseblock, progress);
    if (s->queue < 0) {
        AUD_unlock();
        return AUD_ERR_NOSLOT;
    }
    s->borrowed = borrowed != nullptr;
    s->tap = borrowed;
    if (!borrowed) {
        uint8_t* rest = static_cast<uint8_t*>(at) + ctl;
        const size_t restsize = space - static_cast<size_t>(ctl);
        s->tap = restsize <= UINT32_MAX ? STREAM_create(rest, static_cast<uint32_t>(restsize), static_cast<uint32_t>(parts + 1), 1, 1) : nullptr;
        // The queue was created before the tap, so a failure here has to give it back; the slot
        // table has not been touched yet.
        if (!s->tap) {
            AUD_queuedelete(s->queue);
            AUD_unlock();
            return AUD_ERR_GENERAL;
        }
        STREAM_setgreedylevel(s->tap, STREAM_buffersize(s->tap) / 3);
    }
    s->slot = slot;
    s->maxparts = parts;
    s->handle = -1;
    s->serial = 0;
    if (params) s->params = *params;
    else AUD_initvoiceparams(&s->params);
    s->volume = s->params.level;
    streams[slot] = s;
    // The first stream installs the service pass and the close hook; AUD_streamclose takes both
    // out with the last one.
    if (openstreams++ == 0) {
        AUD_addpasshook(AUD_streamservice);
        engine.closestreams = closeall;
    }
    AUD_unlock();
    AUD_streamstop(slot);
    return slot;
}

// Appends a part and returns its handle. For a file the tap gets the request and supplies its
// number; otherwise the caller's request number is just recorded and the chunks must already be on
// their way through the tap.
int32_t queuepart(int32_t slot, int32_t prebufferms, bool file, const char* name, uint32_t offset) {
    if (!AUD_engine().started) return AUD_ERR_NOTSTARTED;
    AUD_lock();
    Stream* s = streamat(slot);
    if (!s) {
        AUD_unlock();
        return AUD_ERR_BADHANDLE;
    }
    if (s->parts >= s->maxparts) {
        AUD_unlock();
        return AUD_ERR_FULL;
    }
    uint32_t request = offset;
    if (file) {
        // Queued only after the checks above, so a full part list leaves no stray request in the
        // tap.
        request = STREAM_queuefile(s->tap, name, offset, TAG_END);
        if (!request) {
            AUD_unlock();
            return AUD_ERR_GENERAL;
        }
    }
    // The serial grows in steps of 256 to leave the low byte for the slot: the first part on slot
    // 3 gets 256 | 3 = 259, the next 515. It returns to 0 before the handle could turn negative.
    const int64_t serial = int64_t{s->serial} + 256;
    s->serial = serial > INT32_MAX - 255 ? 0 : static_cast<int32_t>(serial);
    Part& p = s->part[s->parts++];
    p = Part{};
    p.request = request;
    p.handle = s->serial | slot;
    p.firstblock = p.lastblock = -1;
    p.prebuffer = static_cast<int16_t>(std::clamp(prebufferms, -32768, 32767));
    AUD_unlock();
    return p.handle;
}

// Runs f on the slot's stream under the engine lock: 0, or -10 / -8.
template <typename F>
int32_t withstream(int32_t slot, F f) {
    // The lock is held while f runs, and AUD_streamclose calls AUD_streamstop from inside it, so
    // the engine lock has to nest.
    if (!AUD_engine().started) return AUD_ERR_NOTSTARTED;
    AUD_lock();
    Stream* s = streamat(slot);
    if (s) f(*s);
    AUD_unlock();
    return s ? 0 : AUD_ERR_BADHANDLE;
}

}  // namespace

int32_t AUD_streamctlsize(int32_t parts, int32_t blocks) {
    parts = std::max(parts, 0);
    blocks = std::max(blocks, 0);
    const int64_t ours = int64_t{static_cast<int64_t>(sizeof(Stream))} + int64_t{parts} * static_cast<int64_t>(sizeof(Part)) +
                         int64_t{blocks} * static_cast<int64_t>(sizeof(AudBlockEntry)) + SLACK;
    // A floor under the size computed from the real structures: 2 parts and 10 blocks never report
    // less than 172 + 88 + 240 + 96 = 596 bytes.
    const int64_t least = FIXEDSIZE + int64_t{PARTSIZE} * parts + int64_t{BLOCKSIZE} * blocks + SLACK;
    return static_cast<int32_t>(std::min<int64_t>(std::max(ours, least), INT32_MAX));
}

int32_t AUD_streambufsize(int32_t parts, int32_t blocks) {
    // The request count of parts + 1 must match the one openin passes to STREAM_create.
    return AUD_streamctlsize(parts, blocks) + static_cast<int32_t>(STREAM_controlsize(static_cast<uint32_t>(std::max(parts, 0) + 1), 1, 1));
}

int32_t AUD_streamopen(const VoiceParams* params, int32_t parts, int32_t blocks, void* buffer, int32_t size) {
    return openin(nullptr, params, parts, blocks, buffer, size);
}

int32_t AUD_streamopenon(StreamTap* tap, const VoiceParams* params, int32_t parts, int32_t blocks, void* buffer, int32_t size) {
    if (!tap) return AUD_ERR_GENERAL;
    return openin(tap, params, parts, blocks, buffer, size);
}

int32_t AUD_streamqueuefile(int32_t slot, int32_t prebufferms, const char* name, uint32_t offset) {
    if (!name) return AUD_ERR_GENERAL;
    return queuepart(slot, prebufferms, true, name, offset);
}

int32_t AUD_streamqueuerequest(int32_t slot, int32_t prebufferms, uint32_t request) {
    return queuepart(slot, prebufferms, false, nullptr, request);
}

int32_t AUD_streamqueuedata(int32_t slot, int32_t prebufferms, uint32_t request) {
    return AUD_streamqueuerequest(slot, prebufferms, request);
}

int32_t AUD_streamstop(int32_t slot) {
    return withstream(slot, [](Stream& s) {
        stopvoice(s);
        // Requests on a lent tap are the lender's, so they are left running.
        if (!s.borrowed) STREAM_kill(s.tap);
        freestretch(s.current);
        freestretch(s.last);
        s.parts = s.feeding = 0;
        s.state = 0;
        s.skipping = false;
        // A rate of 0 marks "no format yet"; an accepted header has a rate above 0, so the next
        // one always differs and starts a voice.
        s.current = Format{};
        s.last = Format{};
    });
}

int32_t AUD_streamclose(int32_t slot) {
    return withstream(slot, [slot](Stream& s) {
        AUD_streamstop(slot);
        if (--openstreams == 0) {
            AUD_removepasshook(AUD_streamservice);
            AUD_engine().closestreams = nullptr;
        }
        // The queue goes before the tap, because releaseblock hands chunks back to the tap.
        AUD_queuedelete(s.queue);
        if (!s.borrowed) STREAM_destroy(s.tap);
        streams[slot] = nullptr;
    });
}

// Word 0 is 3 for a handle not in the list, as after the part has finished, 0 for a part without
// queued data, 2 for the front part and 1 for a later one. Words 1 to 3 are milliseconds played,
// remaining and queued: 11025 samples at 22050 Hz read as 500.
int32_t AUD_streamstatus(int32_t request, int32_t words[4]) {
    std::fill_n(words, 4, 0);
    if (!AUD_engine().started) return AUD_ERR_NOTSTARTED;
    AUD_lock();
    words[0] = 3;
    Stream* s = streamat(request & 0xFF);
    for (int32_t i = 0; s && i < s->parts; ++i) {
        const Part& p = s->part[i];
        if (p.handle != request) continue;
        if (p.firstblock < 0) {
            words[0] = 0;
            break;
        }
        words[0] = i == 0 ? 2 : 1;
        // The front part is measured at the playing format's rate, a later one at the rate of the
        // last accepted header.
        const int64_t rate = i == 0 ? s->current.rate : s->last.rate;
        if (rate > 0) {
            words[1] = static_cast<int32_t>(std::clamp<int64_t>(p.played * 1000 / rate, 0, INT32_MAX));
            words[2] = static_cast<int32_t>(std::clamp<int64_t>((p.total - p.played) * 1000 / rate, 0, INT32_MAX));
            words[3] = static_cast<int32_t>(std::clamp<int64_t>(p.unplayed * 1000 / rate, 0, INT32_MAX));
        }
        break;
    }
    AUD_unlock();
    return 0;
}

int32_t AUD_streamvolume(int32_t slot, int32_t level) {
    return withstream(slot, [level](Stream& s) {
        // Kept in the stream even without a voice, so startvoice applies it to the next one.
        s.volume = std::clamp(level, 0, 127);
        if (s.handle >= 0) AUD_setsoundvolume(s.handle, s.volume);
    });
}

int32_t AUD_streampriority(int32_t slot, int32_t normal, int32_t greedy) {
    if (!AUD_engine().started) return AUD_ERR_NOTSTARTED;
    Stream* s = streamat(slot);
    if (!s) return AUD_ERR_BADHANDLE;
    STREAM_setpriority(s->tap, static_cast<uint8_t>(std::clamp(normal, 0, 255)), static_cast<uint8_t>(std::clamp(greedy, 0, 255)));
    return 0;
}

int32_t AUD_streamgreedy(int32_t slot, uint32_t level) {
    if (!AUD_engine().started) return AUD_ERR_NOTSTARTED;
    Stream* s = streamat(slot);
    if (!s) return AUD_ERR_BADHANDLE;
    STREAM_setgreedylevel(s->tap, level);
    return 0;
}

int32_t AUD_streamformat(int32_t slot, const int8_t* matrix) {
    if (!matrix) return AUD_ERR_GENERAL;
    return withstream(slot, [matrix](Stream& s) {
        std::memcpy(s.matrix, matrix, 16);
        s.matrixset = true;
        if (s.handle >= 0) AUD_setsoundmatrix(s.handle, s.matrix);
    });
}

void AUD_streamservice() {
    AudEngine& engine = AUD_engine();
    // A gate that answers non-zero skips the whole pass, leaving chunks and parts where they are.
    if (!engine.started || (engine.config.streamgate && engine.config.streamgate() != 0)) return;
    AUD_lock();
    for (Stream* s : streams)
        if (s) turn(*s);
    AUD_unlock();
}

// A snapshot taken under the lock. An empty slot gives all zeros, whereas an open stream without a
// voice shows handle -1.
AudStreamView AUD_streamview(int32_t slot) {
    AudStreamView v{};
    AUD_lock();
    if (const Stream* s = streamat(slot)) {
        v.state = s->state;
        v.handle = s->handle;
        v.parts = s->parts;
        v.rate = s->current.rate;
        v.channels = s->current.channels;
        v.kind = s->current.kind;
        v.voicestarts = s->voicestarts;
        v.chunkstate = STREAM_state(s->tap);
        v.gettable = STREAM_gettable(s->tap);
    }
    AUD_unlock();
    return v;
}
