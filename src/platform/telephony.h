// The telephony stand-in: modem lines whose calls are TCP connections. Line devices come from
// TOLVAR_MODEMLINES ("Line A=5601;Line B=5602": a name and the TCP port the line answers on), by
// default one line "TCP Modem" answering on port 1793. Dialing "host[:port]" (port 1793 by default)
// connects there; answering accepts a connection on the line's port. A connected call's stream is its
// data handle, registered as a call handle for the serial port (platform/serialport.h).
#pragma once
#include <cstdint>
#include <mutex>

constexpr uint16_t PLAT_MODEMPORT = 1793;

enum : int32_t {
    PLAT_CALLOFFERED = 1,    // a connection waits on an answering line
    PLAT_CALLCONNECTED = 2,  // the call is up: its data handle can be had
    PLAT_CALLGONE = 3,       // the call ended (the other end hung up, or the line dropped it)
    PLAT_CALLFAILED = 4,     // a dialed call could not be made (no such host, nobody answering)
};

// Call-state notices come on the stand-in's thread, with the telephony lock held.
using PlatLineCallback = void (*)(void* context, int32_t line, int32_t call, int32_t callstate);

// Starts the stand-in (counted: each initialise needs a shutdown) and answers the number of line
// devices; 0 when there is none.
int32_t PLAT_lineinitialize();
void PLAT_lineshutdown();
// The lock the stand-in holds while it runs a callback: the modem transport guards its state with it.
std::recursive_mutex& PLAT_telephonylock();
// True when the device exists and speaks our version.
bool PLAT_linenegotiate(int32_t device);
// The device's name (its capabilities); false for no such device.
bool PLAT_linename(int32_t device, char* out, int32_t size);
// Opens a line of the device, for answering (listening on its port) or for dialing: the line handle,
// or -1.
int32_t PLAT_lineopen(int32_t device, bool answer, PlatLineCallback callback, void* context);
// Closes the line and ends its call; no notice of the line comes afterwards.
void PLAT_lineclose(int32_t line);
// Dials "host[:port]" on a dialing line: the call handle, or -1 (the line is busy or the text is
// empty). The connection is made on the stand-in's thread; connected or failed follows.
int32_t PLAT_linemakecall(int32_t line, const char* dial);
// Answers an offered call; connected follows. False when the call is no offered one.
bool PLAT_lineanswer(int32_t call);
// The data handle of a connected call ("comm/datamodem"), -1 when there is none.
int32_t PLAT_linegetid(int32_t call);
// Tests: ends the line's call as a line drop (gone follows, and the other end hangs up).
void PLAT_dropcall(int32_t line);
