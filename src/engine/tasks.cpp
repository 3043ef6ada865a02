#include "engine/tasks.h"

#include "engine/debug.h"
#include "engine/frameclock.h"
#include "engine/memory.h"

#include <cstring>

static constexpr uint32_t MAXRUNSPERPASS = 30;
static constexpr uint32_t ABORT_RUNNING = 0xFFFFFFFFu;

static FixedPool* taskpool;
static TaskRecord* taskhead;  // key 0, no callback; the tasks follow it in run order
static uint32_t abortword;    // cleared by every TASK_remove, so a running pass notices

void TASK_init(uint16_t count) {
    if (taskpool) TASK_shutdown();
    taskpool = MEM_poolcreate(0, count, sizeof(TaskRecord));
    if (!taskpool) return;
    taskhead = static_cast<TaskRecord*>(MEM_poolget(taskpool));
    if (!taskhead) return;
    std::memset(taskhead, 0, sizeof *taskhead);
    abortword = 0;
}

void TASK_shutdown() {
    if (!taskpool) return;
    TASK_clear();
    MEM_pooldestroy(taskpool);
    taskpool = nullptr;
    taskhead = nullptr;
}

void TASK_clear() {
    if (!taskhead) return;
    while (taskhead->next) TASK_remove(taskhead->next);
}

TaskRecord* TASK_add(TaskCallback callback, uint16_t key, uint16_t period) {
    if (!taskhead) return nullptr;
    auto* task = static_cast<TaskRecord*>(MEM_poolget(taskpool));
    if (!task) {
        format_message("TASK_add - LIST FULL\n");
        return nullptr;
    }
    // Walk while the record in hand has a successor and its own key is below the new key: keys that
    // arrive in ascending order stay ascending; a smaller key still goes behind the first task.
    TaskRecord* at = taskhead;
    while (at->next && at->key < key) at = at->next;
    task->countdown = period;
    task->period = period;
    task->key = key;
    task->callback = callback;
    std::memset(task->user, 0, sizeof task->user);
    task->due = 0;
    task->next = at->next;
    at->next = task;
    return task;
}

void TASK_remove(TaskRecord* task) {
    abortword = 0;
    if (!taskhead || !task || task == taskhead) return;
    for (TaskRecord* at = taskhead; at->next; at = at->next) {
        if (at->next == task) {
            at->next = task->next;
            task->next = nullptr;
            MEM_poolput(taskpool, task);
            return;
        }
    }
}

bool TASK_exists(const TaskRecord* task) {
    if (!taskhead || !task) return false;
    for (const TaskRecord* at = taskhead->next; at; at = at->next)
        if (at == task) return true;
    return false;
}

TaskRecord* TASK_find(TaskCallback callback) {
    if (!taskhead) return nullptr;
    for (TaskRecord* at = taskhead->next; at; at = at->next)
        if (at->callback == callback) return at;
    return nullptr;
}

static void adddue(TaskRecord* task, uint32_t count) {
    uint32_t due = static_cast<uint32_t>(task->due < 0 ? 0 : task->due) + count;
    task->due = static_cast<int16_t>(due > 0x7FFF ? 0x7FFF : due);
}

void TASK_tickby(uint32_t ticks) {
    if (!taskhead) return;
    for (TaskRecord* task = taskhead->next; task; task = task->next) {
        // Per tick the countdown goes down, and at 0 the task becomes due and reloads: a task of
        // period P is due once every P + 1 ticks. Computed in one step so a long frame costs nothing.
        uint32_t left = ticks;
        if (left <= task->countdown) {
            task->countdown = static_cast<uint16_t>(task->countdown - left);
            continue;
        }
        left -= static_cast<uint32_t>(task->countdown) + 1;
        uint32_t cycle = static_cast<uint32_t>(task->period) + 1;
        adddue(task, 1 + left / cycle);
        task->countdown = static_cast<uint16_t>(task->period - left % cycle);
    }
}

void TASK_tick() { TASK_tickby(frameticks < 0 ? 0u : static_cast<uint32_t>(frameticks)); }

void TASK_run() {
    if (!taskhead) return;
    TaskRecord* task = taskhead->next;
    while (task) {
        abortword = ABORT_RUNNING;
        TaskRecord* successor = task->next;
        uint32_t runs = task->due < 0 ? 0u : static_cast<uint32_t>(task->due);
        if (runs > MAXRUNSPERPASS) runs = MAXRUNSPERPASS;
        if (runs && task->callback) {
            task->countdown = task->period;
            bool stopped = false;
            for (uint32_t i = 0; i < runs; i++) {
                task->callback(task);
                if (abortword != ABORT_RUNNING) {
                    stopped = true;
                    break;
                }
            }
            if (!stopped) task->due = 0;
        }
        if (successor && !TASK_exists(successor)) return;
        task = successor;
    }
}
