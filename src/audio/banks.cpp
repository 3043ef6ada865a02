/*
 * Turns a sound bank held in the caller's buffer into playing voices. Loading takes a free slot,
 * checks the definitions and rewrites parts of the bank in place; playing starts a voice for each
 * region that matches the note and velocity; unloading stops the slot's voices and gives back
 * hardware samples. All three use one walker, which gathers a region's tags, reads its sample
 * header and hands both to a callback. The bank is not copied, so its buffer must stay valid from
 * load to unload, unless AUD_movebank replaces it.
 */
#include "audio/banks.h"

#include "audio/audioengine.h"
#include "audio/mixer.h"
#include "audio/taglist.h"
#include "audio/voicenodes.h"
#include "audio/voices.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Assigns the defaults by position, in the declaration order of VoiceParams: inserting or moving a
// field there shifts the values after it.
int32_t AUD_initvoiceparams(VoiceParams* p) {
    *p = VoiceParams{-1, 255, 60, 127, 64, 127, 64, 127, 0, 4096, 4096, 4096, 65535, 0, 0};
    return 0;
}

namespace {

// Built byte by byte, so a field may sit at an unaligned address and reads the same on any host
// byte order.
uint32_t le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// A bank as read: its bytes and the size its header gives (checked against the buffer at load).
struct Bank {
    // Points into the caller's buffer; a Bank does not own it.
    uint8_t* bytes;
    size_t size;
    uint32_t count;
    size_t table;
};

bool readbank(uint8_t* bytes, size_t length, Bank* out) {
    if (!bytes || length < 12) return false;
    const size_t size = le32(bytes + 8);
    const size_t table = bytes[4] == 4 ? 20 : 12;
    const uint32_t count = uint32_t{bytes[6]} | uint32_t{bytes[7]} << 8;
    // The order matters: size is proved to be at least table before the unsigned subtraction,
    // which would otherwise wrap. With size 100 and table 12 there is room for 22 entries, so a
    // count of 23 is refused.
    if (size > length || size < table || (size - table) / 4 < count) return false;
    *out = Bank{bytes, size, count, table};
    return true;
}

// The definition's list: start offset in the bank, or 0 when the sound has none or it lies outside.
size_t definitionlist(const Bank& bank, uint32_t n) {
    // An entry's offset counts from the entry itself, not from the bank's start. With the table at
    // 12, sound 2 has its entry at 20; an offset of 100 puts the definition at 120 and its list at
    // 124, or at 128 when bit 1 of the definition's fourth byte is set. The caller must keep n
    // below count.
    const size_t entry = bank.table + 4 * size_t{n};
    const uint32_t offset = le32(bank.bytes + entry);
    if (offset == 0 || offset >= bank.size - entry) return 0;
    const size_t definition = entry + offset;
    if (bank.size - definition < 4) return 0;
    const size_t list = definition + ((bank.bytes[definition + 3] & 2) ? 8 : 4);
    return list <= bank.size ? list : 0;
}

// A place in the bank written by the engine: a tag's payload.
struct Cell {
    // Counts from the bank's start. A length of 0 means there is no payload to write to.
    size_t at = 0;
    uint32_t length = 0;
};

// One sample header; the defaults stand for tags that are absent. readsample also derives the
// kind, the bytes per channel and, for revision 0, the channel offsets.
struct Sample {
    int32_t revision = 0, bits = 16, channels = 1, compression = 0, rate = 22050, count = 0;
    int32_t loopstart = -1, loopend = -1;
    int32_t offsets[4] = {0, 0, 0, 0};
    bool hasoffset[4] = {false, false, false, false};
    int32_t hwrequest = 0;
    Cell hwcell, entrycell;
    // Points into the bank; stretchbytes is the room from there to the bank's end, not a length
    // stated by the header.
    const uint8_t* stretch[4] = {};
    int32_t stretchbytes[4] = {};
    int32_t panoffset[4] = {};
    int32_t kind = 10;
    int32_t bytes = 0;  // per channel
};

// The parameters of one region, with the values used when a tag is missing. walkdefinition returns
// to these defaults after each close tag.
struct Region {
    int32_t vello = 0, velhi = 127, notelo = 0, notehi = 127, priority = 0, root = 60, release = -1, points = 1;
    int32_t bendrange = 0, pan = 64, randpan = 0, volume = 127, randvolume = 0, finetune = 0, randpitch = 0;
    int32_t send = 0, startlevel = 127, tremoloperiod = 0, tremolorandom = 0, vibratoperiod = 0, vibratodepth = 0;
    int32_t vibratorandom = 0, sharedrandom = 0, spread = 1;
    bool hassharedrandom = false;
    Cell channelcell;
    // Table references: offsets of the tables in the bank, or -1.
    int64_t volumecurve = -1, bendcurve = -1, envelope = -1, tremolo = -1, vibrato = -1;
};

// Reads a sample header from the mark at header; false when it does not fit the bank.
bool readsample(const Bank& bank, size_t header, Sample* out) {
    // Filled as a local and copied out only at the end, so a refused header leaves the caller's
    // Sample untouched.
    Sample s;
    size_t pos = header;
    AudTag t;
    int32_t got;
    while ((got = AUD_tagnext(bank.bytes, bank.size, &pos, &t)) > 0) {
        if (t.tag == AUD_TAG_CLOSE) break;
        const int32_t v = t.value;
        switch (t.tag) {
        case 128: s.revision = v; break;
        case 129: s.bits = v; break;
        case 130: s.channels = v; break;
        case 131: s.compression = v; break;
        case 132: s.rate = v; break;
        case 133: s.count = v; break;
        case 134: s.loopstart = v; break;
        case 135: s.loopend = v; break;
        case 136: case 137: case 148: case 149: {
            // Tags 136 and 137 are channels 0 and 1; 148 and 149 are channels 2 and 3 (148 - 146 =
            // 2).
            const int32_t c = t.tag == 136 ? 0 : t.tag == 137 ? 1 : t.tag - 146;
            s.offsets[c] = v;
            s.hasoffset[c] = true;
            break;
        }
        case 146: s.hwrequest = v; s.hwcell = {t.payload, t.length}; break;
        case 147: s.entrycell = {t.payload, t.length}; break;
        case 152: case 153: case 154: case 155: {
            // The value is a signed distance from the tag's own payload, so the sum is formed in
            // 64 bits and checked at both ends of the bank.
            const int64_t at = static_cast<int64_t>(t.payload) + v;
            if (at < 0 || static_cast<uint64_t>(at) >= bank.size) return false;
            s.stretch[t.tag - 152] = bank.bytes + at;
            s.stretchbytes[t.tag - 152] = static_cast<int32_t>(std::min<uint64_t>(bank.size - static_cast<uint64_t>(at), INT32_MAX));
            break;
        }
        case 156: case 157: case 158: case 159: s.panoffset[t.tag - 156] = v; break;
        case 160: s.kind = v; break;
        default: break;
        }
    }
    if (got < 0) return false;
    // Four is the size of the per-channel arrays, and 65535 the largest rate that fits the 16-bit
    // rate of a voice link.
    if (s.channels < 1 || s.channels > 4 || s.count < 0 || s.rate <= 0 || s.rate > 65535) return false;
    // For revision 0 the kind follows from compression and bit depth, whatever tag 160 said. Other
    // revisions keep the kind from tag 160 or the default.
    if (s.revision == 0) {
        if (s.compression == 0) s.kind = s.bits == 8 ? AUD_KIND_PCM8 : AUD_KIND_PCM16;
        else if (s.compression == 5) s.kind = 6;
        else if (s.compression == 7) s.kind = AUD_KIND_ADPCM;
        else if (s.compression == 9) s.kind = AUD_KIND_SPEECH432;
        else return false;
    }
    int64_t bytes;
    switch (s.kind) {
    case AUD_KIND_PCM16: bytes = 2 * int64_t{s.count}; break;
    case AUD_KIND_PCM8: bytes = s.count; break;
    // A block of 28 samples takes 15 bytes and a part block counts as a whole one: 29 samples give
    // (29 + 27) / 28 = 2 blocks, 30 bytes.
    case AUD_KIND_ADPCM: bytes = (int64_t{s.count} + 27) / 28 * 15; break;
    default: bytes = -1; break;  // a coded stream: it may run to the end of the bank
    }
    for (int32_t c = 0; c < s.channels; ++c) {
        int64_t offset = s.offsets[c];
        // Revision 0 uses one offset and lays the channels end to end: offset 1000 with 300 bytes
        // puts channel 1 at 1300. Interleaved stereo covers the same span, so checking both
        // channels here also bounds what deinterleave touches. Other revisions must state an
        // offset for each channel.
        if (s.revision == 0) offset = int64_t{s.offsets[0]} + c * std::max<int64_t>(bytes, 0);
        else if (!s.hasoffset[c]) return false;
        if (offset < 0 || static_cast<uint64_t>(offset) > bank.size) return false;
        if (bytes >= 0 && static_cast<uint64_t>(bytes) > bank.size - static_cast<uint64_t>(offset)) return false;
        s.offsets[c] = static_cast<int32_t>(offset);
    }
    if (bytes < 0) {
        // These kinds have no computed length, so the channels share the room left after the
        // furthest offset, which none of them can overrun.
        int64_t least = INT64_MAX;
        for (int32_t c = 0; c < s.channels; ++c) least = std::min<int64_t>(least, static_cast<int64_t>(bank.size) - s.offsets[c]);
        bytes = least;
    }
    s.bytes = static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
    // A loopend of 0 or less means no loop; otherwise it is a sample index and must lie below
    // count.
    if (s.loopend > 0 && (s.loopstart < 0 || s.loopstart > s.loopend || s.loopend >= s.count)) return false;
    // These payloads are written later, so their sizes are settled here: at most 4 bytes for the
    // request, exactly 4 for the hardware entry.
    if (s.hwcell.length && s.hwcell.length > 4) return false;
    if (s.entrycell.length && s.entrycell.length != 4) return false;
    *out = s;
    return true;
}

// A table reference: the payload's offset plus the value, with bytes bytes inside the bank.
bool tableref(const Bank& bank, const AudTag& t, int64_t bytes, int64_t* out) {
    const int64_t at = static_cast<int64_t>(t.payload) + t.value;
    // A table ending exactly at the bank's end passes; one byte more is refused.
    if (t.length == 0 || t.length > 4 || at < 0 || bytes < 0 || at > static_cast<int64_t>(bank.size) ||
        bytes > static_cast<int64_t>(bank.size) - at)
        return false;
    *out = at;
    return true;
}

using RegionFn = int32_t (*)(void* user, const Region& region, const Sample& sample);

// Walks a definition's regions, checking every table and sample header; calls f (when given) for
// each region. 0, -1 when the definition fails a check, or f's first negative result.
int32_t walkdefinition(const Bank& bank, size_t list, bool draw, RegionFn f, void* user) {
    // Regions go to f as they close, so a fault further down the list shows up after f has acted
    // on the earlier ones. AUD_loadbank and AUD_playsound therefore walk the list once without f
    // first.
    Region r;
    size_t pos = list;
    // Survives a close: a region without its own mark uses the sample of the region before it. 0
    // means no mark yet, which close refuses.
    size_t header = 0;  // the last mark's position
    bool pending = false;  // tags since the last close
    bool anyclose = false;
    AudTag t;
    int32_t got;
    // Tables whose size depends on other tags are checked when the region closes.
    AudTag envelopetag{}, tremolotag{}, vibratotag{};
    bool hasenvelope = false, hastremolo = false, hasvibrato = false;
    // Ends a region: resolves the tables sized by other tags, reads the sample header and calls f.
    // Reading the header anew each time lets a region see what f wrote into it for an earlier one.
    auto close = [&]() -> int32_t {
        // A point takes 8 bytes, so 3 points need 24. The limit of 255 matches the 8-bit segment
        // count in the voice.
        if (hasenvelope && (r.points < 1 || r.points > 255 || !tableref(bank, envelopetag, int64_t{r.points} * 8, &r.envelope)))
            return -1;
        if (!hasenvelope) r.points = 1;
        if (hastremolo && r.tremoloperiod > 0 && !tableref(bank, tremolotag, r.tremoloperiod, &r.tremolo)) return -1;
        if (hasvibrato && r.vibratoperiod > 0 && !tableref(bank, vibratotag, r.vibratoperiod, &r.vibrato)) return -1;
        // The voice keeps periods in 8 bits too. A period of 0 leaves its table at -1, which
        // startregion turns into no table.
        if (r.tremoloperiod < 0 || r.tremoloperiod > 255 || r.vibratoperiod < 0 || r.vibratoperiod > 255) return -1;
        if (r.channelcell.length > 4) return -1;
        if (!header) return -1;
        Sample sample;
        if (!readsample(bank, header, &sample)) return -1;
        return f ? f(user, r, sample) : 0;
    };
    auto reset = [&]() {
        const int32_t shared = r.sharedrandom;
        const bool hasshared = r.hassharedrandom;
        r = Region{};
        r.sharedrandom = shared;  // one draw per play, shared by the regions after it
        r.hassharedrandom = hasshared;
        hasenvelope = hastremolo = hasvibrato = false;
    };
    while ((got = AUD_tagnext(bank.bytes, bank.size, &pos, &t)) > 0) {
        if (t.tag == AUD_TAG_CLOSE) {
            anyclose = true;
            pending = false;
            const int32_t result = close();
            if (result < 0) return result;
            reset();
            continue;
        }
        pending = true;
        const int32_t v = t.value;
        switch (t.tag) {
        case 1: r.vello = v; break;
        case 2: r.velhi = v; break;
        case 3: r.notelo = v; break;
        case 4: r.notehi = v; break;
        case 6: r.priority = std::clamp(v, 0, 100); break;
        case 7: r.root = v; break;
        case 8: r.release = std::clamp(v, -1, 127); break;
        case 9: r.points = v; break;
        // The limit keeps bendrange * 100, at most 30000, inside the voice's 16-bit field.
        case 10: r.bendrange = std::clamp(v, -300, 300); break;
        // startregion writes the channel count into this payload, so an empty one is refused.
        case 11: r.channelcell = {t.payload, t.length}; if (t.length == 0) return -1; break;
        case 12: r.pan = v; break;
        case 13: r.randpan = v; break;
        case 14: r.volume = v; break;
        case 15: r.randvolume = v; break;
        case 16: r.finetune = std::clamp(v, -12000, 12000); break;
        case 17: r.randpitch = v; break;
        case 18: if (!tableref(bank, t, 128, &r.volumecurve)) return -1; break;
        case 19: r.send = v; break;
        case 23: if (!tableref(bank, t, 128, &r.bendcurve)) return -1; break;
        case 25: envelopetag = t; hasenvelope = true; break;
        case 28: r.startlevel = v; break;
        case 29: tremolotag = t; hastremolo = true; break;
        case 30: r.tremoloperiod = v; break;
        case 31: r.tremolorandom = v; break;
        case 32: vibratotag = t; hasvibrato = true; break;
        case 33: r.vibratoperiod = v; break;
        case 34: r.vibratodepth = std::clamp(v, 0, 255); break;
        case 35: r.vibratorandom = v; break;
        case 36:
            r.hassharedrandom = true;
            // Drawn only when a sound is played; the checking, loading and unloading walks use 0
            // and draw no random number here.
            r.sharedrandom = draw ? AUD_randrange(v) : 0;
            break;
        case 37: r.spread = v; break;
        case AUD_TAG_MARK: header = t.payload; break;
        default: break;
        }
    }
    if (got < 0) return -1;
    // The parameters after the last close form one more region only when a tag followed it.
    if (pending || !anyclose) return close();
    return 0;
}

// ---- load-time preparation ----

struct Prepare {
    Bank bank;
    // Regions and sounds may share sample data, and a second pass over the same data would
    // scramble it.
    std::vector<int32_t> starts;  // de-interleaved data starts
};

void deinterleave(uint8_t* data, const Sample& s) {
    const size_t bytes = static_cast<size_t>(s.bytes);
    // The channels are written back over the span they came from, 2 * bytes in all, so the source
    // has to be copied first.
    std::vector<uint8_t> copy(data, data + 2 * bytes);
    if (s.kind == AUD_KIND_PCM16) {
        for (size_t i = 0; i < bytes / 2; ++i)
            for (size_t c = 0; c < 2; ++c) std::memcpy(data + c * bytes + 2 * i, copy.data() + 4 * i + 2 * c, 2);
    } else if (s.kind == AUD_KIND_PCM8) {
        for (size_t i = 0; i < bytes; ++i) {
            data[i] = copy[2 * i];
            data[bytes + i] = copy[2 * i + 1];
        }
    } else {
        // Each stored byte: channel 1's nibble high, channel 0's low; each channel packs its nibbles
        // two per byte, the first in the high half.
        for (size_t i = 0; i < bytes; ++i) {
            // With a = 0x21 and b = 0x43, channel 0 gets 0x13 and channel 1 gets 0x24.
            const uint8_t a = copy[2 * i], b = copy[2 * i + 1];
            data[i] = static_cast<uint8_t>((a & 0x0F) << 4 | (b & 0x0F));
            data[bytes + i] = static_cast<uint8_t>((a & 0xF0) | b >> 4);
        }
    }
}

int32_t prepareregion(void* user, const Region&, const Sample& s) {
    Prepare& p = *static_cast<Prepare*>(user);
    uint8_t* bytes = p.bank.bytes;
    const AudHwOps& hw = AUD_hwops();
    // Request 2 asks for a hardware copy. On success the entry goes into the bank and the request
    // becomes 3, the value startsample and releaseregion look for; another region with the same
    // header then reads 3 and does not load it again. On failure the request stays 2 and the
    // sample plays through the mixer.
    if (s.hwrequest == 2 && s.channels == 1 && s.hwcell.length && s.entrycell.length == 4 && hw.hwloadsample) {
        const int32_t entry = hw.hwloadsample(s.kind, s.rate, s.count, s.loopstart, s.loopend, bytes + s.offsets[0]);
        if (entry > 0) {
            AUD_tagwrite(bytes + s.entrycell.at, 4, entry);
            AUD_tagwrite(bytes + s.hwcell.at, s.hwcell.length, 3);
            return 0;
        }
    }
    // Only revision 0 stereo is rearranged; other revisions state where each channel begins.
    if (s.hwrequest == 3 || s.revision != 0 || s.channels != 2) return 0;
    if (s.kind != AUD_KIND_PCM16 && s.kind != AUD_KIND_PCM8 && s.kind != AUD_KIND_ADPCM) return 0;
    if (std::find(p.starts.begin(), p.starts.end(), s.offsets[0]) != p.starts.end()) return 0;
    p.starts.push_back(s.offsets[0]);
    deinterleave(bytes + s.offsets[0], s);
    return 0;
}

// Undoes the hardware part of prepareregion; user is a Bank here, not a Prepare. Setting the
// request back to 2 keeps a header shared by several regions from having its entry freed twice.
int32_t releaseregion(void* user, const Region&, const Sample& s) {
    uint8_t* bytes = static_cast<Bank*>(user)->bytes;
    if (s.hwrequest != 3 || !s.hwcell.length) return 0;
    if (s.entrycell.length == 4 && AUD_hwops().hwfreesample)
        AUD_hwops().hwfreesample(AUD_tagvalue(bytes + s.entrycell.at, 4));
    AUD_tagwrite(bytes + s.hwcell.at, s.hwcell.length, 2);
    return 0;
}

bool slotbank(int32_t slot, Bank* out) {
    const AudEngine& engine = AUD_engine();
    if (!engine.bankslots || slot < 0 || slot >= engine.config.bankslots || !engine.bankslots[slot].bank) return false;
    uint8_t* bytes = engine.bankslots[slot].bank;
    // The load held the header's size against the buffer's length, so that size serves as the
    // length here.
    return readbank(bytes, le32(bytes + 8), out);
}

// ---- playing ----

struct Play {
    Bank bank;
    const VoiceParams* params;
    // Handles of the regions that did start, in list order, kept for grouping them or for undoing
    // the call.
    int32_t handles[AUD_MAXVOICES];
    int32_t started;
};

int32_t clamp127(int32_t v) { return std::clamp(v, 0, 127); }

// Starts the sample on master voice v: on the hardware if it was loaded there, otherwise on one
// mixer voice per channel. pitch is a ratio with 4096 as 1. After a negative result the caller has
// to stop the voice.
int32_t startsample(int32_t v, const Bank& bank, const Sample& s, int32_t pitch, int32_t volume, int32_t angle,
                    int32_t elevation, int32_t send, const VoiceParams& vp) {
    AudVoiceLink& link = *AUD_voicelink(v);
    link.channels = static_cast<uint8_t>(s.channels);
    link.rate = static_cast<uint16_t>(s.rate);
    link.samplecount = s.count;
    const AudHwOps& hw = AUD_hwops();
    if (s.hwrequest == 3 && s.channels == 1 && s.entrycell.length == 4 && hw.hwvoicestart) {
        const int32_t entry = AUD_tagvalue(bank.bytes + s.entrycell.at, 4);
        const int32_t frequency = static_cast<int32_t>(int64_t{pitch} * s.rate / 4096);
        // A nonzero answer is no error: the mixer below plays the same sample from the bank.
        if (hw.hwvoicestart(entry, v, s.loopend > 0, frequency, volume, send, angle, elevation) == 0) {
            link.kind = AUD_LINK_HARDWARE;
            link.angle = static_cast<uint16_t>(angle);
            return 0;
        }
    }
    const int32_t rate = AUD_mixrate();
    if (rate <= 0) return AUD_ERR_GENERAL;
    // Source samples per output sample in 16.16 fixed point: pitch 4096, a 22050 Hz sample and a
    // 44100 Hz mix give 32768, half a sample.
    const double step = static_cast<double>(pitch) / 4096.0 * s.rate / rate * 65536.0;
    // The cutoff as a fraction of half the mix rate: 12000 at 48000 gives 0.5. At 1 or above no
    // filter is set.
    const float lowpass = static_cast<float>(vp.cutoff) / (static_cast<float>(rate) / 2.0f);
    const AudEngine& engine = AUD_engine();
    const AudVoice& master = engine.voices[v];
    const bool stereolayout = s.channels == 2 && engine.config.outputchannels == 2;
    for (int32_t c = 0; c < s.channels; ++c) {
        const int32_t ch = c == 0 ? v : master.secondaries[c - 1];
        // A mono sample takes the caller's angle. Other samples take the engine's pan for their
        // channel count plus their own offset, which stereo on two outputs leaves out; the sum
        // wraps at 16 bits.
        const uint16_t a = s.channels == 1 ? static_cast<uint16_t>(angle)
                                           : static_cast<uint16_t>((stereolayout ? 0 : s.panoffset[c]) +
                                                                   engine.streampan[s.channels - 1][c]);
        AudVoiceLink& clink = *AUD_voicelink(ch);
        clink.angle = a;
        clink.rate = link.rate;
        clink.samplecount = s.count;
        uint8_t gains[4];
        AUD_pangains(a, gains);
        AudMixStart start{};
        start.source.kind = s.kind;
        start.source.data = bank.bytes + s.offsets[c];
        start.source.bytes = s.bytes;
        start.source.count = s.count;
        start.source.loopstart = s.loopstart;
        start.source.loopend = s.loopend;
        start.origin = 1;
        start.volume = static_cast<float>(clamp127(volume)) / 127.0f;
        for (int32_t o = 0; o < 4; ++o) start.gains[o] = clink.gains[o] = static_cast<float>(gains[o]) / 127.0f;
        start.stretch = s.stretch[c];
        start.stretchbytes = s.stretchbytes[c];
        start.timescale = vp.timescale;
        if (AUD_mixvoicestart(ch, start) < 0) return AUD_ERR_GENERAL;
        AudMixVoice* mv = AUD_mixvoice(ch);
        AUD_mixsetsend(ch, send);
        // Limited before the cast, since converting a double outside the int32_t range is
        // undefined.
        AUD_setstep(mv, static_cast<int32_t>(std::min(step, 2147483647.0)));
        if (lowpass < 1.0f) AUD_setlowpass(mv, lowpass);
    }
    return 0;
}

int32_t startregion(void* user, const Region& r, const Sample& s) {
    Play& play = *static_cast<Play*>(user);
    const VoiceParams& vp = *play.params;
    // A region outside the velocity or note range is skipped without error, and the walk goes on
    // to the next.
    if (vp.velocity < r.vello || vp.velocity > r.velhi || vp.note < r.notelo || vp.note > r.notehi) return 0;
    AudEngine& engine = AUD_engine();
    uint8_t* bytes = play.bank.bytes;
    const int32_t regionpan = clamp127(r.pan + AUD_randrange(r.randpan));
    const int32_t spread = std::clamp(r.spread, -127, 127);
    // The caller's pan counts as a distance from 64, scaled by spread: with regionpan 64 and a
    // caller's pan of 74, spread 1 gives 74 and spread -1 gives 54.
    const int32_t finalpan = clamp127((vp.pan - 64) * spread + regionpan);
    if (r.channelcell.length) AUD_tagwrite(bytes + r.channelcell.at, r.channelcell.length, s.channels);
    int32_t handle = 0;
    const int32_t v = AUD_allocvoices(s.channels, r.priority, &handle);
    if (v < 0) return v;
    AudVoice& voice = engine.voices[v];
    // A semitone is 100 cents: note 72 with root 60 gives 1200 before tuning and random detune.
    int32_t cents = (vp.note - r.root) * 100 + r.finetune;
    if (r.hassharedrandom) cents += r.sharedrandom;
    if (r.randpitch) cents += AUD_randrange(r.randpitch);
    voice.basecents = static_cast<int16_t>(std::clamp(cents, -32768, 32767));
    // Velocity scales the volume: 100 at velocity 64 gives 50.
    voice.basevolume = static_cast<int8_t>(std::clamp(r.volume + AUD_randrange(r.randvolume), -128, 127) * vp.velocity / 127);
    // The voice reads its tables straight from the bank, one reason AUD_unloadbank stops voices
    // before it clears the slot.
    voice.envelope = r.envelope >= 0 ? reinterpret_cast<const AudEnvelopePoint*>(bytes + r.envelope) : nullptr;
    voice.segmentcount = static_cast<uint8_t>(r.points);
    voice.envelopelevel = clamp127(r.startlevel) << 16;
    AUD_loadenvelopepoint(v, 0);
    // The tick adds the step before it counts down: the first point, loaded outside a tick, would
    // otherwise take one step more than its ticks and pass its level.
    if (voice.segmentticks > 0 && voice.segmentticks != 0x7FFFFFFF) --voice.segmentticks;
    voice.releasesegment = static_cast<int8_t>(r.release);
    voice.tremolotable = r.tremolo >= 0 ? bytes + r.tremolo : nullptr;
    voice.tremoloperiod = static_cast<uint8_t>(voice.tremolotable ? r.tremoloperiod : 0);
    // The period is tested before the remainder is taken, as it would divide by zero.
    voice.tremolophase = static_cast<uint8_t>(r.tremolorandom && voice.tremoloperiod ? AUD_random() % voice.tremoloperiod : 0);
    voice.vibratotable = r.vibrato >= 0 ? bytes + r.vibrato : nullptr;
    voice.vibratoperiod = static_cast<uint8_t>(voice.vibratotable ? r.vibratoperiod : 0);
    voice.vibratophase = static_cast<uint8_t>(r.vibratorandom && voice.vibratoperiod ? AUD_random() % voice.vibratoperiod : 0);
    voice.vibratodepth = static_cast<uint16_t>(r.vibratodepth);
    voice.bankslot = vp.bankslot;
    voice.soundnumber = static_cast<int16_t>(vp.soundnumber);
    voice.level = clamp127(vp.level) << 16;
    voice.bendinput = static_cast<uint8_t>(clamp127(vp.bend));
    voice.bendrange = static_cast<int16_t>(r.bendrange * 100);
    voice.regionsend = static_cast<uint8_t>(clamp127(r.send));
    voice.callersend = static_cast<uint8_t>(clamp127(vp.send));
    voice.pan = static_cast<uint8_t>(regionpan);
    voice.callerpan = static_cast<uint8_t>(clamp127(vp.pan));
    voice.panspread = static_cast<uint8_t>(std::clamp(r.spread, 0, 255));
    voice.volumecurve = r.volumecurve >= 0 ? bytes + r.volumecurve : nullptr;
    voice.bendcurve = r.bendcurve >= 0 ? bytes + r.bendcurve : nullptr;
    voice.pitchscale = static_cast<uint16_t>(std::max<int32_t>(vp.pitchscale, 0));
    voice.timescale = static_cast<uint16_t>(std::max<int32_t>(vp.timescale, 0));
    voice.cachedratio = 0;
    // Both calls get only the voice's index, so the voice's fields have to be filled in before
    // them.
    const int32_t pitch = AUD_updatepitch(v);
    const int32_t volume = AUD_updatevolume(v);
    // Pan 64 is angle 0 and each step is 256: pan 74 gives 2560, and pan 54 gives -2560, which
    // wraps to 62976. A positional sound uses the caller's angle.
    const int32_t angle = vp.positional ? vp.angle : static_cast<uint16_t>((finalpan - 64) * 256);
    const int32_t elevation = vp.positional ? vp.elevation : 0;
    // 16129 is 127 * 127, which brings a product of three values up to 127 back to that range:
    // 127, 64 and 127 give 64.
    const int32_t send = clamp127(r.send * vp.send * engine.channel0.level / 16129);
    const int32_t result = startsample(v, play.bank, s, pitch, volume, angle, elevation, send, vp);
    if (result < 0) {
        // This voice is not in play.handles yet, so AUD_playsound could not stop it.
        AUD_stopvoice(v);
        return result;
    }
    if (play.started < AUD_MAXVOICES) play.handles[play.started++] = handle;
    return 0;
}

}  // namespace

// Answers 8 when at least one sound is playable and 7 when none is; the bank keeps its slot either
// way. Sample data is rearranged in place, so the buffer must hold the bank as it was read.
int32_t AUD_loadbank(int32_t* slot, uint8_t* bytes, int32_t length) {
    AudEngine& engine = AUD_engine();
    if (!engine.started) return AUD_ERR_NOTSTARTED;
    Prepare prepare;
    if (length < 0 || !readbank(bytes, static_cast<size_t>(length), &prepare.bank)) return AUD_ERR_GENERAL;
    AUD_lock();
    int32_t free = -1;
    for (int32_t s = 0; s < engine.config.bankslots && free < 0; ++s)
        if (!engine.bankslots[s].bank) free = s;
    if (free < 0) {
        AUD_unlock();
        return AUD_ERR_NOSLOT;
    }
    engine.unloadbanks = AUD_unloadbank;
    if (slot) *slot = free;
    engine.bankslots[free] = AudBankSlot{bytes, bytes};
    int32_t playable = 0;
    for (uint32_t n = 0; n < prepare.bank.count; ++n) {
        const size_t list = definitionlist(prepare.bank, n);
        // The whole definition is checked before prepareregion may change anything. One that fails
        // is passed over and the other sounds stay usable.
        if (!list || walkdefinition(prepare.bank, list, false, nullptr, nullptr) < 0) continue;
        walkdefinition(prepare.bank, list, false, prepareregion, &prepare);
        ++playable;
    }
    AUD_unlock();
    return playable ? 8 : 7;
}

// The size from the bank's header, which may be less than the length given at load. AUD_movebank
// needs this much room at its destination.
int32_t AUD_banksize(int32_t slot) {
    if (!AUD_engine().started) return AUD_ERR_NOTSTARTED;
    Bank bank;
    if (!slotbank(slot, &bank)) return AUD_ERR_BADHANDLE;
    return static_cast<int32_t>(bank.size);
}

int32_t AUD_movebank(uint8_t* destination, int32_t slot) {
    if (!AUD_engine().started) return AUD_ERR_NOTSTARTED;
    AUD_lock();
    Bank bank;
    if (!destination || !slotbank(slot, &bank)) {
        AUD_unlock();
        return AUD_ERR_BADHANDLE;
    }
    // The new place may overlap the old one, hence memmove. References inside the bank are
    // offsets, so its contents need no adjusting.
    std::memmove(destination, bank.bytes, bank.size);
    AUD_engine().bankslots[slot].bank = destination;
    AUD_unlock();
    return 0;
}

int32_t AUD_unloadbank(int32_t slot) {
    AudEngine& engine = AUD_engine();
    if (!engine.started) return AUD_ERR_NOTSTARTED;
    // -1 unloads each occupied slot through its own call, which takes the lock itself.
    if (slot == -1) {
        for (int32_t s = 0; s < engine.config.bankslots; ++s)
            if (engine.bankslots[s].bank) AUD_unloadbank(s);
        return 0;
    }
    AUD_lock();
    Bank bank;
    if (!slotbank(slot, &bank)) {
        AUD_unlock();
        return AUD_ERR_BADHANDLE;
    }
    // Voices stop before hardware samples are freed and the slot is cleared, because they play
    // from that data.
    for (int32_t v = 0; v < engine.config.voicecount; ++v) {
        const AudVoice& voice = engine.voices[v];
        if (voice.state != 0 && voice.bankslot == slot) {
            if (voice.handle >= 0) AUD_stopsound(voice.handle);
            // The state is read again because stopping the sound may already have ended this
            // voice.
            if (engine.voices[v].state != 0) AUD_stopvoice(v);
        }
    }
    for (uint32_t n = 0; n < bank.count; ++n)
        if (const size_t list = definitionlist(bank, n)) walkdefinition(bank, list, false, releaseregion, &bank);
    engine.bankslots[slot] = AudBankSlot{};
    AUD_unlock();
    return 0;
}

// Plays a sound in two walks: the first only checks, the second starts the matching regions, so a
// definition with a bad region starts nothing. The answer is the handle of the last region
// started, or a negative error.
int32_t AUD_playsound(const VoiceParams* params) {
    AudEngine& engine = AUD_engine();
    if (!engine.started) return AUD_ERR_NOTSTARTED;
    if (!params) return AUD_ERR_BADHANDLE;
    AUD_lock();
    Play play{};
    play.params = params;
    size_t list = 0;
    if (!slotbank(params->bankslot, &play.bank) || params->soundnumber < 0 ||
        static_cast<uint32_t>(params->soundnumber) >= play.bank.count ||
        !(list = definitionlist(play.bank, static_cast<uint32_t>(params->soundnumber))) ||
        walkdefinition(play.bank, list, false, nullptr, nullptr) < 0) {
        AUD_unlock();
        return AUD_ERR_BADHANDLE;
    }
    const int32_t serial = AUD_newgroupserial();
    const int32_t result = walkdefinition(play.bank, list, true, startregion, &play);
    // One region's failure undoes the whole sound: those already started are stopped.
    if (result < 0) {
        for (int32_t i = 0; i < play.started; ++i) AUD_stopsound(play.handles[i]);
        AUD_unlock();
        return result;
    }
    // The sound exists, but none of its regions covers this note and velocity.
    if (play.started == 0) {
        AUD_unlock();
        return AUD_ERR_NOSLOT;
    }
    const int32_t last = play.handles[play.started - 1];
    // Regions started together share a serial, and the voice behind the returned handle is marked
    // as master. A single region needs no group.
    if (play.started > 1) {
        for (int32_t i = 0; i < play.started; ++i) {
            const int32_t v = AUD_checkhandle(play.handles[i]);
            if (v < 0) continue;
            AudVoice& voice = engine.voices[v];
            voice.groupserial = static_cast<uint8_t>(serial);
            voice.groupmaster = play.handles[i] == last ? 1 : 0;
            // The secondaries of a multichannel voice carry the serial as well; there is one fewer
            // of them than channels.
            for (int32_t c = 1; c < AUD_voicelink(v)->channels; ++c) engine.voices[voice.secondaries[c - 1]].groupserial = static_cast<uint8_t>(serial);
        }
    }
    AUD_unlock();
    return last;
}

// The slot and sound number remain in the caller's params after the call.
int32_t AUD_playbanksound(int32_t slot, int32_t sound, VoiceParams* params) {
    if (!params) return AUD_ERR_BADHANDLE;
    params->bankslot = static_cast<uint8_t>(slot);
    params->soundnumber = sound;
    return AUD_playsound(params);
}
