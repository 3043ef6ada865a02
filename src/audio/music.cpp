/*
 * Plays commentary clips and music cues out of two archives, with the whole state in the one
 * ClipQueue q. A commentary list is copied into q.sequence and its first clip queued; streamframe
 * then polls the stream each frame, queues the following clips, and starts waiting lists once
 * speech is idle. Music runs beside it as a small state machine (musicstate) with its own stream
 * or a sample voice, plus a fade. An archive is closed while a stream reads the same file by path
 * and opened again when that playback ends, so offsets are looked up before closing. initmusic
 * must come before playback, and killmusic gives everything back.
 */
#include "audio/music.h"

#include "audio/audioengine.h"
#include "audio/audiostreams.h"
#include "audio/banks.h"
#include "audio/sound.h"
#include "audio/voices.h"
#include "engine/archive.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/trace.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

MusicServices musicservices = {};

namespace {

constexpr int32_t STREAMPARTS = 10, STREAMBLOCKS = 90, STREAMEXTRA = 88200;
constexpr int32_t PREBUFFER = 75;      // ms before the first part plays
constexpr int32_t LOOPMARGIN = 300;    // a looping cue is queued again this many ms before its part ends
// streamstate answers this for a request below 0 as well, so a part that could not be queued
// counts as finished and the state machine moves on.
constexpr int32_t PARTDONE = 3;
// Nine, so that the end marker always has the tenth slot.
constexpr int32_t MAXENTRIES = CLIP_LISTSIZE - 1;
const char* const MUSICARCHIVE = "music.dat";

// Handles and requests start at -1 or ARC_NONE, not 0, so stopping or closing before initmusic
// finds nothing to release.
ClipQueue idlequeue() {
    ClipQueue idle{};
    idle.commentarchive = idle.musicarchive = ARC_NONE;
    idle.commentstream = idle.musicstream = -1;
    idle.sequence[0] = idle.list[0] = -1;
    idle.commentrequest = idle.musicrequest = -1;
    idle.samplevoice = idle.samplebank = idle.sampleentry = -1;
    idle.fade = -1;
    return idle;
}

ClipQueue q = idlequeue();
uint8_t commentswitch = 1, speechvolume = 127, effectsvolume = 60;
// q.commentpath and q.musicpath point into these strings, so they have to be fetched again
// whenever the strings are assigned.
std::string commentpath, musicpath;
// 64-bit elements give the stream buffers 8-byte alignment; the streams use this memory until they
// are closed.
std::vector<uint64_t> commentbuffer, musicbuffer;

bool running() { return SND_present() && SND_outputmode() != 0; }

void armdelay() {
    if (musicservices.startcommentdelay) musicservices.startcommentdelay();
}

std::string findpath(const char* name) {
    std::vector<char> path(4096);
    // A null name or a file that is not found gives an empty path.
    if (!name || !ARC_findfile(name, path.data(), uint32_t(path.size()))) return {};
    return path.data();
}

void reopencomment() {
    if (q.commentarchive == ARC_NONE && q.commentname) q.commentarchive = ARC_open(q.commentname, q.commenttablesize);
}
void reopenmusic() {
    if (q.musicarchive == ARC_NONE) q.musicarchive = ARC_open(MUSICARCHIVE, MUSIC_TABLESIZE);
}

uint32_t entrysize(uint16_t archive, int32_t entry) {
    // A closed archive and an entry out of range both answer 0, so callers can treat them like an
    // entry without data.
    if (archive == ARC_NONE || entry < 0 || uint32_t(entry) >= ARC_entrycount(archive)) return 0;
    return ARC_entrysize(archive, uint32_t(entry));
}

// Copies a list (entries until -1, at most 9) with its end marker; answers the entry count.
int32_t copylist(int32_t* to, const int32_t* from) {
    int32_t n = 0;
    // The count is tested before the element, so from[9] is not read: a list without a marker is
    // cut after nine entries. The target needs ten slots.
    while (n < MAXENTRIES && from[n] != -1) {
        to[n] = from[n];
        ++n;
    }
    to[n] = -1;
    return n;
}

// The next entry of the playing sequence from index on that holds data; -1 at the end marker.
int32_t nextclip(int32_t index) {
    while (index < CLIP_LISTSIZE && q.sequence[index] != -1 && entrysize(q.commentarchive, q.sequence[index]) == 0) ++index;
    return index < CLIP_LISTSIZE && q.sequence[index] != -1 ? index : -1;
}

// Queues the sequence's entry at index (the archive open), then closes the archive while it plays.
void queueclip(int32_t index, int32_t prebuffer) {
    const int32_t entry = q.sequence[index];
    // The offset has to be read while the archive is open; ARC_NONE below then tells reopencomment
    // that there is something to reopen.
    const uint32_t offset = ARC_entryoffset(q.commentarchive, uint32_t(entry));
    ARC_close(q.commentarchive);
    q.commentarchive = ARC_NONE;
    q.sequenceindex = uint8_t(index);
    // Set for each clip, since neighbours in one sequence can belong to different volume groups.
    AUD_streamvolume(q.commentstream, getcommentvolume(entry));
    q.commentrequest = AUD_streamqueuefile(q.commentstream, prebuffer, commentpath.c_str(), offset);
}

// A cue is refused while other music plays, so callers must stop the old one first.
bool musicguards(int32_t entry) {
    return running() && q.musicstate == 0 && entry != -1 && !(!commentswitch && clipbankclass(entry)) &&
           q.musicarchive != ARC_NONE;
}

void setmusiclevel(int32_t level) {
    // The clamp also makes the level fit the signed 8-bit field. With no music playing the level
    // is stored and nothing else happens.
    q.musiclevel = int8_t(std::clamp(level, 0, 127));
    if (q.musicstate == 1 || q.musicstate == 3) AUD_streamvolume(q.musicstream, q.musiclevel);
    else if (q.musicstate == 2) AUD_setsoundvolume(q.samplevoice, q.musiclevel);
}

void endsample() {
    // Undone in the reverse order of playmusicsample: the voice first, then the bank it plays
    // from, then the archive entry the bank was loaded from.
    AUD_stopsound(q.samplevoice);
    AUD_unloadbank(q.samplebank);
    if (q.musicarchive != ARC_NONE) ARC_releaseentry(q.musicarchive, uint32_t(q.sampleentry));
    q.samplevoice = q.samplebank = q.sampleentry = -1;
    q.sampledata = nullptr;
}

// The music went idle by itself: the archive back, state 0, the opening commentary's delay armed.
void musicended() {
    // musicguards turns away new cues while the archive is closed, so it has to be open again
    // before the state returns to 0.
    reopenmusic();
    q.sequencecount = q.sequencenext = 0;
    q.musicstate = 0;
    armdelay();
}

int32_t streamstate(int32_t request, int32_t words[4]) {
    if (request < 0) return PARTDONE;
    AUD_streamstatus(request, words);
    return words[0];
}

// Runs the delay of the oldest waiting list and starts the list when it is over. Only record 0
// counts down; the next one's delay begins after it has moved to the front.
void nextphrase(int32_t ticks) {
    if (q.pendingcount <= 0 || !q.pending) return;
    int32_t& delay = q.pending[0].words[CLIP_LISTSIZE];
    if (q.commentstate == 2) return;
    if (delay > 0) {
        // Reaching 0 still ends this call, so the list starts on the next one: a delay of 5 at 3
        // ticks a frame goes 5, 2, 0 and plays on the third frame.
        delay = std::max(delay - ticks, 0);
        return;
    }
    int32_t list[CLIP_LISTSIZE];
    // Copied out first, because the move below overwrites record 0. The record is gone even if
    // playcliplist then refuses the list.
    copylist(list, q.pending[0].words);
    std::memmove(q.pending, q.pending + 1, sizeof(PendingClips) * size_t(CLIP_PENDING - 1));
    --q.pendingcount;
    playcliplist(list);
}

}  // namespace

const ClipQueue& clipqueueview() { return q; }

bool commentaryswitch() { return commentswitch != 0; }

// Volumes are worked out when a clip or cue is started, so a change here is heard from the next
// one on.
void setclipsettings(int32_t commentary, int32_t speech, int32_t effects) {
    commentswitch = commentary ? 1 : 0;
    speechvolume = uint8_t(std::clamp(speech, 0, 127));
    effectsvolume = uint8_t(std::clamp(effects, 0, 127));
}

int32_t MSND_scale(int32_t a, int32_t b) {
    // Examples: 80 × 60 / 128 gives 37, and 64 × 127 / 128 gives 63. An operand of 128 turns into
    // -128 in the cast, so 128 × 127 ends as 0.
    const int32_t r = int32_t(int8_t(a)) * int32_t(int8_t(b)) / 128;
    return r < 0 ? 0 : std::min(r, 127);
}

int32_t getcommentvolume(int32_t entry) {
    // These three lie inside the 0..428 range of the next test, so they must be picked out before
    // it. At the initial effects volume of 60 they get 59.
    if (entry == 28 || entry == 29 || entry == 39) return MSND_scale(127, effectsvolume);
    if (entry >= 0 && entry <= 428) return MSND_scale(64, speechvolume);
    if ((entry >= 429 && entry <= 6234) || (entry >= 7017 && entry <= 7881)) return MSND_scale(127, speechvolume);
    if (entry >= 6235 && entry <= 7016) return MSND_scale(110, effectsvolume);
    return MSND_scale(64, speechvolume);
}

int32_t getclipvolume(int32_t entry) {
    if (entry == 0) return MSND_scale(120, effectsvolume);
    if (entry >= 1 && entry <= 23) return MSND_scale(80, effectsvolume);
    // These four ignore both volume settings.
    if (entry >= 24 && entry <= 27) return 127;
    if (entry >= 28 && entry <= 51) return MSND_scale(80, effectsvolume);
    if (entry >= 52 && entry <= 502) return MSND_scale(80, speechvolume);
    return MSND_scale(64, speechvolume);
}

int32_t clipbankclass(int32_t entry) { return (entry >= 429 && entry <= 6234) || entry >= 7017 ? 1 : 0; }

void initmusic(const char* archive, uint32_t directorysize, int32_t) {
    // A pending array means an earlier initmusic was not undone; its streams, archives and memory
    // go back first.
    if (q.pending) killmusic();
    q.commentstate = 0;
    if (musicservices.initcommentary) musicservices.initcommentary();
    if (!running()) return;
    // Only the pointer is kept, and reopencomment opens the archive by it later, so the caller's
    // string must live until the sequencer is closed.
    q.commentname = archive;
    q.commenttablesize = directorysize;
    q.commentarchive = archive ? ARC_open(archive, directorysize) : ARC_NONE;
    commentpath = findpath(archive);
    q.commentpath = commentpath.data();
    q.musicarchive = ARC_open(MUSICARCHIVE, MUSIC_TABLESIZE);
    musicpath = findpath(MUSICARCHIVE);
    q.musicpath = musicpath.data();
    q.followup = 0;
    q.musicstate = 0;
    // 0 counts as a fade already due: unless a cue starts first and sets -1, streamframe runs the
    // level down and calls stopmusic, which arms the commentary delay although no music played.
    q.fade = 0;
    q.listcount = 0;
    q.list[0] = -1;
    q.pending = static_cast<PendingClips*>(MEM_alloc(0, sizeof(PendingClips) * CLIP_PENDING));
    // Without this memory lists can still play at once, but musiccue and nextphrase do nothing.
    if (q.pending) std::memset(q.pending, 0, sizeof(PendingClips) * CLIP_PENDING);
    q.pendingcount = 0;
    const int32_t size = AUD_streambufsize(STREAMPARTS, STREAMBLOCKS) + STREAMEXTRA;
    VoiceParams params;
    AUD_initvoiceparams(&params);
    for (int32_t which = 0; which < 2; ++which) {
        std::vector<uint64_t>& buffer = which == 0 ? commentbuffer : musicbuffer;
        buffer.assign(size_t(size + 7) / 8, 0);
        const int32_t stream = AUD_streamopen(&params, STREAMPARTS, STREAMBLOCKS, buffer.data(), size);
        (which == 0 ? q.commentstream : q.musicstream) = stream;
        (which == 0 ? q.commentbuffer : q.musicbuffer) = buffer.data();
        // A negative stream handle stays in q, where the play functions test for it. If the second
        // stream fails, commentary still works.
        if (stream < 0) {
            buffer.clear();
            return;
        }
        AUD_streamvolume(stream, speechvolume);
        AUD_streampriority(stream, 30, 10);
    }
    AudConfig config{};
    if (AUD_getconfig(&config) >= 0 && config.fourspeaker) {
        // Four speakers: the music plays on the two rear-facing channels of each side. Output type 2
        // also stands for plain stereo, where this matrix would put both music channels on one side.
        const int8_t matrix[16] = {0, 127, 127, 0, 0, 127, 127, 0};
        AUD_streamformat(q.musicstream, matrix);
    }
}

void killmusic() {
    if (musicservices.freecommentary) musicservices.freecommentary();
    // Must come before the archives are closed, because stopping reopens them; the other way round
    // they would stay open.
    stopallmusic();
    if (q.commentarchive != ARC_NONE) ARC_close(q.commentarchive);
    if (q.musicarchive != ARC_NONE) ARC_close(q.musicarchive);
    q.commentarchive = q.musicarchive = ARC_NONE;
    if (q.pending) MEM_free(0, q.pending);
    q.pending = nullptr;
    q.pendingcount = 0;
    // The streams are closed before the buffers they read from are emptied.
    if (q.commentstream >= 0) AUD_streamclose(q.commentstream);
    if (q.musicstream >= 0) AUD_streamclose(q.musicstream);
    q.commentstream = q.musicstream = -1;
    commentbuffer.clear();
    musicbuffer.clear();
    q.commentbuffer = q.musicbuffer = nullptr;
    // Repeated here because stopallmusic does nothing when sound is not running.
    q.commentstate = 0;
    q.musicstate = 0;
}

void clearmusicqueue() { q.listcount = 0; }

int32_t pushmusictrack(int32_t entry) {
    // Entries beyond the ninth are dropped: the end marker always fits.
    if (q.listcount < MAXENTRIES) q.list[q.listcount++] = entry;
    return q.listcount;
}

void musicqueuestop() {
    // After nine entries and a marker the count is 10; the limit makes a second call write the
    // marker into slot 9 again. The marker counts as an entry, so clearmusicqueue is needed before
    // the next list is composed.
    q.listcount = std::min(q.listcount, MAXENTRIES);
    q.list[q.listcount++] = -1;
}

void musicqueueplay() {
    musicqueuestop();
    playcliplist(q.list);
    q.list[0] = -1;
}

void musiccue(int32_t delay) {
    // With three lists waiting or the switch off the list is dropped, not kept: it is emptied
    // below in either case.
    if (q.pending && q.pendingcount < CLIP_PENDING && commentswitch) {
        PendingClips& record = q.pending[q.pendingcount++];
        copylist(record.words, q.list);
        record.words[CLIP_LISTSIZE] = delay;
    }
    q.list[0] = -1;
}

void endmusicqueue(int32_t delay) {
    musicqueuestop();
    musiccue(delay);
    q.list[0] = -1;
}

void musicplayqueued() {
    // Bounds the list and nothing more; where it really ends must already be marked by an earlier
    // -1.
    q.list[CLIP_LISTSIZE - 1] = -1;
    playcliplist(q.list);
    q.list[0] = -1;
}

// The sequence now playing goes on; only the waiting lists are forgotten.
void flushmusiccues() { q.pendingcount = 0; }

bool musiccuesidle() { return !running() || q.pendingcount == 0; }

void playcliplist(const int32_t* list) {
    // A list that comes while another plays is dropped. Callers that want it later use musiccue.
    if (!running() || q.commentstate == 2 || !list || list[0] == -1 || q.commentstream < 0) return;
    // Only the first entry decides for the whole list.
    if (!commentswitch && clipbankclass(list[0])) return;
    reopencomment();
    if (q.commentarchive == ARC_NONE) return;
    const int32_t count = copylist(q.sequence, list);
    int32_t total = 0;
    std::string clips;
    for (int32_t i = 0; i < count; ++i) {
        // Rounds each size up to a multiple of 4: 5 bytes count as 8.
        total += int32_t((entrysize(q.commentarchive, q.sequence[i]) + 3) & ~3u);
        clips += (i ? "," : "") + std::to_string(q.sequence[i]);
    }
    q.sequencebytes = total;
    const int32_t first = nextclip(0);
    if (total == 0 || first < 0) return;
    TRACE_add("commentary", "clips=%s volume=%d", clips.c_str(), getcommentvolume(q.sequence[first]));
    queueclip(first, PREBUFFER);
    // Set even if the queueing failed; streamframe then sees a finished part and goes on to the
    // next clip.
    q.commentstate = 2;
}

void playcommentclip(int32_t entry) {
    // Stricter than playcliplist: with the switch off every entry is refused, not just
    // play-by-play.
    if (!running() || !commentswitch || q.commentstate == 2) return;
    const int32_t list[2] = {entry, -1};
    playcliplist(list);
}

void setmusicrequest(int32_t entry) {
    // Has to be set before the sequence it should follow, since it is ignored during play. A later
    // call replaces the entry, and entry 0 cannot be asked for because 0 means none.
    if (running() && commentswitch && q.commentstate != 2) q.followup = entry;
}

bool SND_speechplaying() { return running() && q.commentstate == 2; }

void playmusiccue(int32_t entry, int32_t loop) {
    if (!musicguards(entry) || q.musicstream < 0 || entrysize(q.musicarchive, entry) == 0) return;
    // Kept in q because a looping cue is queued again while the archive is closed.
    q.musicoffset = ARC_entryoffset(q.musicarchive, uint32_t(entry));
    ARC_close(q.musicarchive);
    q.musicarchive = ARC_NONE;
    q.musiclevel = int8_t(getclipvolume(entry));
    TRACE_add("music", "cue=%d volume=%d loop=%d", entry, q.musiclevel, loop);
    AUD_streamvolume(q.musicstream, q.musiclevel);
    q.musicrequest = AUD_streamqueuefile(q.musicstream, PREBUFFER, musicpath.c_str(), q.musicoffset);
    q.loop = uint8_t(loop ? 1 : 0);
    q.musicstate = 1;
    q.fade = -1;
}

void musicnext() {
    if (!musicguards(q.list[0]) || q.musicstream < 0) return;
    int32_t count = 0;
    std::string cues;
    for (int32_t i = 0; i < MAXENTRIES && q.list[i] != -1; ++i)
        if (entrysize(q.musicarchive, q.list[i]) > 0) {
            // All offsets are collected now, as the archive stays closed until the sequence ends.
            // Entries without data are left out.
            q.sequenceoffsets[count++] = ARC_entryoffset(q.musicarchive, uint32_t(q.list[i]));
            cues += (count > 1 ? "," : "") + std::to_string(q.list[i]);
        }
    if (count == 0) return;
    ARC_close(q.musicarchive);
    q.musicarchive = ARC_NONE;
    // One volume for the whole sequence, taken from the first listed entry even if that one was
    // skipped.
    q.musiclevel = int8_t(getclipvolume(q.list[0]));
    TRACE_add("music", "sequence=%s volume=%d", cues.c_str(), q.musiclevel);
    AUD_streamvolume(q.musicstream, q.musiclevel);
    q.musicrequest = AUD_streamqueuefile(q.musicstream, PREBUFFER, musicpath.c_str(), q.sequenceoffsets[0]);
    q.sequencecount = count;
    q.sequencenext = 1;
    q.loop = 0;
    q.musicstate = 3;
    q.fade = -1;
}

void playmusicsample(int32_t entry, int32_t loop) {
    const uint32_t size = musicguards(entry) ? entrysize(q.musicarchive, entry) : 0;
    if (size == 0) return;
    // The bank is built on the entry's data, so the archive stays open and the entry held while
    // the sample plays; each failure below gives back what was taken so far.
    auto* data = static_cast<uint8_t*>(ARC_getentry(q.musicarchive, uint32_t(entry)));
    if (!data) return;
    int32_t bank = -1;
    if (AUD_loadbank(&bank, data, int32_t(size)) < 0) {
        ARC_releaseentry(q.musicarchive, uint32_t(entry));
        return;
    }
    VoiceParams params;
    AUD_initvoiceparams(&params);
    params.soundnumber = 0;
    params.bankslot = uint8_t(bank);
    params.note = 60;
    params.level = uint8_t(getclipvolume(entry));
    params.pan = 64;
    TRACE_add("music", "sample=%d volume=%d loop=%d", entry, params.level, loop);
    const int32_t voice = AUD_playsound(&params);
    if (voice < 0) {
        AUD_unloadbank(bank);
        ARC_releaseentry(q.musicarchive, uint32_t(entry));
        return;
    }
    q.samplevoice = voice;
    q.samplebank = bank;
    q.sampleentry = entry;
    q.sampledata = data;
    q.musiclevel = int8_t(params.level);
    q.loop = uint8_t(loop ? 1 : 0);
    q.musicstate = 2;
    q.fade = -1;
}

void stopmusic() {
    if (!running()) return;
    if (q.musicstate == 1 || q.musicstate == 3) AUD_streamstop(q.musicstream);
    else if (q.musicstate == 2) endsample();
    // Runs in state 0 too, so stopping silence also arms the commentary delay.
    musicended();
}

// 0 starts the fade within the next frames and -1 calls it off. From level 127 at one tick a frame
// the fade lasts 32 frames.
void setmusicparam(int32_t ticks) { q.fade = ticks; }

void stopallmusic() {
    if (!running()) return;
    q.followup = 0;
    q.pendingcount = 0;
    if (q.commentstate == 2) {
        AUD_streamstop(q.commentstream);
        q.commentstate = 0;
        // The commentary counterpart of what musicended does for the music archive.
        reopencomment();
    }
    stopmusic();
}

void streamframe() {
    if (!running()) return;
    const int32_t ticks = frameticks;
    int32_t words[4] = {};
    switch (q.musicstate) {
    case 1: {
        const int32_t state = streamstate(q.musicrequest, words);
        // The loop is queued again before its part ends, so no gap is heard; the new request
        // replaces the old one and is polled from then on. If queueing fails the request is
        // negative, and the other branch ends the music instead of retrying each frame.
        if (q.loop == 1 && q.musicrequest >= 0) {
            if (state == PARTDONE || (state == 2 && words[2] < LOOPMARGIN))
                q.musicrequest = AUD_streamqueuefile(q.musicstream, PREBUFFER, musicpath.c_str(), q.musicoffset);
        } else if (state == PARTDONE) {
            musicended();
        }
        break;
    }
    case 2:
        if (AUD_sounddone(q.samplevoice) != 0) {
            endsample();
            musicended();
        }
        break;
    case 3:
        if (streamstate(q.musicrequest, words) == PARTDONE) {
            if (q.sequencenext < q.sequencecount)
                q.musicrequest = AUD_streamqueuefile(q.musicstream, 0, musicpath.c_str(), q.sequenceoffsets[q.sequencenext++]);
            else
                musicended();
        }
        break;
    default: break;
    }

    // The fade: a countdown to it, then 4 per tick off the level, in full width so a long frame
    // cannot wrap back to a loud level.
    if (q.fade == -2) {
        const int32_t level = q.musiclevel - 4 * ticks;
        if (level <= 0) {
            stopmusic();
            q.musiclevel = 0;
            q.fade = -1;
        } else {
            setmusiclevel(level);
        }
    } else if (q.fade != -1) {
        q.fade -= ticks;
        // Testing for <= 0 matters: 1 tick left minus 2 gives -1, which would otherwise read as no
        // fade at all.
        if (q.fade <= 0) q.fade = -2;
    }

    if (q.commentstate == 2) {
        // While a clip plays the frame ends here, so neither the waiting lists' delays nor the
        // opening commentary's delay run during speech.
        if (streamstate(q.commentrequest, words) != PARTDONE) return;
        reopencomment();
        const int32_t next = q.commentarchive == ARC_NONE ? -1 : nextclip(q.sequenceindex + 1);
        if (next < 0) {
            // Must be 0 before the follow-up is played, since playcliplist refuses lists in state
            // 2.
            q.commentstate = 0;
            if (q.followup) {
                const int32_t list[2] = {q.followup, -1};
                q.followup = 0;
                playcliplist(list);
            }
        } else {
            queueclip(next, 0);
        }
    }
    nextphrase(ticks);
    if (musicservices.commentdelaystep) musicservices.commentdelaystep();
}
