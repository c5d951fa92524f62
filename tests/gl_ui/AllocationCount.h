#pragma once

namespace testsupport {

// Counts operator new calls between CountAllocations(true) and CountAllocations(false); a new
// count starts at each true. (The GL driver allocates with malloc, which is not counted.)
void CountAllocations(bool on);
long CountedAllocations();

}  // namespace testsupport
