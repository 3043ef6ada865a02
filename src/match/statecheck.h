// The match's state checksum: two machines playing the same match in lockstep print the same lines,
// so a test can tell where they drifted apart.
#pragma once
#include <cstdint>
#include <cstdio>

// CRC-32 of a pointer-free image of the match: stream 0's state word, the game frame, the game
// state's clock, down and phase, both teams' scores and statistics, every player's position,
// velocity and current step, the ball's state and position. Reads only.
uint32_t STATECHECK_compute();
// With --checksums: "STATE <period> <game frame> <crc>" once a period ends, each overtime
// period too (called every game step)
// and at the match end (the match as its last game step left it). Out null turns the lines off.
void STATECHECK_setoutput(std::FILE* out);
void STATECHECK_reset();
void STATECHECK_frame();
void STATECHECK_final();
