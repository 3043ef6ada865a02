// The loading screen shown while a match loads.
#pragma once

void startloadingscreen();
void stoploadingscreen();
