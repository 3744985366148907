#pragma once

namespace DodazOreduz::Testing {

// Makes the next allocation through operator new on this thread throw std::bad_alloc.
// Linking this replaces the global operator new and delete of the test program.
void FailNextAllocation();

}  // namespace DodazOreduz::Testing
