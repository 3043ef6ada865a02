/*
 * Keeps a player's totals in compact byte records whose layout depends on the kind in byte 0; byte
 * 1 counts games and the fields come after. One table per kind says where a category lies, how
 * wide it is and how it accumulates, and shared routines walk that table to add a game line, add
 * another record, read a category or convert roster-file values. Apart from STATREC_setkind, the
 * public functions reach them through runchange or runread, which choose by operation and kind.
 * Byte 0 must therefore be set before anything else is done with a record.
 */
#include "league/statrecords.h"

#include <algorithm>

// One stored field of a kind: its offset, the game category it sums (or keeps the maximum of),
// its width and the roster-file value index it converts from (-1 none).
struct StatField {
    uint8_t offset;
    uint8_t category;
    uint8_t wide;     // 1: signed 32-bit, else unsigned 16-bit
    uint8_t longest;  // 1: keeps the maximum
    int8_t source;    // roster-file value index
};

// Offsets are the stored layout, so moving one changes the meaning of existing records. Wide
// fields take four bytes, the others two.
static constexpr StatField QBFIELDS[] = {
    {2, 8, 0, 0, 5},   {4, 11, 0, 0, 8},  {6, 6, 0, 0, 3},   {8, 3, 0, 0, 0},   {10, 4, 0, 0, 1},
    {12, 7, 0, 0, 4},  {16, 9, 0, 0, 6},  {18, 12, 0, 0, 9}, {20, 5, 1, 0, 2},  {24, 10, 1, 0, 7},
};
static constexpr StatField BACKFIELDS[] = {
    {2, 18, 0, 0, -1}, {4, 9, 0, 0, 6},   {6, 11, 0, 0, 8},  {8, 13, 0, 0, 10}, {10, 15, 0, 0, 12},
    {12, 17, 0, 0, 14}, {14, 12, 0, 0, 9}, {16, 16, 1, 0, 13}, {20, 14, 1, 0, 11}, {24, 10, 1, 0, 7},
};
static constexpr StatField DEFENCEFIELDS[] = {
    {4, 21, 0, 0, -1},  {6, 22, 0, 0, 20},  {8, 19, 0, 0, 15},  {10, 20, 0, 0, 16}, {12, 27, 0, 0, 18},
    {14, 28, 0, 0, 19}, {16, 23, 0, 0, 17}, {18, 24, 0, 0, -1}, {20, 25, 0, 0, -1}, {22, 26, 0, 1, -1},
};
static constexpr StatField KICKERFIELDS[] = {
    {2, 38, 0, 0, 30},  {4, 36, 1, 0, 28},  {8, 35, 0, 0, 27},  {10, 37, 0, 0, 29}, {12, 39, 0, 0, -1},
    {14, 47, 0, 1, -1}, {16, 31, 0, 0, 23}, {18, 30, 0, 0, 21}, {20, 29, 0, 0, 22}, {22, 34, 0, 0, 26},
    {24, 33, 0, 0, 24}, {26, 32, 0, 0, 25},
};

struct StatFieldSet {
    const StatField* fields;
    int count;
};
// Indexed by the kind byte, so the order must match the numbers STATREC_setkind hands out.
static constexpr StatFieldSet KINDFIELDS[STATREC_KINDS] = {
    {QBFIELDS, int(std::size(QBFIELDS))},
    {BACKFIELDS, int(std::size(BACKFIELDS))},
    {DEFENCEFIELDS, int(std::size(DEFENCEFIELDS))},
    {KICKERFIELDS, int(std::size(KICKERFIELDS))},
};

static int32_t fieldvalue(const uint8_t* record, const StatField& f) {
    return f.wide ? int32_t(LE_get32(record + f.offset)) : int32_t(LE_get16(record + f.offset));
}

// Adds v to a field: 16-bit fields wrap as unsigned 16-bit, 32-bit fields as signed 32-bit,
// longest fields take the maximum.
static void fieldadd(uint8_t* record, const StatField& f, int32_t v) {
    int32_t old = fieldvalue(record, f);
    if (f.longest) {
        // The stored value reads as 0..65535, so a negative v never replaces it.
        if (v > old) LE_put16(record + f.offset, uint32_t(v));
    } else if (f.wide) {
        LE_put32(record + f.offset, uint32_t(old) + uint32_t(v));
    } else {
        LE_put16(record + f.offset, uint32_t(old) + uint32_t(v));
    }
}

// The games byte stops at 255 instead of wrapping: 250 + 10 gives 255.
static void addgames(uint8_t* record, int added) { record[1] = uint8_t(std::min(255, record[1] + added)); }

// The line is indexed by category, so it must reach the highest one in the kind's table, up to 47
// for kickers. Entry 0 is the games count, of which only the low byte is used.
static void addline(const StatFieldSet& set, uint8_t* record, const int16_t* line) {
    addgames(record, uint8_t(line[0]));
    for (int i = 0; i < set.count; i++) fieldadd(record, set.fields[i], line[set.fields[i].category]);
}

// Category 0 is the games byte. A category that the kind does not store reads as 0, the same as a
// true zero.
static int32_t getvalue(const StatFieldSet& set, const uint8_t* record, int category) {
    if (category == 0) return record[1];
    for (int i = 0; i < set.count; i++)
        if (set.fields[i].category == category) return fieldvalue(record, set.fields[i]);
    return 0;
}

// Both records must be of the same kind, since one table reads both; STATREC_addrecord checks
// this. Longest fields keep the larger of the two values.
static void addrecord(const StatFieldSet& set, uint8_t* record, const uint8_t* other) {
    addgames(record, other[1]);
    for (int i = 0; i < set.count; i++) fieldadd(record, set.fields[i], fieldvalue(other, set.fields[i]));
}

// Overwrites instead of adding. Games and the fields without a roster-file source become 0, while
// the kind byte stays.
static void convert(const StatFieldSet& set, uint8_t* record, const PlayerStatsRec& stats) {
    record[1] = 0;
    for (int i = 0; i < set.count; i++) {
        const StatField& f = set.fields[i];
        // zero-extended: a stored 0xFFFF is 65535 yards, never -1
        uint32_t v = f.source < 0 ? 0 : STATSREC_value(stats, f.source);
        if (f.wide)
            LE_put32(record + f.offset, v);
        else
            LE_put16(record + f.offset, v);
    }
}

// The kind routines.
static void qb_addline(uint8_t* r, const void* a) { addline(KINDFIELDS[0], r, static_cast<const int16_t*>(a)); }
static void back_addline(uint8_t* r, const void* a) { addline(KINDFIELDS[1], r, static_cast<const int16_t*>(a)); }
static void def_addline(uint8_t* r, const void* a) { addline(KINDFIELDS[2], r, static_cast<const int16_t*>(a)); }
static void kick_addline(uint8_t* r, const void* a) { addline(KINDFIELDS[3], r, static_cast<const int16_t*>(a)); }

static int32_t qb_get(const uint8_t* r, int c) {
    // Touchdowns are not a field of their own here: the answer is the field of category 11.
    return c == STATCAT_TOUCHDOWNS ? LE_get16(r + 4) : getvalue(KINDFIELDS[0], r, c);
}
static int32_t back_get(const uint8_t* r, int c) {
    // The sum of two stored fields, categories 15 and 11: 3 and 2 read as 5.
    return c == STATCAT_TOUCHDOWNS ? LE_get16(r + 10) + LE_get16(r + 6) : getvalue(KINDFIELDS[1], r, c);
}
static int32_t def_get(const uint8_t* r, int c) { return getvalue(KINDFIELDS[2], r, c); }
static int32_t kick_get(const uint8_t* r, int c) { return getvalue(KINDFIELDS[3], r, c); }

static void qb_addrec(uint8_t* r, const void* o) { addrecord(KINDFIELDS[0], r, static_cast<const uint8_t*>(o)); }
static void back_addrec(uint8_t* r, const void* o) { addrecord(KINDFIELDS[1], r, static_cast<const uint8_t*>(o)); }
static void def_addrec(uint8_t* r, const void* o) { addrecord(KINDFIELDS[2], r, static_cast<const uint8_t*>(o)); }
static void kick_addrec(uint8_t* r, const void* o) { addrecord(KINDFIELDS[3], r, static_cast<const uint8_t*>(o)); }

static void qb_convert(uint8_t* r, const void* s) { convert(KINDFIELDS[0], r, *static_cast<const PlayerStatsRec*>(s)); }
static void back_convert(uint8_t* r, const void* s) { convert(KINDFIELDS[1], r, *static_cast<const PlayerStatsRec*>(s)); }
static void def_convert(uint8_t* r, const void* s) { convert(KINDFIELDS[2], r, *static_cast<const PlayerStatsRec*>(s)); }
static void kick_convert(uint8_t* r, const void* s) { convert(KINDFIELDS[3], r, *static_cast<const PlayerStatsRec*>(s)); }

// Rows 0, 2 and 4 change a record with an argument; rows 1 and 3 read one category.
union StatRoutine {
    void (*change)(uint8_t* record, const void* argument);
    int32_t (*read)(const uint8_t* record, int category);
};

// Row order must follow the STATOP_ values and column order the kinds. Both read rows hold the
// same routines, so season and career records are read alike.
static const StatRoutine STATROUTINES[STATOPS][STATREC_KINDS] = {
    {{.change = qb_addline}, {.change = back_addline}, {.change = def_addline}, {.change = kick_addline}},
    {{.read = qb_get}, {.read = back_get}, {.read = def_get}, {.read = kick_get}},
    {{.change = qb_addrec}, {.change = back_addrec}, {.change = def_addrec}, {.change = kick_addrec}},
    {{.read = qb_get}, {.read = back_get}, {.read = def_get}, {.read = kick_get}},
    {{.change = qb_convert}, {.change = back_convert}, {.change = def_convert}, {.change = kick_convert}},
};

// Use with the change rows only, as the union does not record which member is set. A null record
// or unknown kind is skipped; the argument is passed on unchecked and must have the type that the
// operation casts to.
static void runchange(int op, uint8_t* record, const void* argument) {
    if (record && record[0] < STATREC_KINDS) STATROUTINES[op][record[0]].change(record, argument);
}

static int32_t runread(int op, const uint8_t* record, int category) {
    if (!record || record[0] >= STATREC_KINDS) return 0;
    return STATROUTINES[op][record[0]].read(record, category);
}

// Position 0 gives kind 0, 1..9 kind 1, 10..20 kind 2 and higher ones kind 3. Only byte 0 is
// written, so a used record keeps its old bytes under the new layout: offset 6 is category 6 in
// kind 0 but 11 in kind 1. With a null record it just answers the kind.
uint8_t STATREC_setkind(uint8_t* record, int position) {
    uint8_t kind = position == 0 ? 0 : position <= 9 ? 1 : position <= 20 ? 2 : 3;
    if (record) record[0] = kind;
    return kind;
}

// The kind goes first because the conversion picks its table by it. Without stats the games and
// fields keep their contents, so a fresh record must already be cleared.
void STATREC_init(uint8_t* record, int position, const PlayerStatsRec* stats) {
    STATREC_setkind(record, position);
    if (stats) STATREC_convert(record, *stats);
}

void STAT_recordadd(uint8_t* record, const int16_t* line) { runchange(STATOP_ADDLINE, record, line); }

int32_t STAT_recordget(const uint8_t* record, int category) { return runread(STATOP_GET, record, category); }

void STATREC_addrecord(uint8_t* record, const uint8_t* other) {
    // Records of different kinds are left alone, because the same offset holds another category in
    // each.
    if (other && record && record[0] == other[0]) runchange(STATOP_ADDRECORD, record, other);
}

int32_t STATREC_careerget(const uint8_t* record, int category) { return runread(STATOP_CAREERGET, record, category); }

void STATREC_convert(uint8_t* record, const PlayerStatsRec& stats) { runchange(STATOP_CONVERT, record, &stats); }
