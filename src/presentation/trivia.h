// Trivia questions between plays.
#pragma once

void TRIVIA_init();
void TRIVIA_disable();
void TRIVIA_free();
