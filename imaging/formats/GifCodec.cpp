#include "imaging/formats/GifCodec.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "imaging/formats/PictureSource.h"

namespace imaging {

namespace {

// Giflib reads through its input function; each reader has a cursor of its own over the file.
int readFrom(GifFileType* gif, GifByteType* out, int length)
{
    return int(static_cast<SourceReader*>(gif->UserData)->read(out, size_t(std::max(length, 0))));
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// One reader over the bytes, standing at the first image's pixels. Its source lives with it,
// since giflib keeps a pointer to it.
struct ImageReader {
    std::unique_ptr<SourceReader> source;
    std::unique_ptr<GifFileType, GifCloser> gif;
    int transparent = -1;
};

platform::Status failed(const char* what) { return platform::Status(platform::fail(what)); }

// Through the records before the first image; the last graphic control block among them says
// which index is transparent.
platform::Status openFirstImage(const PictureSource& bytes, ImageReader& reader)
{
    reader.source = std::make_unique<SourceReader>(bytes);
    int error = 0;
    reader.gif.reset(DGifOpen(reader.source.get(), readFrom, &error));
    if (!reader.gif)
        return failed("not a readable GIF");
    GifFileType* gif = reader.gif.get();
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return failed("GIF ends before its image");
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR || gif->Image.Width <= 0 || gif->Image.Height <= 0)
                return failed("GIF image descriptor unreadable");
            return {};
        }
        if (type != EXTENSION_RECORD_TYPE)
            return failed("GIF holds no image");
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return failed("GIF extension unreadable");
        GraphicsControlBlock control;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            reader.transparent = control.TransparentColor;
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return failed("GIF extension unreadable");
        }
    }
}

// Where the image lies and in which colours, worked out as Qt's reader works it out.
struct Shape {
    int width = 0;
    int height = 0;
    std::array<uint32_t, 256> colours{};
    uint32_t fill = 0;
};

uint32_t rgbOf(const GifColorType& c) { return uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue; }

Shape shapeOf(const ImageReader& reader)
{
    const GifFileType& gif = *reader.gif;
    const GifImageDesc& image = gif.Image;
    Shape shape;
    shape.width = gif.SWidth > 0 && gif.SHeight > 0 ? gif.SWidth : image.Left + image.Width;
    shape.height = gif.SWidth > 0 && gif.SHeight > 0 ? gif.SHeight : image.Top + image.Height;
    // An index past the table is white; no table at all leaves every colour black.
    const ColorMapObject* table = image.ColorMap ? image.ColorMap : gif.SColorMap;
    shape.colours.fill(table ? 0x00FFFFFFu : 0u);
    for (int i = 0; table && i < std::min(table->ColorCount, 256); ++i)
        shape.colours[size_t(i)] = rgbOf(table->Colors[i]);
    if (reader.transparent >= 0 && reader.transparent < 256) {
        shape.fill = shape.colours[size_t(reader.transparent)];
    } else if (gif.SColorMap && gif.SBackGroundColor >= 0 && gif.SBackGroundColor < gif.SColorMap->ColorCount) {
        shape.fill = rgbOf(gif.SColorMap->Colors[gif.SBackGroundColor]);
    } else {
        shape.fill = table ? 0x00FFFFFFu : 0u;
    }
    return shape;
}

// Gives the image's lines in the order their reader meets them. Data that ends early, however
// it ends (an end code, damaged data or the end of a file cut short), leaves the lines from there
// on empty, the line it ends in too.
class LineSource {
public:
    LineSource(ImageReader reader, int width) : m_reader(std::move(reader)), m_line(size_t(width)) {}

    // The next line of this reader's stream; null once the data has ended (fill instead).
    const GifPixelType* next()
    {
        if (m_ended)
            return nullptr;
        if (DGifGetLine(m_reader.gif.get(), m_line.data(), int(m_line.size())) == GIF_OK)
            return m_line.data();
        m_ended = true;
        return nullptr;
    }
    void skip(int lines)
    {
        for (int i = 0; i < lines && !m_ended; ++i)
            next();
    }

private:
    ImageReader m_reader;
    std::vector<GifPixelType> m_line;
    bool m_ended = false;
};

// The four passes of an interlaced image: first row and step within the image.
constexpr int kPassFirst[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

int passOf(int row) { return row % 8 == 0 ? 0 : row % 8 == 4 ? 1 : row % 4 == 2 ? 2 : 3; }

int rowsInPass(int pass, int height) { return (height - kPassFirst[pass] + kPassStep[pass] - 1) / kPassStep[pass]; }

}  // namespace

platform::Result<PixelSize> readGifSize(const PictureSource& bytes)
{
    ImageReader reader;
    if (auto opened = openFirstImage(bytes, reader); !opened)
        return platform::fail(opened.error());
    const Shape shape = shapeOf(reader);
    return PixelSize{shape.width, shape.height};
}

platform::Status decodeGif(const PictureSource& bytes, RowSink& sink)
{
    ImageReader first;
    if (auto opened = openFirstImage(bytes, first); !opened)
        return opened;
    const Shape shape = shapeOf(first);
    if (!pictureSizeAllowed(shape.width, shape.height))
        return failed("GIF picture too large");
    const GifImageDesc image = first.gif->Image;

    // One reader for a plain image; one per pass for an interlaced one, each having skipped the
    // passes before its own.
    std::vector<LineSource> passes;
    passes.emplace_back(std::move(first), image.Width);
    if (image.Interlace) {
        int before = rowsInPass(0, image.Height);
        for (int pass = 1; pass < 4; ++pass) {
            ImageReader reader;
            if (auto opened = openFirstImage(bytes, reader); !opened)
                return opened;
            passes.emplace_back(std::move(reader), image.Width);
            passes.back().skip(before);
            before += rowsInPass(pass, image.Height);
        }
    }

    if (!sink.begin(shape.width, shape.height, 0))
        return failed("no memory for the picture");
    const int firstColumn = std::min(int(image.Left), shape.width);
    const int columns = std::clamp(shape.width - int(image.Left), 0, int(image.Width));
    for (int y = 0; y < shape.height; ++y) {
        uint32_t* out = sink.rowBuffer(y);
        std::fill(out, out + shape.width, shape.fill);
        const int row = y - image.Top;
        if (row >= 0 && row < image.Height) {
            // Where the data ended (a download or a copy cut short), the rest of the picture
            // keeps the background.
            if (const GifPixelType* line = passes[size_t(image.Interlace ? passOf(row) : 0)].next()) {
                for (int x = 0; x < columns; ++x)
                    out[firstColumn + x] = shape.colours[line[x]];
            }
        }
        sink.rowDone(y);
    }
    return {};
}

}  // namespace imaging
