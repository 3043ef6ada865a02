// The mirror bit of a view: a mirrored view negates x positions and sprite directions.
#pragma once

struct ViewRec;

bool viewmirrored(const ViewRec* view);
