#include "heap.h"

namespace station {

// The platform's allocator keeps its own heaps as it sees fit.
void UseOneHeap() {}

}  // namespace station
