// Secret codes as the match reads them.
#pragma once

// Whether secret code n is in force.
bool CODE_isactive(int n);
