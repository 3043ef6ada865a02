// The penalty panel: offers the side that did not commit the foul the accepted or declined result.
#pragma once
#include <cstdint>

// Opens the panel for foul `id` with the accepted and declined spots and next downs.
void DISP_penaltypanel(int id, int32_t acceptedspot, int acceptednextdown, int32_t declinedspot, int declinednextdown);
// Advances an open panel by `ticks`; true while it is open.
bool DISP_penaltystep(int ticks);
bool DISP_penaltyopen();
// Closed and undecided, as before any match.
void DISP_clearpenaltypanel();

struct DispEvent;
// The deferred display event that opens the panel, and its queueing with the panel's values.
void DISP_evpenaltypanel(DispEvent* event);
void DISP_queuepenaltypanel(int id, int32_t acceptedspot, int acceptednextdown, int32_t declinedspot,
                            int declinednextdown);
