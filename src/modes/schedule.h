// The schedule generator: a season's 17 regular-season weeks made from a parameter.
#pragma once

struct SeasonRec;

void SEAS_copyfixedschedule(SeasonRec& record);
void SCHD_generate(SeasonRec& record, int parameter);
