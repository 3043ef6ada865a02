/*
 * Writes an amount counted in steps of $50,000 as dollar text, in K below a million.
 */
#include "frontend/frontend.h"

#include <cstdio>

void formatmoney(int32_t amount, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    // Amounts under 4 show as $200K; 25 makes 1250 thousands and shows as $1.250M.
    int64_t units = amount < 4 ? 4 : amount;
    int64_t thousands = units * 50;
    if (units < 20)
        std::snprintf(out, size, "$%lldK", static_cast<long long>(thousands));
    else if (units < 2000)
        std::snprintf(out, size, "$%lld.%03lldM", static_cast<long long>(thousands / 1000),
                      static_cast<long long>(thousands % 1000));
    else
        std::snprintf(out, size, "$%lld.%02lldM", static_cast<long long>(thousands / 1000),
                      static_cast<long long>(thousands % 1000 / 10));
}
