// Player statistics records: one player's totals in 28 bytes, in one of four kinds (quarterback,
// runner or receiver, defender, kicker or punter). Every operation on the kind-specific fields
// goes through one routine table indexed by the record's kind byte.
#pragma once
#include <cstdint>

#include "league/rosterfile.h"

static constexpr uint32_t STATREC_SIZE = 28;
static constexpr int STATREC_KINDS = 4;
static constexpr int STAT_CATEGORYLINE = 54;  // game line values per player
static constexpr int STATCAT_TOUCHDOWNS = 55; // derived: rushing (+ receiving) touchdowns

// Little-endian accessors for records and blocks kept in a save image.
inline uint16_t LE_get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t LE_get32(const uint8_t* p) { return uint32_t(LE_get16(p)) | uint32_t(LE_get16(p + 2)) << 16; }
inline void LE_put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void LE_put32(uint8_t* p, uint32_t v) { LE_put16(p, v); LE_put16(p + 2, v >> 16); }

// The kind of a record from a position code: 0 quarterback, 1 codes 1..9, 2 codes 10..20, 3 above.
uint8_t STATREC_setkind(uint8_t* record, int position);
// Sets the kind from the position and, when statistics are given, converts them into the record.
void STATREC_init(uint8_t* record, int position, const PlayerStatsRec* stats);

// The routine table, one row per operation. A kind byte above 3 reads 0 and changes nothing.
enum : int { STATOP_ADDLINE, STATOP_GET, STATOP_ADDRECORD, STATOP_CAREERGET, STATOP_CONVERT, STATOPS };

// Adds a game line (54 signed values) into the record.
void STAT_recordadd(uint8_t* record, const int16_t* line);
// One category of the record; 0 for a category its kind does not hold.
int32_t STAT_recordget(const uint8_t* record, int category);
// Adds another record of the same kind (career store); different kinds add nothing.
void STATREC_addrecord(uint8_t* record, const uint8_t* other);
// The career reader's form of STAT_recordget.
int32_t STATREC_careerget(const uint8_t* record, int category);
// Converts roster-file statistics into the record (games 0).
void STATREC_convert(uint8_t* record, const PlayerStatsRec& stats);
