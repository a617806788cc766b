#pragma once

namespace platform {

// The cursor's show counter, kept by us: showing adds one, hiding takes one away, and the
// cursor is blank over every window of the program while the counter is below 0. Callers
// balance their own calls, as with any counter.
int showCursor(bool show);
int cursorCounter();
bool cursorHidden();

}  // namespace platform
