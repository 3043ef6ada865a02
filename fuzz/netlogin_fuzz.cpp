// Arbitrary player tables and combined 'sync' texts into the network game's login check. Records
// with selector bit 0 are control texts (the record's bytes, a NUL added), the others player entries
// or any packet. Whatever arrives, the controller count stays within the 16 records.
#include "engine/controllers.h"
#include "net/net.h"
#include "net/sessionlayer.h"
#include "netfeed.h"
#include "netfuzz_input.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

netfeed::FeedTransport* feed;
SessionObj* session;
ControllerRec initial[MAXCONTROLLERS];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    feed = netfeed::create();
    session = SESS_create(feed, true);
    controllercount = 2;
    for (int k = 0; k < 2; k++) {
        controllers[k].type = CTRL_PAD;
        controllers[k].flags = CTRLF_MAPPED;
    }
    std::memcpy(initial, controllers, sizeof initial);
    NET_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    std::memcpy(controllers, initial, sizeof initial);
    controllercount = 2;
    {
        std::lock_guard<std::mutex> hold(feed->lock);
        feed->incoming.clear();
        feed->state = TRANSPORT_UP;
    }
    NET_testsession(session, 3, false);
    // A fresh table for every input: an index-0 entry clears the old one.
    SessionPlayer first;
    std::strcpy(first.name, "Default");
    first.localref = 1;
    uint8_t entry[SESS_PLAYERSIZE + 1];
    SESS_writeplayer(first, entry);
    entry[SESS_PLAYERSIZE] = SESS_PLAYER;
    netfeed::push(feed, entry, sizeof entry);
    const uint8_t* at = data;
    uint8_t selector;
    const uint8_t* bytes;
    size_t length;
    while (netfuzz::next(at, data + size, &selector, &bytes, &length)) {
        if (selector & 1) {
            std::vector<uint8_t> packet = {'c', 'n', 'y', 's'};
            packet.insert(packet.end(), bytes, bytes + (length > 230 ? 230 : length));
            packet.push_back(0);
            packet.push_back(SESS_CONTROL);
            netfeed::push(feed, packet.data(), packet.size());
        } else {
            netfeed::push(feed, bytes, length);
        }
        NET_pump();
    }
    NET_pump();
    if (controllercount < 0 || controllercount > MAXCONTROLLERS) std::abort();
    return 0;
}
