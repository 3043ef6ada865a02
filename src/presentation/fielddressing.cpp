/*
 * Gives the shared presentation flag word its storage, zero at start.
 */
#include "presentation/fielddressing.h"

uint32_t PRES_flags;
