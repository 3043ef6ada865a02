// Compressed text tables registered by key.
#pragma once

int TEXT_init();
void TEXT_shutdown();
