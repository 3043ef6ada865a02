// The relay hub of the hosting machine: every session message passes through it. It owns one link
// per transport (link 0 the loopback to the host's own session, link 1 the link to the joining
// machine), speaks the session message format on each, merges the player tables into one numbered
// table, relays data to every link (the sender's own copy marked), forwards input messages at once,
// merges 'sync' handshakes, routes chat by player name and tells the others to disconnect when a
// link goes down.
#pragma once
#include "net/sessionlayer.h"

#include <atomic>
#include <cstdint>

constexpr int32_t HUB_MAXLINKS = 8;
constexpr int32_t HUB_MAXSYNCTEXT = 233;   // the longest text of one control message with its trailer

struct HubLink {
    char name[32] = {};               // set by the link's 'name' message
    Transport* transport = nullptr;
    MsgRing* inbound = nullptr;
    MsgRing* outbound = nullptr;
    bool syncpending = false;
    char synctext[SESS_MAXPAYLOAD] = {};
    SessionPlayer table[SESS_MAXPLAYERS];
    SessionTiming timing;             // round trip, last trailer arrival, last send, peer clocks, 'late'
};

struct HubObj {
    HubLink* links[HUB_MAXLINKS] = {};
    int32_t linkcount = 0;
    SessionPlayer merged[SESS_MAXPLAYERS];
    std::atomic<int32_t> busy{0};        // changed only by an interlocked exchange
    std::atomic<bool> linkdown{false};   // some link's transport reported state 1
    bool syncflag = false;               // some link has a pending 'sync'
};

// One link per transport of the null-ended list (at most HUB_MAXLINKS); each transport's data-arrived
// notice pumps the hub.
HubObj* HUB_create(Transport* const* transports);
void HUB_destroy(HubObj* hub);
// Receives, routes and flushes while messages arrive; returns at once (0) when another thread is
// pumping, else 1.
int32_t HUB_pump(HubObj* hub);
// Messages taken from all links.
int32_t HUB_receiveall(HubObj* hub);
// One packet of the link: 1 when one was taken, else 0.
int32_t HUB_recvlink(HubObj* hub, HubLink* link);
void HUB_route(HubObj* hub);
void HUB_broadcastplayers(HubObj* hub);
void HUB_flush(HubObj* hub);
// Sends one record to the link with the link's trailer timing: 1 sent, 0 refused.
int32_t HUB_sendlink(HubObj* hub, HubLink* link, SessionMsg& record);
int32_t HUB_lateness(HubObj* hub);
bool HUB_istwoplayer(const HubObj* hub);
bool HUB_isnottwoplayer(const HubObj* hub);
