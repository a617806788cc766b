#pragma once

// The process-wide photo-mosaic settings, one set per program: set at start, edited by the
// slide-show settings dialog, replaced by each show's own settings in the players.
struct MosaicSettings {
    int tileSize = 32;
    float frameCount = 16.0f;
    int noise = 40;
    bool randomOrder = true;
};

extern MosaicSettings g_mosaicSettings;
