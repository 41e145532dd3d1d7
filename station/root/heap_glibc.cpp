/*
 * Caps glibc malloc at one arena; arenas that already exist would stay.
 */
#include "heap.h"

#include <malloc.h>

namespace station {

void UseOneHeap() { mallopt(M_ARENA_MAX, 1); }

}  // namespace station
