#include "presentation/playcalling.h"

// PLACEHOLDER: no play-calling screen: it is never raised, so pcallscreen stays 0.

void PCALL_init(ObjList*, uint16_t) {}
void PCALL_handler(int32_t) {}
void PCALL_resetstate() {}
void PCALL_shutdown() {}
void PCALL_cleartimeoutrequest() {}
void PCALL_clearhold() {}
