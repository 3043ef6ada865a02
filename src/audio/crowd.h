// The crowd ambience's reaction events.
#pragma once
#include <cstdint>

void SND_crowdevent(int32_t event);
