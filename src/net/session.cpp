#include "net/session.h"

#include "engine/mainloop.h"

// PLACEHOLDER: no keyed messages, lockstep input or online lobby yet: deliveries complete at once,
// no input frame comes from a peer and what is sent goes nowhere, except that a keyed message sent
// with mode 1 (stamped for both machines) is handed straight back to the sender's own handler.

static NetHandler handlers[8];

static int32_t sendoffline(NetHandler* handler, const void* data, uint32_t length, int32_t mode)
{
    if (mode != 1 || !handler->receive)
        return 0;
    handler->receive(handler, static_cast<const uint8_t*>(data), length);
    return int32_t(length);
}

int32_t NET_deliverupto(uint32_t) { return 1; }
uint32_t NET_peektimed() { return 0; }
void NET_resetlockstep() {}
uint32_t NET_recvinput(uint8_t*, uint32_t) { return 0; }
void NET_sendinput(const uint8_t*, uint32_t) {}
int32_t NET_pace(uint32_t, uint32_t, uint32_t period, int32_t) { return int32_t(period); }
void NET_latencysetup(int32_t*, int32_t*, int32_t, int32_t) {}

NetHandler* NET_addhandler(uint32_t key)
{
    if (NetHandler* existing = NET_findhandler(key))
        return existing;
    for (NetHandler& handler : handlers) {
        if (handler.key == 0) {
            handler = NetHandler{key, nullptr, sendoffline, 0};
            return &handler;
        }
    }
    return nullptr;
}

NetHandler* NET_findhandler(uint32_t key)
{
    for (NetHandler& handler : handlers) {
        if (key && handler.key == key)
            return &handler;
    }
    return nullptr;
}

void NET_removehandler(NetHandler* handler)
{
    if (handler)
        *handler = NetHandler{};
}

void NET_freehandlers()
{
    for (NetHandler& handler : handlers)
        handler = NetHandler{};
}

void setnetgameend(int32_t) {}
void startrostersync() {}
bool isnetsynctaskdone() { return true; }
void writelobbyreport() {}
int32_t endnetgame() { return 1; }

void lobbyreportmode()
{
    writelobbyreport();
    currentmode = nullptr;
}
