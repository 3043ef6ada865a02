#include "presentation/trivia.h"

// PLACEHOLDER: no trivia: nothing is loaded or shown.

void TRIVIA_init() {}
void TRIVIA_disable() {}
void TRIVIA_free() {}
