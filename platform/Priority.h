#pragma once

namespace platform {

// Puts the calling thread, and every thread it starts from now on, at the lowest scheduling
// priority (nice 19), so the program yields to every other one. False when the system refused.
bool lowerToLowestPriority();

}  // namespace platform
