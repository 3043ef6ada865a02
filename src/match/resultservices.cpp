#include "match/resultservices.h"

// The result sets the word for the coming play: the free kick's play after a safety (the play that
// entry 0 of book 1's default calls names), none on a try. The play calling makes the calls
// themselves, the free kick's from that same entry, so nothing reads the word back.
uint32_t calledplay = 0xFFFF;
