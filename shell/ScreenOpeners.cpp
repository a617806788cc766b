#include "shell/ScreenOpeners.h"

namespace shell {

// Made on first call; every caller gets this same table.
ScreenOpeners& screenOpeners()
{
    static ScreenOpeners openers;
    return openers;
}

}  // namespace shell
