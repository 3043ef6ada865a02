#include "league/profiles.h"

// PLACEHOLDER: no user profiles, so no profile plays or order are installed into a book.
void PROF_applytobook(int, bool, int) {}
