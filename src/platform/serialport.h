// Serial ports: a terminal device opened raw and non-blocking (a null-modem cable, or a
// pseudo-terminal in tests), and the data stream of a modem call, which the telephony stand-in hands
// out as a call handle. The only code that includes termios.
#pragma once
#include <cstdint>

// Settings a port's address text can carry after its name.
struct PlatSerialSettings {
    uint32_t baud = 0;         // 0: leave the device's rate
    int rts = 0;               // 0 untouched, 1 RTS handshaking ("+RTS"), -1 RTS raised without it ("-RTS")
    int cts = 0;               // 0 untouched, 1 CTS output flow control on ("+CTS"), -1 off ("-CTS")
};

// The device path a port name stands for: "COM1" to "COM4" are /dev/ttyS0 to /dev/ttyS3 unless
// TOLVAR_COMPORTS ("COM1=/dev/pts/4,COM3=/dev/ttyUSB0") maps them elsewhere; a name beginning with
// '/' is a device path. False for any other name or when out is too small.
bool PLAT_serialpath(const char* name, char* out, int outsize);

// Opens the named port read-write, non-blocking and never as controlling terminal, in raw mode with 8
// data bits, no parity, no software flow control and DTR on, then the settings (what the device
// cannot do, such as the modem lines of a pseudo-terminal, is skipped); both queues purged. Answers
// the descriptor, -1 when the port cannot be opened.
int PLAT_serialopen(const char* name, const PlatSerialSettings& settings);
// True when the named port can be opened (it is opened and closed again).
bool PLAT_serialprobe(const char* name);
void PLAT_serialclose(int fd);
// Drops whatever waits in the input and output queues of a terminal (nothing for a call's stream).
void PLAT_serialpurge(int fd);

// Non-blocking transfer: bytes moved, 0 when nothing waits or the device takes nothing now, -1 when
// the other end went away or the device failed (EIO on a pseudo-terminal, a reset connection, end
// of stream). Writing never raises SIGPIPE.
int PLAT_serialread(int fd, void* data, int size);
int PLAT_serialwrite(int fd, const void* data, int size);

// Waits until the port is readable (or writable, when wantwrite is set) or timeoutms of the platform
// clock passed; looks at the clock in short real slices so that a virtual or faster clock ends the
// wait as soon as it should, and a wait on a virtual clock also ends after the same span of real
// time. A port of -1 just waits. Answers true when the port is ready.
bool PLAT_serialwait(int fd, bool wantwrite, uint32_t timeoutms);

// Call handles: the telephony stand-in registers the stream of each call it connects and withdraws
// it when the call ends; PLAT_serialadopt gives a descriptor of its own for a registered handle (the
// caller closes it), -1 for any number that is no live call handle.
void PLAT_registercallhandle(int handle);
void PLAT_withdrawcallhandle(int handle);
int PLAT_serialadopt(int handle);
