#include "imaging/formats/JpegCodec.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/formats/PictureSource.h"

namespace imaging {

namespace {

// Progressive files can ask for any number of scans; real ones use about ten.
constexpr int kMaxScans = 500;

// libjpeg reports fatal errors through error_exit, which must not return: we jump back to
// the setjmp of the call that started the work. Only plain data lives between the two.
struct ErrorHandler {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    auto* handler = reinterpret_cast<ErrorHandler*>(cinfo->err);
    std::longjmp(handler->jump, 1);
}

// Corrupt entropy data makes the library warn and decode on, as viewers show such pictures;
// however many warnings come, the time is bounded by the picture's size and its scans.
void onMessage(j_common_ptr, int) {}

void onProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        onError(cinfo);
}

void installErrorHandler(ErrorHandler& handler, j_common_ptr cinfo)
{
    cinfo->err = jpeg_std_error(&handler.pub);
    handler.pub.error_exit = onError;
    handler.pub.emit_message = onMessage;
}

// libjpeg's source manager over a SourceReader: each fill takes the reader's next bytes, and the
// end of the data reads as an end-of-image marker (with the library's warning), so a file cut
// short shows what it holds.
struct StreamSource {
    jpeg_source_mgr pub;
    SourceReader* reader;
};

constexpr JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    const std::span<const uint8_t> bytes = source->reader->next();
    if (bytes.empty()) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->pub.next_input_byte = kEndOfImage;
        source->pub.bytes_in_buffer = sizeof kEndOfImage;
    } else {
        source->pub.next_input_byte = bytes.data();
        source->pub.bytes_in_buffer = bytes.size();
    }
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    if (count <= 0)
        return;
    if (size_t(count) <= source->pub.bytes_in_buffer) {
        source->pub.next_input_byte += count;
        source->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    source->reader->skip(uint64_t(count) - source->pub.bytes_in_buffer);
    source->pub.bytes_in_buffer = 0;
}

void termSource(j_decompress_ptr) {}

struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorHandler handler;
    jpeg_progress_mgr progress{};
    StreamSource source{};
};

void attachSource(Decoder& d, SourceReader& reader)
{
    d.source.pub.init_source = initSource;
    d.source.pub.fill_input_buffer = fillInput;
    d.source.pub.skip_input_data = skipInput;
    d.source.pub.resync_to_restart = jpeg_resync_to_restart;
    d.source.pub.term_source = termSource;
    d.source.reader = &reader;
    d.cinfo.src = &d.source.pub;
}

// A file of several scans (progressive, or components scanned one at a time) is decoded from a
// buffer of every coefficient of the picture, which the library takes as the decoding starts:
// two bytes a coefficient, 64 to a block, each component's blocks rounded up to its sampling.
int64_t coefficientBytes(j_decompress_ptr cinfo)
{
    if (!jpeg_has_multiple_scans(cinfo))
        return 0;
    int64_t blocks = 0;
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info& component = cinfo->comp_info[c];
        const int64_t h = component.h_samp_factor, v = component.v_samp_factor;
        blocks += (int64_t(component.width_in_blocks) + h - 1) / h * h * ((int64_t(component.height_in_blocks) + v - 1) / v * v);
    }
    return blocks * int64_t(sizeof(JBLOCK));
}

// What the library may take beside the coefficients: its tables and a few rows of every
// component, a few megabytes at the widest picture.
constexpr int64_t kLibraryWorkBytes = int64_t(16) << 20;

uint32_t cmykToRgb(const uint8_t* p, bool inverted)
{
    int c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    // Stored inverted (Adobe's habit): each channel times black.
    const uint32_t r = uint32_t(c * k / 255), g = uint32_t(m * k / 255), b = uint32_t(y * k / 255);
    return r << 16 | g << 8 | b;
}

// The decoding proper. Returns 0 on success, 1 when a size was refused; a library error jumps
// out through setjmp and returns 2. No object with a destructor lives here.
int runDecode(Decoder& d, int minWidth, int minHeight, RowSink& sink)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (setjmp(d.handler.jump))
        return 2;
    jpeg_read_header(&cinfo, TRUE);
    if (!pictureSizeAllowed(cinfo.image_width, cinfo.image_height))
        return 1;

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(jpegScaleDenominator(int(cinfo.image_width), int(cinfo.image_height),
                                                      minWidth, minHeight));
    jpeg_calc_output_dimensions(&cinfo);
    const int width = int(cinfo.output_width);
    const int height = int(cinfo.output_height);
    if (!pictureSizeAllowed(width, height))
        return 1;

    // The memory is weighed before the library takes any of it: the picture the sink keeps and
    // the coefficients a file of several scans needs whole, whatever size it is decoded at. The
    // library is held to what was weighed.
    const int64_t coefficients = coefficientBytes(&cinfo);
    if (!sink.begin(width, height, coefficients))
        return 1;
    cinfo.mem->max_memory_to_use = long(std::min<int64_t>(coefficients + kLibraryWorkBytes, LONG_MAX));
    jpeg_start_decompress(&cinfo);
    JSAMPARRAY cmykRow = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                           JDIMENSION(width) * 4, 1)
                              : nullptr;
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        uint32_t* out = sink.rowBuffer(y);
        if (cmyk) {
            jpeg_read_scanlines(&cinfo, cmykRow, 1);
            for (int x = 0; x < width; ++x)
                out[x] = cmykToRgb(cmykRow[0] + x * 4, inverted);
        } else {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
            jpeg_read_scanlines(&cinfo, &row, 1);
            clearFourthBytes(out, width);
        }
        sink.rowDone(y);
    }
    jpeg_finish_decompress(&cinfo);
    return 0;
}

int runReadSize(Decoder& d)
{
    if (setjmp(d.handler.jump))
        return 2;
    jpeg_read_header(&d.cinfo, TRUE);
    return 0;
}

void createDecoder(Decoder& d)
{
    installErrorHandler(d.handler, reinterpret_cast<j_common_ptr>(&d.cinfo));
    jpeg_create_decompress(&d.cinfo);
    d.progress.progress_monitor = onProgress;
    d.cinfo.progress = &d.progress;
}

struct Encoder {
    jpeg_compress_struct cinfo{};
    ErrorHandler handler;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

int runEncode(Encoder& e, const uint32_t* pixels, int width, int height)
{
    jpeg_compress_struct& cinfo = e.cinfo;
    if (setjmp(e.handler.jump))
        return 2;
    jpeg_mem_dest(&cinfo, &e.buffer, &e.size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library only reads the rows; its interface simply is not const.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(pixels + int64_t(cinfo.next_scanline) * width));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return 0;
}

}  // namespace

int jpegScaleDenominator(int width, int height, int minWidth, int minHeight)
{
    if (minWidth <= 0 && minHeight <= 0)
        return 1;
    for (int denominator : {8, 4, 2}) {
        const int64_t w = (int64_t(width) + denominator - 1) / denominator;
        const int64_t h = (int64_t(height) + denominator - 1) / denominator;
        if (w >= minWidth && h >= minHeight)
            return denominator;
    }
    return 1;
}

platform::Result<JpegSize> readJpegSize(const PictureSource& source)
{
    SourceReader reader(source);
    Decoder d;
    createDecoder(d);
    attachSource(d, reader);
    const int result = runReadSize(d);
    const JpegSize size{int(d.cinfo.image_width), int(d.cinfo.image_height)};
    jpeg_destroy_decompress(&d.cinfo);
    if (result != 0)
        return platform::fail("not a readable JPEG header");
    return size;
}

platform::Status decodeJpeg(const PictureSource& source, int minWidth, int minHeight, RowSink& sink)
{
    SourceReader reader(source);
    Decoder d;
    createDecoder(d);
    attachSource(d, reader);
    const int result = runDecode(d, minWidth, minHeight, sink);
    jpeg_destroy_decompress(&d.cinfo);
    switch (result) {
    case 0: return {};
    case 1: return platform::fail("JPEG picture too large");
    default: return platform::fail("JPEG data could not be decoded");
    }
}

platform::Result<std::vector<uint8_t>> encodeJpeg(const uint32_t* pixels, int width, int height)
{
    Encoder e;
    installErrorHandler(e.handler, reinterpret_cast<j_common_ptr>(&e.cinfo));
    jpeg_create_compress(&e.cinfo);
    const int result = runEncode(e, pixels, width, height);
    jpeg_destroy_compress(&e.cinfo);
    std::vector<uint8_t> bytes;
    if (result == 0 && e.buffer)
        bytes.assign(e.buffer, e.buffer + e.size);
    std::free(e.buffer);
    if (result != 0 || bytes.empty())
        return platform::fail("JPEG encoding failed");
    return bytes;
}

}  // namespace imaging
