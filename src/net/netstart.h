// Network start-up and the online-lobby launch.
#pragma once
#include <cstdint>

void startnetwork();
void stopnetwork();
// Looks for an online-lobby launch in the command line; result the flag.
int detectonlinelobby();
int isonlinelobby();
// The mode function of an online-lobby launch.
void lobbygamestate();

// Session queries by code: 0 true when there is no session, 1 true when one exists.
int NET_isstate(int code);
// A session event by four-letter tag ('late': the session's lateness count); 0 without a session.
// Tags are the four characters' codes with the first in the highest byte.
static constexpr uint32_t NETEVENT_LATE = 0x6C617465;  // 'late'
int32_t NET_event(uint32_t tag);
// Ends the session's connection.
void NET_disconnect();
