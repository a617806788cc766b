/*
 * Builds test pictures in memory with libjpeg, libpng and libtiff, and writes byte vectors to
 * disk. jpeg is the core: it encodes rows that a RowFiller gives one at a time, and can splice an
 * EXIF orientation block in after the start marker. jpegClaiming, darkPhonePhoto and cameraPhoto
 * build on it. palettePng writes through a callback into a vector, and group4Tiff through a
 * temporary file that is read back and removed. Noise, grain and shapes come from hash of
 * coordinates, so each run makes the same bytes.
 */
#include "PictureMakers.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace picturemakers {

namespace {

// The EXIF block a camera writes first: an APP1 segment whose main directory holds the
// orientation alone (Intel order).
std::vector<uint8_t> orientationSegment(int orientation)
{
    std::vector<uint8_t> s = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                              1,    0,    0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0,
                              0,    0,    0,    0};
    return s;
}

}  // namespace

// jpeg_mem_dest allocates the output buffer and fills in its size as compression finishes; the
// buffer is released with free at the end.
std::vector<uint8_t> jpeg(int width, int height, const RowFiller& fill, const JpegOptions& options)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    // The standard error manager ends the process on a fatal libjpeg error, so there is no
    // recovery path here.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults must follow in_color_space, because it picks the components' settings from
    // it; quality and the changes below then override those choices.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    // With an EXIF block spliced in, the JFIF header is left out, so the APP1 segment follows the
    // start marker directly.
    cinfo.write_JFIF_header = options.orientation == 0 ? TRUE : FALSE;
    // The defaults sample luma 2 x 2 against chroma 1 x 1; setting luma to 1 x 1 keeps chroma at
    // full resolution.
    if (!options.subsample)
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    // Each scan covers one component, coefficients 0 to 63, with no successive approximation: a
    // baseline file whose components arrive one after another.
    static const jpeg_scan_info kScanPerComponent[3] = {
        {1, {0, 0, 0, 0}, 0, 63, 0, 0}, {1, {1, 0, 0, 0}, 0, 63, 0, 0}, {1, {2, 0, 0, 0}, 0, 63, 0, 0}};
    // Progressive takes precedence when both options are set.
    if (options.progressive) {
        jpeg_simple_progression(&cinfo);
    } else if (options.scanPerComponent) {
        cinfo.scan_info = kScanPerComponent;
        cinfo.num_scans = 3;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // One row buffer is reused: fill writes width * 3 bytes for row next_scanline, starting at 0.
    std::vector<uint8_t> row(size_t(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        fill(int(cinfo.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out;
    out.reserve(size + 64);
    // The output is the two start-marker bytes, then the EXIF block if any, then the encoder's
    // output from its byte 2 on; the 64 reserved bytes make room for the block.
    out.insert(out.end(), buffer, buffer + 2);  // start of image
    if (options.orientation != 0) {
        const std::vector<uint8_t> exif = orientationSegment(options.orientation);
        out.insert(out.end(), exif.begin(), exif.end());
    }
    out.insert(out.end(), buffer + 2, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> jpegClaiming(int side, const JpegOptions& options)
{
    // Each row of the 16 x 16 picture is a flat grey of 100 + y, so the encoded data is small and
    // valid.
    std::vector<uint8_t> bytes = jpeg(
        16, 16, [](int y, uint8_t* rgb) { std::memset(rgb, 100 + y, 16 * 3); }, options);
    // The frame header (baseline or progressive): length, precision, height, width.
    for (size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            // Height sits at i + 5 and width at i + 7, both big-endian: side 16000 (0x3E80) writes
            // 3E 80 to each, while the coded data still covers only 16 x 16.
            bytes[i + 5] = uint8_t(side >> 8);
            bytes[i + 6] = uint8_t(side);
            bytes[i + 7] = uint8_t(side >> 8);
            bytes[i + 8] = uint8_t(side);
            break;
        }
    }
    return bytes;
}

namespace {

void appendPng(png_structp png, png_bytep data, size_t length)
{
    // png_set_write_fn hands this the vector as its io pointer, and each chunk libpng emits is
    // appended to it.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered outside the vector, so a flush has nothing to do.
void flushNothing(png_structp) {}

}  // namespace

std::vector<uint8_t> palettePng(int width, int height, const std::vector<uint32_t>& palette,
                                const std::function<void(int y, uint8_t* indices)>& fill, bool interlaced)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_set_write_fn(png, &out, appendPng, flushNothing);
    png_set_compression_level(png, 9);
    // Bit depth 8 gives one index byte per pixel, so fill must write width indices.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (uint32_t c : palette)
        colours.push_back(png_color{png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
    png_set_PLTE(png, info, colours.data(), int(colours.size()));
    png_write_info(png, info);
    // An interlaced picture is written by passes, every pass going over all the rows.
    std::vector<uint8_t> row(static_cast<size_t>(width));
    // With Adam7, libpng returns 7 passes and takes from each full row only the pixels its pass
    // needs. fill is therefore called 7 * height times and must give the same row for the same y
    // each time.
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            fill(y, row.data());
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> group4Tiff(int width, int height, const std::function<void(int y, uint8_t* bits)>& fill)
{
    // libtiff writes through a file descriptor, so the picture goes to a temporary file; mkstemp
    // replaces the XXXXXX and opens it.
    char path[] = "/tmp/quorvane-g4-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        std::abort();
    TIFF* tiff = TIFFFdOpen(fd, path, "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // Under MINISWHITE a 1 bit is black; MSB2LSB puts the leftmost pixel in a byte's top bit.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // One strip holds every row.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 600.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 600.0);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Packed rows: a width of 5100 gives (5100 + 7) / 8 = 638 bytes.
    std::vector<uint8_t> row((size_t(width) + 7) / 8);
    for (int y = 0; y < height; ++y) {
        fill(y, row.data());
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    }
    // The file is complete only after TIFFClose, so it is read back after that and then removed.
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return bytes;
}

namespace {

// An integer mix of two coordinates, fixed for each pair, that drives noise, grain and the shapes
// of letters and labels.
uint32_t hash(uint32_t x, uint32_t y) { return (x * 2654435761u) ^ (y * 40503u + 0x9E3779B9u) * 2246822519u; }

}  // namespace

std::vector<uint8_t> darkPhonePhoto()
{
    constexpr int kWidth = 8000, kHeight = 6000;
    JpegOptions options;
    options.quality = 90;
    // A nonzero orientation makes jpeg add the EXIF block and drop the JFIF header.
    options.orientation = 6;
    return jpeg(
        kWidth, kHeight,
        [](int y, uint8_t* rgb) {
            for (int x = 0; x < kWidth; ++x) {
                // A dim room: light falling off across the picture, and the sensor's faint noise.
                const double light = 18 + 10 * std::sin(x * 0.0007) * std::cos(y * 0.0009);
                // hash >> 30 is 0 to 3, so noise is -1 to 2.
                const int noise = int(hash(uint32_t(x), uint32_t(y)) >> 30) - 1;
                const int v = std::clamp(int(light) + noise, 0, 255);
                // Red sits 3 above green and blue 4 below, clamped at 0, for a warm cast; v stays
                // at most 30, so v + 3 fits a byte.
                rgb[3 * x] = uint8_t(v + 3);
                rgb[3 * x + 1] = uint8_t(v);
                rgb[3 * x + 2] = uint8_t(std::max(v - 4, 0));
            }
        },
        options);
}

std::vector<uint8_t> letterScan()
{
    // 5100 x 6600 at 600 dpi is 8.5 x 11 inches, and the margin of 600 pixels is one inch.
    constexpr int kWidth = 5100, kHeight = 6600;
    constexpr int kMargin = 600, kLinePitch = 100, kGlyphWidth = 42, kGlyphHeight = 58;
    return group4Tiff(kWidth, kHeight, [](int y, uint8_t* bits) {
        std::memset(bits, 0, size_t(kWidth + 7) / 8);
        if (y < kMargin || y >= kHeight - kMargin)
            return;
        const int line = (y - kMargin) / kLinePitch;
        const int within = (y - kMargin) % kLinePitch;
        if (within >= kGlyphHeight || line % 12 == 11)
            return;  // between lines, and a blank line between paragraphs
        for (int x = kMargin; x < kWidth - kMargin; ++x) {
            // Letter cells are 42 pixels wide; columns 34 to 41 of each cell stay white as the gap
            // between letters.
            const int glyph = (x - kMargin) / kGlyphWidth;
            const int gx = (x - kMargin) % kGlyphWidth;
            // The hash of (cell, line) fixes a letter's shape, so a cell keeps one shape over all
            // rows of its line; about one cell in seven is a space.
            const uint32_t shape = hash(uint32_t(glyph), uint32_t(line));
            if (shape % 7 == 0 || gx >= 34)
                continue;  // a space between words, and between letters
            // Each letter a few strokes: a stem, a bowl's sides, a bar.
            const bool stem = (shape & 1) && gx >= 4 && gx < 10;
            const bool side = (shape & 2) && (gx >= 26 && gx < 32) && within > 20;
            const bool bar = (shape & 4) && within >= 26 && within < 32;
            const bool foot = (shape & 8) && within >= 50 && within < 56 && gx > 4;
            // Four bits of shape choose the strokes. A set bit in the row is black ink.
            if (stem || side || bar || foot)
                bits[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    });
}

std::vector<uint8_t> interlacedDiagram()
{
    constexpr int kWidth = 5000, kHeight = 4000;
    const std::vector<uint32_t> palette = {0xFFFFFF, 0x000000, 0x1F4E79, 0xC00000, 0x70AD47, 0xFFC000, 0xD9D9D9, 0x7030A0};
    return palettePng(
        kWidth, kHeight, palette,
        [](int y, uint8_t* indices) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t c = 0;
                // A grid of boxes with borders, labels of "text" inside, and lines between them.
                const int bx = x % 800, by = y % 600;
                // 5000 / 800 leaves 7 grid columns, the last one cut short, hence box = column + 7
                // * row.
                const int box = (x / 800) + 7 * (y / 600);
                // Within its 800 x 600 cell, a box spans columns 100 to 699 and rows 100 to 449,
                // with a 6-pixel border.
                if (bx >= 100 && bx < 700 && by >= 100 && by < 450) {
                    const bool border = bx < 106 || bx >= 694 || by < 106 || by >= 444;
                    const int labelLine = by >= 200 && by < 240 ? 1 : by >= 300 && by < 340 ? 2 : 0;
                    // Letters are 12 pixels apart with 8 of ink. About one letter in five drops
                    // out as a space, and about one 3 x 3 block in four stays blank, giving a
                    // printed texture.
                    const bool label = labelLine > 0 && bx >= 160 && bx < 640
                        && (hash(uint32_t((bx - 160) / 12), uint32_t(box * 2 + labelLine)) % 5 != 0) && (bx % 12) < 8
                        && (hash(uint32_t(bx / 3), uint32_t(by / 3)) & 3) != 0;
                    // Borders take colours 2 to 5 by box, labels black (1), and every third box is
                    // filled grey (6); the others stay white (0).
                    c = border ? uint8_t(2 + box % 4) : label ? 1 : 6 * (box % 3 == 0);
                } else if ((by >= 272 && by < 276 && (bx >= 700 || bx < 100)) || (bx >= 398 && bx < 402 && (by >= 450 || by < 100))) {
                    c = 7;
                }
                indices[x] = c;
            }
        },
        true);
}

std::vector<uint8_t> cameraPhoto(int width, int height, bool progressive)
{
    JpegOptions options;
    options.quality = 90;
    options.progressive = progressive;
    // Light that changes smoothly across the picture, from tables of its terms (a hundred
    // megapixels are made in seconds), and grain on every pixel.
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    // diagonal has w + 2h entries because it is read at x + 2y, which is at most (w - 1) + 2(h -
    // 1).
    std::vector<double> across(w), detailAcross(w), diagonal(w + 2 * h), down(h), detailDown(h);
    for (int x = 0; x < width; ++x) {
        across[size_t(x)] = 0.22 * std::sin(x * 0.0021 + 0.7);
        detailAcross[size_t(x)] = 0.05 * std::sin(x * 0.09);
    }
    for (int y = 0; y < height; ++y) {
        down[size_t(y)] = std::cos(y * 0.0017);
        detailDown[size_t(y)] = std::sin(y * 0.07);
    }
    for (size_t i = 0; i < diagonal.size(); ++i)
        diagonal[i] = 0.12 * std::sin(double(i) * 0.011);
    return jpeg(
        width, height,
        [&](int y, uint8_t* rgb) {
            for (int x = 0; x < width; ++x) {
                // 0.5 plus terms bounded by 0.22, 0.12 and 0.05 keeps light between 0.11 and 0.89,
                // so level runs from about 28 to 226.
                const double light = 0.5 + across[size_t(x)] * down[size_t(y)] + diagonal[size_t(x) + 2 * size_t(y)]
                    + detailAcross[size_t(x)] * detailDown[size_t(y)];
                // hash >> 28 is 0 to 15, so grain is -8 to 7.
                const int grain = int(hash(uint32_t(x), uint32_t(y)) >> 28) - 8;
                const int level = int(255 * light);
                // The three gains make red the strongest and blue the weakest channel. Red can
                // pass 255 and is clamped: level 226 gives 244 before grain.
                rgb[3 * x] = uint8_t(std::clamp(level * 277 / 256 + grain, 0, 255));
                rgb[3 * x + 1] = uint8_t(std::clamp(level * 238 / 256 + grain, 0, 255));
                rgb[3 * x + 2] = uint8_t(std::clamp(level * 189 / 256 + grain, 0, 255));
            }
        },
        options);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The stream fails if the file cannot be opened or the write falls short, and the program then
    // aborts.
    if (!out)
        std::abort();
}

}  // namespace picturemakers
