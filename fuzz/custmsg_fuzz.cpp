// 'cust' message sequences through the custom-team store's receive routine and the merge of the
// peer's teams into the list, as the joining or the hosting machine.
#include "customteams_input.h"

#include "engine/memory.h"
#include "league/customteams.h"
#include "league/players.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// Stands in for the network state during a run: set from the first input byte and read back by the
// netstate callback below.
int session;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 4u << 20, 1024, 8};
    MEM_init(&startup);
    RosterState.teamcount = 223;
    // Both arms come to code == session, so with session 2 a query for 2 gives 1 and a query for 0
    // gives 0.
    customteamservices.netstate = [](int code) { return int(code == 0 ? session == 0 : code == session); };
    customteamservices.send = [](const uint8_t* message, uint32_t length) {
        // Each outgoing message must have one of the three known sizes; returning true reports the
        // send as done.
        if (length != CUSTMSG_BEGINSIZE && length != CUSTMSG_TEAMSIZE && length != CUSTMSG_ENDSIZE) std::abort();
        (void)message;
        return true;
    };
    initcustomteams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    session = FUZZCUST_state(data[0]);
    int locals = FUZZCUST_localteams(data[0]);
    // The store outlives a run, so the previous input's transfer is dropped before the local teams
    // are allocated again.
    freecustomteamtransfer();
    alloccustomteams(locals);
    for (int i = 0; i < locals; i++) {
        CustomTeam* team = newcustomteamslot();
        initdefaultcustomteam(team);
        std::snprintf(team->header.name, sizeof team->header.name, "LOCAL %d", i);
    }
    numbercustomteams();

    size_t position = 1;
    while (position < size) {
        size_t length = data[position++];
        // A length byte of 5 with 2 bytes left is cut to 2. A length of 0 passes a null pointer,
        // and still moves on by the length byte, so the loop ends.
        if (length > size - position) length = size - position;
        customteamnetcallback(length ? data + position : nullptr, uint32_t(length));
        position += length;
    }

    for (int k = 0; k < countcustomteams(); k++) {
        uint16_t id = uint16_t(ROST_teamcount() + k);
        const CustomTeam* team = getcustomteam(id);
        if (!team || team->header.teamid != id) std::abort();
        getcustomteamentry(id);
        checkcustomteambyid(id, false);
    }
    if (countcustomteams() > 0 && lastcustomteamid() > 255) std::abort();
    sendcustomteams();
    return 0;
}
