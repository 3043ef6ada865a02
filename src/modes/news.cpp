#include "modes/franchise.h"

// PLACEHOLDER: no league news store: creating and freeing it does nothing.
void NEWS_create(int) {}
void NEWS_free() {}
