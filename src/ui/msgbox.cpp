#include "ui/msgbox.h"

// PLACEHOLDER: no screens or message boxes: a question is answered YES, an OK box shows nothing,
// and no screen shows the retry prompt.

int MSGBOX_yesno(const char*, const char*, const char*) { return 0; }

void MSGBOX_ok(const char*, const char*, const char*) {}

int SCR_retryprompt(const char*) { return 0; }

// PLACEHOLDER: no dialog panes: a box shown without waiting is kept as the box on screen (nothing
// is drawn) until MSGBOX_finish closes it and calls its callback.
static MsgBoxDesc shownbox;
static bool boxactive;

void MSGBOX_init(MsgBoxDesc* desc)
{
    *desc = MsgBoxDesc{};
    desc->frame = -1;
}

void MSGBOX_setcontext(void* context) { shownbox.context = context; }

void MSGBOX_show(const MsgBoxDesc* desc)
{
    shownbox = *desc;
    shownbox.flags &= ~1u;
    boxactive = true;
}

bool MSGBOX_isactive() { return boxactive; }

const MsgBoxDesc* MSGBOX_shown() { return boxactive ? &shownbox : nullptr; }

void MSGBOX_finish(int result)
{
    if (!boxactive)
        return;
    boxactive = false;
    auto callback = shownbox.callback;
    void* context = shownbox.context;
    shownbox.callback = nullptr;
    shownbox.context = nullptr;
    if (callback)
        callback(context, result);
}
