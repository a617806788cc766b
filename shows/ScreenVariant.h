#pragma once

namespace shows {

// Which program a show screen (the tile game, the mosaic) runs in: each has its own input and
// ending rules.
enum class ScreenVariant { Main, Player, ScreenSaver };

// The variant of the program that is running.
ScreenVariant variantForProgram();

}  // namespace shows
