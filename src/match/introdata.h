// The pre-game data the match reads from "holding.dat", shared with the data builder: the fly-over
// shot records of the intro and the teams' line-ups. Both are little-endian byte records; the
// game checks each entry's size before it reads one.
#pragma once
#include <cstdint>

// Three sets of three shots: entries 84-86, 87-89 and 90-92.
constexpr uint32_t HOLDING_SHOTFIRST = 84;
constexpr uint32_t HOLDING_SHOTSETS = 3;
constexpr uint32_t HOLDING_SHOTSPERSET = 3;
// The stadium (its index within the 55 base stadiums) whose intro always uses the first set.
constexpr int INTRO_FIXEDSHOTSTADIUM = 37;

// A shot record: x, y, z (signed 32-bit field units, a yard is 1 << 20) and a spare word; pitch,
// roll, yaw (12-bit) and a spare half-word; then steps of {byte time, byte op, signed 16-bit value}
// up to and including the first step with op SHOTOP_END.
constexpr uint32_t SHOT_HEADERSIZE = 24;
constexpr uint32_t SHOT_STEPSIZE = 4;
enum : uint8_t { SHOTOP_ADDX = 0, SHOTOP_ADDY = 1, SHOTOP_ADDZ = 2, SHOTOP_PITCH = 3, SHOTOP_ROLL = 4,
                 SHOTOP_YAW = 5, SHOTOP_TIMEBASE = 6, SHOTOP_END = 7 };

// The three line-ups of the intro: the teams walking in, the second places, the kickoff places.
constexpr uint32_t HOLDING_LINEUPARRIVAL = 93;
constexpr uint32_t HOLDING_LINEUPSECOND = 94;
constexpr uint32_t HOLDING_LINEUPKICKOFF = 96;
// A line-up entry: side 0's block, then side 1's. A block is 11 spots (32-bit: x in bits 0-11 and y
// in bits 12-23, each a signed count of sixteenths of a yard) and 11 facings (16-bit, 12-bit
// angles).
constexpr int LINEUP_PLAYERS = 11;
constexpr uint32_t LINEUP_BLOCKSIZE = LINEUP_PLAYERS * 4 + LINEUP_PLAYERS * 2;
constexpr uint32_t LINEUP_ENTRYSIZE = 2 * LINEUP_BLOCKSIZE;

constexpr uint32_t LINEUP_packspot(int32_t x16, int32_t y16)
{
    return (uint32_t(x16) & 0xFFF) | (uint32_t(y16) & 0xFFF) << 12;
}
// The spot's x or y in sixteenths of a yard.
constexpr int32_t LINEUP_spotx(uint32_t spot) { return int32_t(spot << 20) >> 20; }
constexpr int32_t LINEUP_spoty(uint32_t spot) { return int32_t(spot << 8) >> 20; }

// "model01.dat": the match's models, field and sideline scenery, opened with this table size.
constexpr uint32_t MODEL01_TABLESIZE = 8016;
