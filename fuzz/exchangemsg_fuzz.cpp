// Arbitrary messages into the 'sync' exchange of the linked network game, then its end. Records are
// {selector, u16 length, bytes}: the first record's selector bit 0 makes this machine the host; each
// record is one whole message from the peer (one packet, or announced and sent in pieces when it is
// larger). The match's home team is one of the peer's custom teams, known here by its header only.
// Whatever arrives, the adopted settings, uniform choices and custom team stay within their ranges.
#include "engine/controllers.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/customteams.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "net/exchange.h"
#include "net/net.h"
#include "net/sessionlayer.h"
#include "netfeed.h"
#include "netfuzz_input.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

netfeed::FeedTransport* feed;
SessionObj* session;
CustomTeam* peerteam;

void packet(uint32_t tag, const uint8_t* bytes, size_t length) {
    std::vector<uint8_t> p;
    for (uint32_t t = tag; p.size() < 4; t >>= 8) p.push_back(static_cast<uint8_t>(t));
    p.insert(p.end(), bytes, bytes + length);
    p.push_back(SESS_DATA);
    netfeed::push(feed, p.data(), p.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 1u << 20, 512, 8};
    MEM_init(&startup);
    RAND_init(10);
    feed = netfeed::create();
    session = SESS_create(feed, true);
    NET_init();
    RosterState.teamcount = 199;
    alloccustomteams(1);
    peerteam = newcustomteamslot();
    numbercustomteams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x40000) return 0;
    {
        std::lock_guard<std::mutex> hold(feed->lock);
        feed->incoming.clear();
        feed->sent.clear();
        feed->state = TRANSPORT_UP;
    }
    NET_testsession(session, 4, false);
    matchstadium = 3;
    matchweather = 0;
    nightgame = 0;
    matchstyle = 0;
    uniformvariant[0] = uniformvariant[1] = UNIFORM_AUTOMATIC;
    const uint8_t id = peerteam->header.teamid;
    std::memset(static_cast<void*>(peerteam), 0, sizeof *peerteam);
    peerteam->header.teamid = id;
    peerteam->flags = CUSTOMFLAG_SPECIAL | CUSTOMFLAG_PEER;
    awayteam = 3;
    hometeam = id;
    ExchangeObj* sync = buildsyncexchange();
    if (!sync) return 0;
    sync->host = size > 0 && (data[0] & 1);
    const uint8_t* at = data;
    uint8_t selector;
    const uint8_t* bytes;
    size_t length;
    while (netfuzz::next(at, data + size, &selector, &bytes, &length)) {
        if (length <= 232) {
            packet(NETTAG("smal"), bytes, length);
        } else {
            const uint8_t total[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
            packet(NETTAG("bigh"), total, sizeof total);
            for (size_t at = 0; at < length; at += 200) packet(NETTAG("bigd"), bytes + at, length - at < 200 ? length - at : 200);
        }
        const int32_t got = recvexchange(sync);
        if (got < -1 || got > int32_t(length)) std::abort();
        if (selector & 2) sendexchange(sync);
    }
    syncexchangedone(sync);
    MEM_free(0, sync);
    if (matchweather > 3 || nightgame > 1 || matchstyle > 2) std::abort();
    for (const int16_t variant : uniformvariant)
        if (variant < UNIFORM_AUTOMATIC || variant >= UNIFORM_VARIANTS) std::abort();
    if (peerteam->header.teamid != id || peerteam->header.stadium >= STADIUM_COUNT) std::abort();
    if (!(peerteam->flags & CUSTOMFLAG_SPECIAL)) {
        if (peerteam->uniformteam >= ROST_teamcount()) std::abort();
        const auto* orders = reinterpret_cast<const uint8_t*>(peerteam) + offsetof(CustomTeam, order);
        for (uint32_t k = 0; k < ROSTER_SLOTS; k++) {
            const auto order = int16_t(orders[2 * k] | orders[2 * k + 1] << 8);   // the record is packed
            if (order < -1 || order >= int16_t(ROSTER_SLOTS)) std::abort();
        }
    }
    NET_reset();
    return 0;
}
