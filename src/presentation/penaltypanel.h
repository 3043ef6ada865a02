// The penalty panel: when a foul gives the other team a choice, a panel names the foul and the
// fouling player and shows what accepting and declining lead to. The team that did not foul
// decides: a user with his controller (up accept, down decline, action 2 confirms), the computer
// through its play-calling script; the choice goes to the penalty code.
#pragma once
#include <cstdint>

// Opens the panel for foul `id` with the accepted and declined spots and next downs; nothing while
// one is open.
void DISP_penaltypanel(int id, int32_t acceptedspot, int acceptednextdown, int32_t declinedspot, int declinednextdown);
// Advances an open panel by `ticks` (the display's step); true while it is open.
bool DISP_penaltystep(int ticks);
// Takes the panel down: cursor mode, item, busy word and portrait.
void DISP_closepenaltypanel();
bool DISP_penaltyopen();
// The choice byte: bit 0 decline, bit 7 confirmed.
uint8_t DISP_penaltychoice();
// The panel's display item (-1 none).
int16_t DISP_penaltyitem();
// Closed and undecided, as before any match.
void DISP_clearpenaltypanel();
// The two result texts the panel shows, from the match's outcome records and the given spots and
// next downs (each at most `size` bytes with its terminator).
void DISP_penaltyresults(int id, int32_t acceptedspot, int acceptednextdown, int32_t declinedspot, int declinednextdown,
                         char* accepted, char* declined, uint32_t size);

struct DispEvent;
// The deferred display event that opens the panel, and its queueing with the panel's values.
void DISP_evpenaltypanel(DispEvent* event);
void DISP_queuepenaltypanel(int id, int32_t acceptedspot, int acceptednextdown, int32_t declinedspot,
                            int declinednextdown);
