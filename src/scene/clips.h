// Video clips and the loading-screen thread.
#pragma once

// Plays up to four clips of the clip table in order; -1 means no clip.
void playclip(int clip1, int clip2, int clip3, int clip4);
// 0 suspends and 1 resumes the loading-screen thread; result its suspend count, 0 when there is none.
int pauseloadingthread(int resume);
