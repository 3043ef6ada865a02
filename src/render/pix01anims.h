// The FLIC animations of "pix01.dat" that the front end and the loading screen show.
#pragma once
#include <cstdint>

// A spinning football, looping.
constexpr uint32_t PIX01_SPINNINGBALL = 530;
// The loading screen's picture: its first frames here and the rest in the next entry (image flag
// 0x200, two entries).
constexpr uint32_t PIX01_LOADINGANIM = 531;
constexpr uint32_t PIX01_LOADINGANIMNEXT = 532;
