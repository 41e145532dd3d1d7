#pragma once

namespace station {

// Lets every thread of the program allocate from the one heap of the main thread, called before
// the first thread starts. The station's own threads (the archive's writer, the sign-in check,
// the sound player) each allocate little and seldom; a heap of their own per thread kept a few
// hundred kilobytes of freed memory for the whole session. One file per platform: heap_glibc.cpp,
// heap_other.cpp.
void UseOneHeap();

}  // namespace station
