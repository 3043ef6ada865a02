// The LAN game browser: a hosting machine broadcasts adverts of its games; joining machines query,
// collect the adverts they hear and list the games with the addresses to join them. One shared
// object with a use count, served by a thread of its own.
#pragma once
#include <cstdint>

struct LanBrowser;

constexpr int32_t LAN_ADVERTSIZE = 228;
constexpr uint16_t LAN_BROWSEPORT = 9999;
enum : int { LAN_FAMILY_UDP = 0, LAN_FAMILY_IPX = 1 };

// Takes a use of the browser, starting it on the first; null when it cannot start.
LanBrowser* startbrowser();
// Releases a use; the last one withdraws this program's adverts (waiting for the farewells to go
// out), stops the thread and closes the family sockets.
void stopbrowser(LanBrowser* browser);
// Takes a use of a family's socket: the first opens it on port 9999 (the IPX family: socket 9999)
// and sends a query. Answers false when the socket cannot be made.
bool openbrowseudp(LanBrowser* browser);
bool openbrowseipx(LanBrowser* browser);
// Releases a use of a family's socket; the last closes it.
void closebrowseudp(LanBrowser* browser);
void closebrowseipx(LanBrowser* browser);

// Announces a game every lifetime seconds (0: 30; at most 250). An advert of the same game id and
// name gets the new address list. Answers 0.
int32_t advertisegame(LanBrowser* browser, const char* gameid, const char* gamename, const char* extra,
                      const char* addresses, int32_t lifetime);
// Withdraws this program's adverts of the game id (and name, unless null). Answers -1.
int32_t unadvertisegame(LanBrowser* browser, const char* gameid, const char* gamename);
// Lists the games heard of that id, one line "name\textra\taddress\n" per address entry whose kind
// occurs in kinds (all when kinds is empty), at most max per game (max <= 0: 9999), leaving out this
// machine's own unless includeown. A list cut for size ends with "...\n". Answers the number of
// lines, -1 when size is below 5.
int32_t querygames(LanBrowser* browser, const char* gameid, const char* kinds, char* out, int32_t size,
                   int32_t includeown, int32_t max);

// Tests and fuzzing: takes a datagram as if heard on the family's socket from the IPv4 address at
// time now (the browser's lock is taken; nothing is sent).
void LAN_feeddatagram(LanBrowser* browser, int family, const uint8_t* datagram, int32_t length, uint32_t fromip,
                      uint32_t now);
// Builds the datagram of an advert or a query (gameid null) into out (228 bytes).
void LAN_makeadvert(uint8_t* out, const char* gameid, const char* gamename, const char* extra, const char* addresses,
                    int32_t lifetime);
