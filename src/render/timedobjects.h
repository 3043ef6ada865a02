// The store of timed display objects: animated image objects whose frame countdown (the first word of
// the object's second vector; the second word is its reload value) runs down with the frame clock,
// and two small helpers of the image objects.
#pragma once
#include <cstdint>

struct ObjRecord;

// The countdown units of one second.
constexpr int32_t TIMER_SECOND = 3600;

// A store for n objects (a previous store is freed first).
void inittimedobjects(uint32_t n);
void freetimedobjects();
// Appends the object; the (n + 1)th is refused with a debug message. 1 when stored.
int addtimedobject(ObjRecord* object);
// Removes the object and closes the gap; an object not in the store changes nothing.
void removetimedobject(ObjRecord* object);
// Lowers the countdown of every stored object with flag bit 0 set by 60 x ticks.
void ticktimers(int32_t ticks);
// The objects stored (tests).
uint32_t timedobjectcount();
ObjRecord* timedobject(uint32_t index);

// The string when it is not null and not empty, else " ".
const char* textordefault(const char* text);
uint32_t mergelowword(uint32_t value);
