#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Picture files as users have them, and the small files that claim huge pictures, made for the
// tests and the benchmarks that read pictures on every path. Nothing here uses the code under
// test to write a file: libjpeg, libpng and libtiff write them directly.
namespace picturemakers {

// Fills one row (top row first) of 8-bit red, green and blue, three bytes a pixel.
using RowFiller = std::function<void(int y, uint8_t* rgb)>;

struct JpegOptions {
    int quality = 90;
    bool progressive = false;
    // Baseline, one scan for each component in turn (the decoder buffers the whole picture).
    bool scanPerComponent = false;
    bool subsample = true;     // chroma at half resolution both ways, as cameras store it
    int orientation = 0;       // an EXIF block first, naming this turn (1 to 8); 0: none
};

std::vector<uint8_t> jpeg(int width, int height, const RowFiller& fill, const JpegOptions& options);

// A real JPEG of 16 x 16 whose frame header then claims side x side: its data ends at once.
// A few hundred bytes.
std::vector<uint8_t> jpegClaiming(int side, const JpegOptions& options);

// A PNG of 8-bit colours from a palette (the rows give indices), interlaced or not.
std::vector<uint8_t> palettePng(int width, int height, const std::vector<uint32_t>& palette,
                                const std::function<void(int y, uint8_t* indices)>& fill, bool interlaced);

// A one-bit TIFF (0 white, 1 black, as a scanner writes it) compressed as fax Group 4.
std::vector<uint8_t> group4Tiff(int width, int height, const std::function<void(int y, uint8_t* bits)>& fill);

// Photographs and scans as the issues list them.
// A dark phone photo of 8000 x 6000, with the sensor's faint noise: about 1.5 MB, taken in
// portrait (EXIF orientation 6).
std::vector<uint8_t> darkPhonePhoto();
// A 600 dpi scan of a typed letter page, 5100 x 6600, Group 4: some tens of kilobytes.
std::vector<uint8_t> letterScan();
// A diagram of 5000 x 4000 in a palette of eight colours, interlaced: boxes, lines and labels,
// a couple of hundred kilobytes.
std::vector<uint8_t> interlacedDiagram();
// A camera photograph (plasma-like light, fine grain) of width x height, progressive or not.
std::vector<uint8_t> cameraPhoto(int width, int height, bool progressive);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace picturemakers
