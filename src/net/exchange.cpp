#include "net/exchange.h"

#include "engine/controllers.h"
#include "engine/crc32.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/customteams.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/profiles.h"
#include "league/stadiums.h"
#include "match/matchinput.h"
#include "net/net.h"
#include "net/sessionlayer.h"
#include "presentation/cameras.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

uint32_t rosterchecksums[2][2];
uint8_t netcontrollerbytes[16];

namespace {

constexpr int32_t SYNCITEMS = 16;
constexpr int32_t SYNCSLOTS = 6;          // the settings item has six
constexpr uint32_t ROSTERAREA = 3125;      // a team's ids, then its players
constexpr uint32_t ROSTERPLAYERS = 110;
constexpr uint32_t GAMEOPTIONS = 55;       // the leading bytes of the user settings
constexpr int32_t ROSTERIDS = 55;
constexpr uint32_t USERCAMBYTES = 38;      // the user camera block of the settings
constexpr uint8_t LASTCAMERA = 13;         // the highest camera setting
constexpr uint32_t CUSTOMSENT = 6;         // a custom team travels from its options word on
constexpr uint32_t CUSTOMBYTES = CUSTOMTEAM_SIZE - CUSTOMSENT;
// Offsets of a custom team's fields in the bytes sent.
constexpr uint32_t CUSTOM_TEAMID = offsetof(CustomTeam, header) - CUSTOMSENT;
constexpr uint32_t CUSTOM_STADIUM = CUSTOM_TEAMID + offsetof(TeamHeader, stadium);
constexpr uint32_t CUSTOM_UNIFORMTEAM = offsetof(CustomTeam, uniformteam) - CUSTOMSENT;
constexpr uint32_t CUSTOM_ORDER = offsetof(CustomTeam, order) - CUSTOMSENT;
constexpr uint32_t PROFILEOWNER = 0;       // slots of a profile item: its controller, the profile
constexpr uint32_t PROFILEBYTES = 1;

ExchangeObj* running;                      // the exchange whose task is scheduled
void (*synccontinuation)(ExchangeObj*);

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

void exchangetask(TaskRecord* task) {
    ExchangeObj* exchange;
    std::memcpy(&exchange, task->user, sizeof exchange);
    exchangestep(exchange);
}

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint8_t xchgreceived[sizeof netcontrollerbytes];
bool xchgarrived;
bool customarrived[2];                     // 'cus0', 'cus1' adopted
uint8_t profileowner[2];                   // the controller byte this machine sends with its profile
UserProfile profilescratch;                // receives a profile when no profile table is made

int32_t itemside(uint32_t tag) { return int32_t(tag & 0xFF) - '0'; }

// A custom team from the peer replaces the local record only when it is the same team (its id byte)
// and what the game indexes with is in range: its stadium, base uniform team and order values.
bool checkpeercustomteam(const ExchangeItem* item, const uint8_t* bytes) {
    const auto* local = static_cast<const uint8_t*>(item->slots[0].data);
    if (bytes[CUSTOM_TEAMID] != local[CUSTOM_TEAMID] || bytes[CUSTOM_STADIUM] >= STADIUM_COUNT ||
        get16(bytes + CUSTOM_UNIFORMTEAM) >= ROST_teamcount())
        return false;
    for (uint32_t k = 0; k < ROSTER_SLOTS; k++) {
        const auto order = int16_t(get16(bytes + CUSTOM_ORDER + 2 * k));
        if (order < -1 || order >= int16_t(ROSTER_SLOTS)) return false;
    }
    return true;
}

// A peer's settings are adopted only where this machine's data has them; its controller bytes wait
// for the end of the exchange, which takes those of the network-fed controllers.
bool checksync(const ExchangeItem* item, int32_t slot, const uint8_t* bytes) {
    if (item->tag == NETTAG("xchg")) {
        std::memcpy(xchgreceived, bytes, sizeof xchgreceived);
        xchgarrived = true;
        return false;
    }
    if (item->tag == NETTAG("camH") || item->tag == NETTAG("camC")) return bytes[0] <= LASTCAMERA;
    // A profile's owner is no controller (255) or a controller index; the profile itself is taken
    // only with a sound owner, the byte just before it in the message.
    if (item->tag == NETTAG("pro0") || item->tag == NETTAG("pro1")) {
        const uint8_t owner = slot == int32_t(PROFILEOWNER) ? bytes[0] : bytes[-1];
        return owner == PROF_NOCONTROLLER || owner < MAXCONTROLLERS;
    }
    if (item->tag == NETTAG("cus0") || item->tag == NETTAG("cus1")) {
        const bool sound = checkpeercustomteam(item, bytes);
        customarrived[itemside(item->tag)] |= sound;
        return sound;
    }
    if (item->tag == NETTAG("alt0") || item->tag == NETTAG("alt1")) {
        const auto variant = int16_t(get16(bytes));
        return variant == UNIFORM_AUTOMATIC || (variant >= 0 && variant < UNIFORM_VARIANTS);
    }
    if (item->tag != NETTAG("hset")) return true;
    switch (slot) {
    case 0: return get16(bytes) < STADIUM_COUNT;
    case 1: return get16(bytes) <= 3;
    case 2: return get16(bytes) <= 1;
    case 3: return bytes[0] <= 2;
    default: return true;
    }
}

}  // namespace

ExchangeObj* createexchange(uint32_t tag, int32_t capacity, int32_t slotsper) {
    if (capacity <= 0 || capacity > 256 || slotsper <= 0 || slotsper > 64) return nullptr;
    const uint32_t size = uint32_t(sizeof(ExchangeObj) + sizeof(ExchangeItem) * size_t(capacity) +
                                   sizeof(ExchangeSlot) * size_t(capacity) * size_t(slotsper));
    auto* block = static_cast<uint8_t*>(MEM_alloc(0, size));
    if (!block) return nullptr;
    std::memset(block, 0, size);
    auto* exchange = reinterpret_cast<ExchangeObj*>(block);
    exchange->tag = tag;
    exchange->sequence = 1;
    exchange->capacity = capacity;
    exchange->slotsper = slotsper;
    exchange->host = NET_isstate(3) != 0;
    exchange->items = reinterpret_cast<ExchangeItem*>(block + sizeof(ExchangeObj));
    exchange->slotstore = reinterpret_cast<ExchangeSlot*>(block + sizeof(ExchangeObj) + sizeof(ExchangeItem) * size_t(capacity));
    return exchange;
}

ExchangeItem* addexchangeitem(ExchangeObj* exchange, uint32_t tag, int32_t slotcount) {
    if (!exchange || exchange->count >= exchange->capacity || slotcount < 0 || slotcount > exchange->slotsper)
        return nullptr;
    ExchangeItem* item = &exchange->items[exchange->count];
    item->tag = tag;
    item->slotcount = int16_t(slotcount);
    item->send = 0;
    item->slots = exchange->slotstore + exchange->count * exchange->slotsper;
    std::memset(item->slots, 0, sizeof(ExchangeSlot) * size_t(exchange->slotsper));
    exchange->count++;
    return item;
}

void setexchangeslot(ExchangeItem* item, int32_t n, void* data, uint32_t bytes) {
    if (!item || n < 0 || n >= item->slotcount) return;
    item->slots[n] = ExchangeSlot{data, data ? bytes : 0};
}

void fillexchangeslot(ExchangeItem* item, int32_t n, const void* source) {
    if (!item || n < 0 || n >= item->slotcount || !source || !item->slots[n].data) return;
    std::memcpy(item->slots[n].data, source, item->slots[n].bytes);
}

ExchangeItem* findexchangeitem(ExchangeObj* exchange, uint32_t tag) {
    if (!exchange) return nullptr;
    for (int32_t i = exchange->count - 1; i >= 0; i--)
        if (exchange->items[i].tag == tag) return &exchange->items[i];
    return nullptr;
}

void setexchangeitem(ExchangeObj* exchange, uint32_t tag, int16_t flag) {
    if (ExchangeItem* item = findexchangeitem(exchange, tag)) item->send = flag;
}

int32_t sendexchange(ExchangeObj* exchange) {
    if (!exchange || exchange->sequence != (exchange->host ? 1u : 0u)) return 0;
    uint64_t size = EXCHANGE_HEADER;
    for (int32_t i = 0; i < exchange->count; i++) {
        const ExchangeItem& item = exchange->items[i];
        if (!item.send) continue;
        size += 8;
        for (int32_t s = 0; s < item.slotcount; s++) size += item.slots[s].bytes;
    }
    if (size > 64 * 1024) return 0;
    auto* message = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!message) return 0;
    exchange->sequence ^= 1;
    put32(message, exchange->tag);
    put32(message + 4, exchange->sequence);
    uint8_t* at = message + EXCHANGE_HEADER;
    for (int32_t i = 0; i < exchange->count; i++) {
        ExchangeItem& item = exchange->items[i];
        if (!item.send) continue;
        item.send = 0;
        put32(at, item.tag);
        put32(at + 4, uint32_t(item.slotcount));
        at += 8;
        for (int32_t s = 0; s < item.slotcount; s++) {
            if (item.slots[s].bytes) std::memcpy(at, item.slots[s].data, item.slots[s].bytes);
            at += item.slots[s].bytes;
        }
    }
    NET_send(message, uint32_t(size));
    std::free(message);
    return 1;
}

int32_t recvexchange(ExchangeObj* exchange) {
    if (!exchange) return 0;
    const int32_t length = NET_receive(nullptr, 0);
    if (length <= 0) return 0;
    auto* message = static_cast<uint8_t*>(std::malloc(size_t(length)));
    if (!message) return 0;
    if (NET_receive(message, uint32_t(length)) != length) {
        std::free(message);
        return 0;
    }
    const auto size = uint32_t(length);
    if (size < EXCHANGE_HEADER || get32(message) != exchange->tag || get32(message + 4) != (exchange->host ? 1u : 0u)) {
        std::free(message);
        return -1;
    }
    // Items are read within the message only; an unknown tag ends the reading, since its size
    // cannot be known, and so does an item whose slots do not match this machine's.
    uint32_t at = EXCHANGE_HEADER;
    while (size - at >= 8) {
        ExchangeItem* item = findexchangeitem(exchange, get32(message + at));
        const uint32_t slots = get32(message + at + 4);
        at += 8;
        if (!item || slots != uint32_t(item->slotcount)) break;
        bool complete = true;
        for (int32_t s = 0; s < item->slotcount; s++) {
            const ExchangeSlot& slot = item->slots[s];
            if (size - at < slot.bytes) {
                complete = false;
                break;
            }
            if (slot.bytes && (!exchange->check || exchange->check(item, s, message + at)))
                std::memcpy(slot.data, message + at, slot.bytes);
            at += slot.bytes;
        }
        if (!complete) break;
    }
    std::free(message);
    if (exchange->receivehook) exchange->receivehook(exchange);
    exchange->sequence ^= 1;
    return length;
}

uint32_t startexchange(ExchangeObj* exchange, ExchangeHook receivehook, ExchangeHook endhook) {
    const uint32_t state = NET_statetag();
    if (!exchange || state != NETSTATE_PLAY) return state;
    exchange->receivehook = receivehook;
    exchange->endhook = endhook;
    exchange->task = TASK_add(exchangetask, 0, EXCHANGE_TASKPERIOD);
    if (exchange->task) std::memcpy(exchange->task->user, &exchange, sizeof exchange);
    running = exchange;
    if (exchange->host) sendexchange(exchange);
    return 0;
}

void endexchange(ExchangeObj* exchange) {
    if (!exchange) return;
    if (exchange->endhook) exchange->endhook(exchange);
    if (exchange->task && TASK_exists(exchange->task)) TASK_remove(exchange->task);
    if (running == exchange) running = nullptr;
    MEM_free(0, exchange);
}

void exchangestep(ExchangeObj* exchange) {
    const int32_t got = recvexchange(exchange);
    if (got > 0) {
        if (exchange->host)
            endexchange(exchange);
        else
            sendexchange(exchange);
    } else if (got < 0 && !exchange->host) {
        endexchange(exchange);   // its own message came back: the host has it
    }
}

bool isnetsynctaskdone() { return !running || !running->task || !TASK_exists(running->task); }

ExchangeObj* buildsyncexchange() {
    ExchangeObj* exchange = createexchange(NETTAG("sync"), SYNCITEMS, SYNCSLOTS);
    if (!exchange) return nullptr;
    exchange->check = checksync;
    const int16_t host = exchange->host ? 1 : 0;
    ExchangeItem* item = addexchangeitem(exchange, NETTAG("hset"), 6);
    setexchangeslot(item, 0, &matchstadium, 2);
    setexchangeslot(item, 1, &matchweather, 2);
    setexchangeslot(item, 2, &nightgame, 2);
    setexchangeslot(item, 3, &matchstyle, 1);
    setexchangeslot(item, 4, RandStreams ? &RandStreams[0] : nullptr, 4);
    setexchangeslot(item, 5, usersettings, GAMEOPTIONS);
    item->send = host;
    item = addexchangeitem(exchange, NETTAG("xchg"), 1);
    setexchangeslot(item, 0, netcontrollerbytes, sizeof netcontrollerbytes);
    item->send = 1;
    // The profile of each side's player: sent by the machine whose first controller on that side is
    // its own and has a profile; the other machine takes it into its network profile slot.
    for (int32_t side = 0; side < 2; side++) {
        item = addexchangeitem(exchange, side == 0 ? NETTAG("pro0") : NETTAG("pro1"), 2);
        const uint8_t first = JOY_findctrlforteam(side);
        UserProfile* own = first != CTRLLIST_END && !controllerisremote(first) ? PROF_find(first) : nullptr;
        if (own) {
            profileowner[side] = first;
            setexchangeslot(item, PROFILEOWNER, &profileowner[side], 1);
            setexchangeslot(item, PROFILEBYTES, own->bytes, PROF_SIZE);
            item->send = 1;
        } else {
            uint8_t* owner = PROF_netcontroller(side);
            UserProfile* into = PROF_netrecord(side);
            setexchangeslot(item, PROFILEOWNER, owner ? owner : &profileowner[side], 1);
            setexchangeslot(item, PROFILEBYTES, (into ? into : &profilescratch)->bytes, PROF_SIZE);
        }
    }
    // A custom team of the match travels whole from the machine that holds it; the other machine
    // holds only its header (a special record) until the record arrives.
    for (int32_t n = 0; n < 2; n++) {
        item = addexchangeitem(exchange, n == 0 ? NETTAG("cus0") : NETTAG("cus1"), 1);
        const auto id = uint16_t(n == 0 ? awayteam : hometeam);
        CustomTeam* record = iscustomteam(id) ? getcustomteam(id) : nullptr;
        if (!record) continue;
        setexchangeslot(item, 0, reinterpret_cast<uint8_t*>(record) + CUSTOMSENT, CUSTOMBYTES);
        item->send = (record->flags & CUSTOMFLAG_SPECIAL) ? 0 : 1;
    }
    // Each side's uniform choice: from the machine whose controller plays the side; a side without a
    // controller, from each machine that chose one.
    for (int32_t side = 0; side < 2; side++) {
        item = addexchangeitem(exchange, side == 0 ? NETTAG("alt0") : NETTAG("alt1"), 1);
        setexchangeslot(item, 0, &uniformvariant[side], sizeof uniformvariant[side]);
        const uint8_t first = JOY_findctrlforteam(side);
        item->send = int16_t(first != CTRLLIST_END ? !controllerisremote(first) : uniformvariant[side] != UNIFORM_AUTOMATIC);
    }
    for (int32_t n = 0; n < 2; n++) {
        item = addexchangeitem(exchange, n == 0 ? NETTAG("chk0") : NETTAG("chk1"), 1);
        setexchangeslot(item, 0, rosterchecksums[n], sizeof rosterchecksums[n]);
        item->send = int16_t(n == 0 ? host : !host);
    }
    // Each machine's camera travels to the other's peer-camera record, which steers the stick of the
    // peer's controllers: the owner sends from its settings, the other machine receives.
    for (int32_t owner = 0; owner < 2; owner++) {
        const bool mine = (owner == 0) == (host != 0);
        item = addexchangeitem(exchange, owner == 0 ? NETTAG("ucmH") : NETTAG("ucmC"), 1);
        setexchangeslot(item, 0, mine ? usersettings + USERCAM_OFFSET : CAM_getsettings2(), USERCAMBYTES);
        item->send = mine;
        item = addexchangeitem(exchange, owner == 0 ? NETTAG("camH") : NETTAG("camC"), 1);
        setexchangeslot(item, 0, mine ? usersettings + USET_CAMERA : CAM_getsettings1(), 1);
        item->send = mine;
    }
    return exchange;
}

void syncexchangedone(ExchangeObj* exchange) {
    if (xchgarrived) {
        for (int32_t c = 0; c < int32_t(sizeof netcontrollerbytes); c++)
            if (c < controllercount && controllerisremote(c)) netcontrollerbytes[c] = xchgreceived[c];
        xchgarrived = false;
    }
    // A custom team that was only a header here is whole now. Without the record it stays special,
    // since its players and uniforms are not here.
    for (int32_t n = 0; n < 2; n++) {
        if (!customarrived[n]) continue;
        customarrived[n] = false;
        const ExchangeItem* item = findexchangeitem(exchange, n == 0 ? NETTAG("cus0") : NETTAG("cus1"));
        if (!item || !item->slots[0].data) continue;
        auto* record = reinterpret_cast<CustomTeam*>(static_cast<uint8_t*>(item->slots[0].data) - CUSTOMSENT);
        record->flags &= uint16_t(~CUSTOMFLAG_SPECIAL);
    }
    if (synccontinuation) {
        void (*continuation)(ExchangeObj*) = synccontinuation;
        synccontinuation = nullptr;
        continuation(exchange);
    }
}

void startrostersync(void (*continuation)(ExchangeObj*)) {
    if (RAND_streamcount() > 1) RandStreams[0] = RandStreams[1];
    std::memset(rosterchecksums, 0, sizeof rosterchecksums);
    const int32_t side = NET_isstate(3) ? 0 : 1;
    static uint8_t area[ROSTERAREA];
    for (int32_t team = 0; team < 2; team++) {
        const auto id = uint16_t(team == 0 ? awayteam : hometeam);
        std::memset(area, 0, sizeof area);
        uint16_t ids[ROSTERIDS];
        TEAM_loadroster(id, ids);
        PlayerEntry players[ROSTERIDS];
        std::memset(static_cast<void*>(players), 0, sizeof players);
        TEAM_loadplayers(id, ids, players);
        std::memcpy(area, ids, sizeof ids);
        std::memcpy(area + ROSTERPLAYERS, players, sizeof players);
        rosterchecksums[side][team] = CRC_compute(area, ROSTERAREA);
    }
    xchgarrived = false;
    customarrived[0] = customarrived[1] = false;
    synccontinuation = continuation;
    ExchangeObj* exchange = buildsyncexchange();
    if (!exchange) return;
    if (startexchange(exchange, nullptr, syncexchangedone) != 0) endexchange(exchange);
}

int32_t rostersyncdone() {
    if (NET_statetag() != NETSTATE_PLAY) return 1;
    for (int32_t team = 0; team < 2; team++) {
        const int16_t id = team == 0 ? awayteam : hometeam;
        if (id >= 0 && id >= int32_t(ROST_teamcount())) continue;   // custom teams travel whole
        if (rosterchecksums[0][team] != rosterchecksums[1][team]) return 0;
    }
    return 1;
}
