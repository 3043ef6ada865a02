// The hot and cold streaks a match switches on or off.
#pragma once

void STREAK_enable(bool on);
