/*
 * Composes the tunes in code and turns a tune into the song player's bytes. Each composing
 * function starts a tune with a tempo, sets programs for its pitched channels, appends notes
 * through a Writer bound to that same tune, and calls finish last to set the length and sort.
 * Parts are written one after another over the same steps, so the notes are out of time order
 * until that sort. Positions are whole sixteenths and become time only through MKMUS_stepseconds.
 * MKMUS_songdata reads a tune without changing it and does its own sort, on note starts and ends.
 */
#include "musicdata.h"

#include <algorithm>
#include <tuple>

namespace {

// General MIDI programs and drum keys used here.
enum : int16_t {
    // Programs count from 0, as the MIDI data byte does, so they can index the 128-entry program
    // map directly.
    PIANO = 0, GLOCKENSPIEL = 9, DRAWBAR = 16, ROCKORGAN = 18, CHURCHORGAN = 19, OVERDRIVE = 29, DISTORTION = 30,
    FINGERBASS = 33, PICKBASS = 34, STRINGS = 48, TRUMPET = 56, TROMBONE = 57, TUBA = 58, BRASS = 61,
    SYNTHBRASS = 62, CLARINET = 71, PICCOLO = 72, SQUARELEAD = 80,
};
enum : uint8_t {
    KICK = 36, SIDESTICK = 37, SNARE = 38, CLAP = 39, LOWTOM = 45, MIDTOM = 47, HIGHTOM = 50, CLOSEDHAT = 42,
    OPENHAT = 46, CRASH = 49, RIDE = 51, BASSDRUM2 = 35, MARCHSNARE = 40,
};
// Lies far below the offsets the melodies use (0 to 24), so it can't be mistaken for a pitch.
constexpr int32_t REST = -100;
constexpr uint8_t DRUMS = 9;

// Holds a reference, so the tune must outlive it, and notes go straight into that tune. It keeps
// no position of its own: callers pass the step each time and carry on from what line returns.
struct Writer {
    MkTune& t;
    void note(int32_t step, int32_t length, uint8_t channel, int32_t key, int32_t velocity) {
        // A key outside the MIDI range is dropped silently, because the cast to a byte would turn
        // it into another pitch. Velocity stays at 1 or more since a MIDI note-on with velocity 0
        // means note-off.
        if (key < 0 || key > 127) return;
        t.notes.push_back({step, std::max(length, 1), channel, uint8_t(key), uint8_t(std::clamp(velocity, 1, 127))});
    }
    // A melody of (semitones above tonic, length) pairs from step; REST is silence. Answers the end.
    int32_t line(int32_t step, uint8_t channel, int32_t tonic, const std::vector<std::pair<int32_t, int32_t>>& notes,
                 int32_t velocity) {
        for (auto [pitch, length] : notes) {
            // Notes longer than 2 steps sound one step short so that a repeated pitch is struck
            // again audibly, while the position still moves on by the full length: {7, 4} at step
            // 0 sounds for 3 steps and the next note starts at 4.
            if (pitch != REST) note(step, length - (length > 2 ? 1 : 0), channel, tonic + pitch, velocity);
            step += length;
        }
        return step;
    }
    void chord(int32_t step, int32_t length, uint8_t channel, int32_t root, std::initializer_list<int32_t> intervals,
               int32_t velocity) {
        // Each chord note passes the range check separately, so one that is too high or low is
        // left out and the others still sound.
        for (int32_t i : intervals) note(step, length, channel, root + i, velocity);
    }
    // Drum pattern over bars of 16 steps: one row per key, 'x' loud, 'o' soft, '.' nothing.
    void drums(int32_t step, int32_t bars, const std::vector<std::pair<uint8_t, const char*>>& rows) {
        // A row shorter than 16 characters ends at its terminator and leaves the remaining steps
        // silent; characters past the sixteenth are ignored. The same rows repeat in every bar.
        for (int32_t bar = 0; bar < bars; ++bar)
            for (const auto& [key, row] : rows)
                for (int32_t i = 0; row[i] && i < 16; ++i)
                    if (row[i] == 'x' || row[i] == 'o') note(step + bar * 16 + i, 1, DRUMS, key, row[i] == 'x' ? 112 : 72);
    }
};

MkTune tune(const std::string& name, int32_t bpm) {
    MkTune t;
    t.name = name;
    t.bpm = bpm;
    return t;
}

// Must come after the last note is added. The length is given by the caller and not taken from the
// notes, so it can run past the last one to let it ring, or end on a bar line for a loop.
void finish(MkTune& t, int32_t steps) {
    t.steps = steps;
    std::sort(t.notes.begin(), t.notes.end(), [](const MkNote& a, const MkNote& b) {
        return std::tie(a.step, a.channel, a.key) < std::tie(b.step, b.channel, b.key);
    });
}

// Chord roots of a major key by degree (I ii iii IV V vi), semitones above the tonic.
constexpr int32_t DEGREE[7] = {0, 2, 4, 5, 7, 9, 11};
// Degrees count from 0, so 1, 2 and 5 are ii, iii and vi, the minor triads of a major key.
bool minordegree(int32_t d) { return d == 1 || d == 2 || d == 5; }

}  // namespace

// A beat lasts 60 / bpm seconds and holds four sixteenths, hence 15 / bpm: 0.125 s at 120 bpm.
double MKMUS_stepseconds(const MkTune& tune) { return 15.0 / tune.bpm; }
double MKMUS_seconds(const MkTune& tune) { return tune.steps * MKMUS_stepseconds(tune); }

MkTune MKMUS_fightsong() {
    MkTune t = tune("fight song", 120);
    t.programs[0] = TRUMPET;
    t.programs[1] = TROMBONE;
    t.programs[2] = TUBA;
    t.programs[3] = GLOCKENSPIEL;
    t.programs[4] = CLARINET;
    Writer w{t};
    const int32_t tonic = 70;  // B flat
    // Each half of the melody adds up to 128 steps, or 8 bars. The clarinet's fixed start at 128,
    // the 16 chord roots and the 16 bars of drums all depend on this, so a changed length here
    // must be matched there.
    const std::vector<std::pair<int32_t, int32_t>> a = {
        {7, 4}, {7, 2}, {9, 2}, {7, 4}, {4, 4}, {0, 4}, {2, 2}, {4, 2}, {5, 8},
        {5, 4}, {5, 2}, {7, 2}, {9, 4}, {5, 4}, {7, 12}, {REST, 4},
        {12, 4}, {11, 2}, {9, 2}, {7, 4}, {4, 4}, {5, 4}, {4, 2}, {2, 2}, {0, 8},
        {2, 4}, {4, 4}, {5, 4}, {7, 4}, {0, 12}, {REST, 4}};
    const std::vector<std::pair<int32_t, int32_t>> b = {
        {4, 2}, {5, 2}, {7, 4}, {7, 4}, {7, 4}, {9, 2}, {7, 2}, {5, 4}, {4, 8},
        {2, 2}, {4, 2}, {5, 4}, {5, 4}, {5, 4}, {7, 2}, {5, 2}, {4, 4}, {2, 8},
        {7, 4}, {12, 4}, {11, 4}, {9, 4}, {7, 4}, {9, 4}, {11, 4}, {12, 4},
        {14, 4}, {11, 4}, {7, 4}, {2, 4}, {0, 12}, {REST, 4}};
    int32_t end = w.line(0, 0, tonic, a, 112);
    end = w.line(end, 0, tonic, b, 116);
    w.line(0, 4, tonic, a, 80);
    w.line(128, 4, tonic, b, 84);
    // The glockenspiel doubles only the first half, an octave up.
    w.line(0, 3, tonic + 12, a, 60);
    // Trombones on the off-beats, tuba on the beats: root and fifth of each bar's chord.
    const int32_t roots[16] = {0, 0, 5, 0, 7, 7, 0, 0, 0, 5, 7, 0, 5, 0, 7, 0};
    for (int32_t bar = 0; bar < 16; ++bar) {
        const int32_t r = roots[bar];
        for (int32_t beat = 0; beat < 4; ++beat) {
            const int32_t step = bar * 16 + beat * 4;
            // In bar 2 the root offset is 5, so the tuba plays 70 - 24 + 5 = 51 on beats 1 and 3
            // and the fifth, 58, on beats 2 and 4. The trombones answer two steps later with the
            // triad 63, 67, 70.
            w.note(step, 2, 2, tonic - 24 + r + (beat % 2 ? 7 : 0), 100);
            w.chord(step + 2, 2, 1, tonic - 12 + r, {0, 4, 7}, 76);
        }
    }
    w.drums(0, 16, {{BASSDRUM2, "x...o...x...o..."}, {MARCHSNARE, "..x.oox...x.o.xo"}, {CRASH, "x..............."}});
    finish(t, end);
    return t;
}

MkTune MKMUS_menutrack(int32_t n) {
    struct Style {
        int32_t bpm, tonic, bars;
        int16_t lead, chords;
        int32_t progression[4];
    };
    static const Style styles[5] = {
        {124, 64, 36, {SYNTHBRASS}, {OVERDRIVE}, {0, 4, 5, 3}},
        {112, 62, 34, {BRASS}, {DISTORTION}, {0, 3, 4, 4}},
        {132, 67, 44, {SQUARELEAD}, {OVERDRIVE}, {5, 3, 0, 4}},
        {100, 60, 32, {TRUMPET}, {ROCKORGAN}, {0, 5, 3, 4}},
        {118, 65, 38, {PICCOLO}, {STRINGS}, {0, 2, 3, 4}},
    };
    // An index outside 0..4 takes the nearest style, but the name and the choice of bass still use
    // n as given.
    const Style& s = styles[std::clamp(n, 0, 4)];
    MkTune t = tune("menu " + std::to_string(n + 1), s.bpm);
    t.programs[0] = s.lead;
    t.programs[1] = s.chords;
    t.programs[2] = n % 2 ? PICKBASS : FINGERBASS;
    t.programs[3] = PIANO;
    Writer w{t};
    // A motif of chord-tone steps and rhythm, turned each section.
    const int32_t motif[8][2] = {{0, 4}, {2, 2}, {4, 2}, {2, 4}, {1, 2}, {0, 2}, {2, 2}, {4, 2}};
    for (int32_t bar = 0; bar < s.bars; ++bar) {
        const int32_t degree = s.progression[bar % 4];
        const int32_t root = s.tonic - 12 + DEGREE[degree];
        const bool minor = minordegree(degree);
        // Chord tones upward from the root: root, third, fifth, octave, and the third again an
        // octave higher. The lead picks from these, so it fits whatever chord the bar has.
        const int32_t tones[5] = {0, minor ? 3 : 4, 7, 12, minor ? 15 : 16};
        const int32_t section = bar / 8;
        const int32_t step = bar * 16;
        // Power chords, driving eighths of bass.
        w.chord(step, section % 2 ? 16 : 8, 1, root, {0, 7, 12}, 84);
        if (section % 2 == 0) w.chord(step + 8, 8, 1, root, {0, 7, 12}, 78);
        // The last eighth jumps to the fifth, leading into the next bar.
        for (int32_t e = 0; e < 8; ++e) w.note(step + 2 * e, 2, 2, root - 12 + (e == 7 ? 7 : 0), e % 2 ? 82 : 100);
        // The lead: rests in the first section's first half and in every fourth bar of a section.
        if ((section > 0 || bar >= 4) && bar % 8 != 7) {
            int32_t at = 0;
            // The motif's lengths add up to 20 steps, so the bar is full after six notes, the last
            // starting at step 14. Changed lengths must still land on 16, or a note would run into
            // the next bar.
            for (int32_t m = 0; m < 8 && at < 16; ++m) {
                // The rhythm stays that of entry m, while the pitch comes from an entry shifted by
                // the section and is then moved by the bar. In bar 9 (section 1) the first note
                // uses motif[1], so (2 + 9) % 5 = 1 gives the third.
                const int32_t tone = tones[(motif[(m + section) % 8][0] + bar) % 5];
                w.note(step + at, motif[m][1] - 1, 0, root + 12 + tone, 96 - 6 * (m % 2));
                at += motif[m][1];
            }
        } else {
            w.chord(step, 16, 3, root + 12, {0, tones[1], 7}, 60);
        }
        const char* hats = section == 0 ? "x.o.x.o.x.o.x.o." : "xoxoxoxoxoxoxoxo";
        w.drums(step, 1, {{KICK, bar % 2 ? "x.....x.x......." : "x.......x.x....."}, {SNARE, "....x.......x..."},
                          {CLOSEDHAT, hats}, {CRASH, bar % 8 == 0 ? "x..............." : "................"}});
        // The tom fill closes a full section of eight bars. A track of 36 bars ends four bars into
        // a section, so it loops back without one.
        if (bar % 8 == 7) w.drums(step, 1, {{HIGHTOM, "........xx......"}, {MIDTOM, "..........xx...."}, {LOWTOM, "............xxxx"}});
    }
    finish(t, s.bars * 16);
    return t;
}

MkTune MKMUS_stadiumriff(int32_t n) {
    // n runs through the four kinds in turn, and each full round raises the variant, which shifts
    // key and tempo: n = 22 is kind 2, variant 5.
    const int32_t kind = n % 4, variant = n / 4;
    // Each variant moves up 5 semitones within an octave, and odd variants drop an octave: variant
    // 1 gives 60 + 5 - 12 = 53, variant 2 gives 70.
    const int32_t tonic = 60 + (variant * 5) % 12 - (variant % 2 ? 12 : 0);
    switch (kind) {
    case 0: {  // the organ charge: a rising call, a held top, the answer
        MkTune t = tune("charge " + std::to_string(variant), 132 + 8 * variant);
        t.programs[0] = variant % 2 ? CHURCHORGAN : DRAWBAR;
        Writer w{t};
        int32_t end = w.line(0, 0, tonic, {{0, 2}, {5, 2}, {9, 2}, {12, 6}, {9, 2}, {12, 10}, {REST, 8}}, 110);
        end = w.line(end, 0, tonic, {{0, 2}, {5, 2}, {9, 2}, {12, 6}, {9, 2}, {12, 2}, {14, 2}, {16, 12}}, 116);
        // The call takes 32 steps and the answer 30, so end is 62. The drums are placed back from
        // there, at step 46, so their second hit meets the final held note at step 50.
        w.drums(end - 16, 1, {{KICK, "x...x...x...x..."}, {CLAP, "x...x...x...x..."}});
        finish(t, end + 8);
        return t;
    }
    case 1: {  // a drumline cadence
        MkTune t = tune("cadence " + std::to_string(variant), 112 + 6 * variant);
        Writer w{t};
        const int32_t bars = 2 + variant % 2;
        w.drums(0, bars, {{MARCHSNARE, variant % 2 ? "x.xxx.x.xx.xx.x." : "xx.x.xx.x.xxx.x."},
                          {BASSDRUM2, "x.....x...x....."}, {HIGHTOM, "....x.......x..."},
                          {MIDTOM, variant % 2 ? "..x.......x....." : "......x.......x."}, {CRASH, "x..............."}});
        // The closing bar rolls up to a single accented hit on its third beat, then leaves the
        // rest of the bar empty.
        w.drums(bars * 16, 1, {{MARCHSNARE, "xxxxxxxxx......."}, {CRASH, "........x......."}, {BASSDRUM2, "........x......."}});
        finish(t, bars * 16 + 16);
        return t;
    }
    case 2: {  // a brass fanfare
        MkTune t = tune("fanfare " + std::to_string(variant), 104 + 6 * variant);
        t.programs[0] = TRUMPET;
        t.programs[1] = TROMBONE;
        t.programs[2] = TUBA;
        Writer w{t};
        const int32_t end =
            w.line(0, 0, tonic, {{0, 3}, {0, 1}, {0, 2}, {4, 2}, {7, 6}, {4, 2}, {7, 4}, {12, 4}, {11, 2}, {12, 2}, {14, 4}, {12, 12}}, 112);
        // The three brass parts each total 44 steps, so they reach the closing 12-step note
        // together at step 32, where the second crash falls. Four more steps fill out the third
        // bar.
        w.line(0, 1, tonic - 12, {{0, 8}, {4, 8}, {5, 8}, {7, 8}, {0, 12}}, 90);
        w.line(0, 2, tonic - 24, {{0, 8}, {0, 8}, {5, 8}, {7, 8}, {0, 12}}, 96);
        w.drums(0, 1, {{CRASH, "x..............."}, {BASSDRUM2, "x.......x......."}});
        w.drums(end - 12, 1, {{CRASH, "x..............."}, {MARCHSNARE, "x.x.xxxx........"}});
        finish(t, end + 4);
        return t;
    }
    default: {  // a rock riff
        MkTune t = tune("riff " + std::to_string(variant), 120 + 6 * variant);
        t.programs[0] = DISTORTION;
        t.programs[1] = PICKBASS;
        Writer w{t};
        const std::vector<std::pair<int32_t, int32_t>> riff = {{0, 2}, {0, 2}, {3, 2}, {5, 4}, {0, 2}, {7, 2}, {5, 2},
                                                               {0, 2}, {0, 2}, {3, 2}, {5, 4}, {3, 2}, {0, 4}};
        // The riff is 32 steps long and is played twice by guitar and bass, so end becomes 64.
        // Being a multiple of 16, it divides into exactly 4 bars of drums, and the final chord
        // starts on a bar line.
        int32_t end = 0;
        for (int32_t r = 0; r < 2; ++r) {
            const int32_t from = end;
            end = w.line(from, 0, tonic - 12, riff, 104);
            w.line(from, 1, tonic - 24, riff, 100);
        }
        w.drums(0, end / 16, {{KICK, "x.....x.x......."}, {SNARE, "....x.......x..."}, {CLOSEDHAT, "x.x.x.x.x.x.x.x."}});
        w.chord(end, 8, 0, tonic - 12, {0, 7, 12}, 110);
        w.drums(end, 1, {{CRASH, "x..............."}, {KICK, "x..............."}});
        finish(t, end + 12);
        return t;
    }
    }
}

MkTune MKMUS_stinger(int32_t n) {
    MkTune t = tune("stinger " + std::to_string(n), 120 + 4 * (n % 5));
    t.programs[0] = n % 2 ? BRASS : TRUMPET;
    t.programs[1] = TUBA;
    Writer w{t};
    // Steps of 7 semitones within an octave reach twelve different roots before one repeats: 58,
    // 65, 60 and so on.
    const int32_t root = 58 + (n * 7) % 12;
    // Two stingers in three step up a fourth to a major chord; the third kind goes down through
    // two minor chords to a major one.
    const bool rising = n % 3 != 2;
    if (rising) {
        w.chord(0, 2, 0, root, {0, 4, 7}, 100);
        w.chord(4, 8, 0, root + 5, {0, 4, 7, 12}, 116);
    } else {
        w.chord(0, 3, 0, root, {0, 3, 7}, 104);
        w.chord(4, 3, 0, root - 2, {0, 3, 7}, 104);
        w.chord(8, 6, 0, root - 5, {0, 4, 7, 12}, 116);
    }
    w.note(0, 12, 1, root - 24, 100);
    w.drums(0, 1, {{CRASH, n % 2 ? "x...x..........." : "x...x...x......."}, {BASSDRUM2, "x...x..........."},
                   {SNARE, "xxxx............"}});
    finish(t, 16);
    return t;
}

MkTune MKMUS_resultfanfare() {
    // Riff 2 is the brass fanfare in its first variant, on tonic 60 and 48 steps long, with
    // trumpet, trombone and tuba already set. The added chords are C major to match, so another
    // riff number would need other keys here.
    MkTune t = MKMUS_stadiumriff(2);
    t.name = "result fanfare";
    t.bpm = 96;
    Writer w{t};
    // t.steps still holds the fanfare's length, 48, until finish replaces it, so the ending is
    // appended right after the old last bar.
    w.chord(t.steps, 16, 0, 72, {0, 4, 7, 12}, 116);
    w.chord(t.steps, 16, 1, 48, {0, 7, 12}, 100);
    w.drums(t.steps, 1, {{CRASH, "x.......x......."}, {BASSDRUM2, "x.x.x.x.x......."}});
    finish(t, t.steps + 20);
    return t;
}

MkTune MKMUS_touchdowncue() {
    MkTune t = tune("touchdown", 144);
    t.programs[0] = TRUMPET;
    t.programs[1] = TROMBONE;
    t.programs[2] = TUBA;
    t.programs[3] = GLOCKENSPIEL;
    Writer w{t};
    // The four parts start on B flats an octave apart and each total 30 steps, so their last notes
    // end together.
    const int32_t end = w.line(0, 0, 70, {{0, 2}, {4, 2}, {7, 2}, {12, 4}, {7, 2}, {12, 2}, {16, 2}, {19, 2}, {24, 12}}, 120);
    w.line(0, 3, 82, {{0, 2}, {4, 2}, {7, 2}, {12, 4}, {7, 2}, {12, 2}, {16, 2}, {19, 2}, {24, 12}}, 80);
    w.line(0, 1, 58, {{0, 6}, {4, 4}, {7, 6}, {12, 14}}, 100);
    w.line(0, 2, 46, {{0, 6}, {0, 4}, {7, 6}, {0, 14}}, 104);
    // 30 / 16 + 1 gives 2 bars of drums, which pass the melody's end by two steps; the 8 steps
    // added in finish cover that.
    w.drums(0, end / 16 + 1, {{MARCHSNARE, "x.x.x.x.xxxxxxxx"}, {BASSDRUM2, "x...x...x...x..."}});
    w.drums(end - 12, 1, {{CRASH, "x...x..........."}});
    finish(t, end + 8);
    return t;
}

MkTune MKMUS_chantdrums(int32_t n, int32_t bars) {
    // The chant renderer spaces the shouts by 16 steps of this tune's tempo, so voices and drums
    // stay together whatever tempo n selects. No program is set, since only the drum channel is
    // used.
    MkTune t = tune("chant " + std::to_string(n), 96 + 4 * (n % 4));
    Writer w{t};
    // Calls fall on beats 1 and 2; the drums and claps answer on 3 and 4.
    const char* answer = n % 2 ? "........x...x..." : "........x.x.x...";
    w.drums(0, bars, {{BASSDRUM2, answer}, {CLAP, answer}, {MARCHSNARE, n % 3 ? "......o.o...o..." : "..............o."}});
    finish(t, bars * 16);
    return t;
}

std::vector<uint8_t> MKMUS_songdata(const MkTune& tune, const std::array<int16_t, 128>& programmap, int32_t loop) {
    struct Event {
        int64_t time;  // 1/100 s
        int32_t order; // note offs before note ons at the same time
        uint8_t status, a, b;
    };
    std::vector<Event> events;
    const double tickspersteps = MKMUS_stepseconds(tune) * 100;
    for (const MkNote& n : tune.notes) {
        // Times are rounded from the tune's start and not added up note by note, so rounding
        // errors don't build up: at 120 bpm steps 1, 2 and 3 fall at 13, 25 and 38.
        const int64_t on = int64_t(n.step * tickspersteps + 0.5);
        // A note lasts at least one tick, so its end can't fall on its start and be sorted ahead
        // of it.
        const int64_t off = std::max(on + 1, int64_t((n.step + n.length) * tickspersteps + 0.5));
        events.push_back({on, 1, uint8_t(0x90 | n.channel), n.key, n.velocity});
        events.push_back({off, 0, uint8_t(0x80 | n.channel), n.key, 0});
    }
    // Ends go before starts at equal times; otherwise a key struck again at once would be silenced
    // by the end of its previous note. Events equal in both keep the tune's order.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& x, const Event& y) { return std::tie(x.time, x.order) < std::tie(y.time, y.order); });
    // Never earlier than the last event, so the final wait can't be negative.
    const int64_t end = std::max<int64_t>(int64_t(tune.steps * tickspersteps + 0.5), events.empty() ? 0 : events.back().time);

    std::vector<uint8_t> out = {'M', 'I', 'D', 'x'};
    // A negative b leaves out the second data byte, as a program change needs, since it has only
    // one.
    auto put = [&out](int64_t wait, uint8_t status, uint8_t a, int32_t b) {
        // A wait longer than a byte holds is carried by events that do nothing.
        while (wait > 255) {
            out.insert(out.end(), {255, 0xF0, 0x01});
            wait -= 255;
        }
        out.push_back(uint8_t(wait));
        out.push_back(status);
        out.push_back(a);
        if (b >= 0) out.push_back(uint8_t(b));
    };
    // The set-up: each used channel's program and volume, then the loop start.
    for (uint8_t c = 0; c < 16; ++c) {
        // The drum channel has no program, and a channel left at -1 gets no set-up. Other programs
        // index the map directly, so they must be below 128.
        if (c == DRUMS || tune.programs[c] < 0) continue;
        put(0, uint8_t(0xC0 | c), uint8_t(programmap[size_t(tune.programs[c])]), -1);
        put(0, uint8_t(0xB0 | c), 7, 110);
    }
    put(0, 0xB0, 20, 0);
    int64_t now = 0;
    // Each event is written with the wait before the next; the first waits until the first note.
    if (!events.empty() && events.front().time > 0) put(events.front().time, 0xF0, 0x01, -1);
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        now = e.time;
        // The last event waits until the tune's end, so silence after the final note counts
        // towards the loop's length.
        const int64_t next = i + 1 < events.size() ? events[i + 1].time : end;
        put(next - now, e.status, e.a, e.b);
    }
    // With loop at 0 or less no repeat is written, though the start marker above still is. Counts
    // above 126 are cut to 126.
    if (loop > 0) put(0, 0xB0, 30, std::min(loop, 126));
    put(0, 0xFF, 0x2F, -1);
    return out;
}
