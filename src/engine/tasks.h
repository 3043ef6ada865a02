// The task scheduler: small periodic jobs run on the game thread. Frame loops tell it how many ticks
// passed (TASK_tick) and every loop pass runs what became due (TASK_run); a task that fell behind is
// called at most 30 times in one pass.
#pragma once
#include <cstdint>

struct TaskRecord;
using TaskCallback = void (*)(TaskRecord* task);

struct TaskRecord {
    uint16_t countdown;   // ticks left before the task becomes due
    uint16_t key;         // order key in the list
    TaskCallback callback;
    uint8_t user[12];     // zeroed when added; the callback's own
    int16_t due;          // due runs not yet made
    uint16_t period;      // the countdown's reload value
    TaskRecord* next;
};

void TASK_init(uint16_t count);
void TASK_shutdown();
void TASK_clear();
TaskRecord* TASK_add(TaskCallback callback, uint16_t key, uint16_t period);
void TASK_remove(TaskRecord* task);
void TASK_run();
// Advances every task by the ticks of the last frame (frameticks).
void TASK_tick();
void TASK_tickby(uint32_t ticks);
TaskRecord* TASK_find(TaskCallback callback);
bool TASK_exists(const TaskRecord* task);
