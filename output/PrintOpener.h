#pragma once

#include "shell/ScreenOpeners.h"

namespace output {

// Runs "Print Your Items" over the request's strip; 1 when pages were printed, 2 otherwise.
// The main program sets shell::screenOpeners().printDialog to it.
int RunPrintDialog(const shell::PrintRequest& request);

}  // namespace output
