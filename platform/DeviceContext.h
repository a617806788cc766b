#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Colour.h"
#include "platform/Geometry.h"
#include "platform/PixelScale.h"

class QPainter;

namespace platform {

enum class BackgroundMode { Transparent, Opaque };

enum class PenStyle { Solid, Dash, Dot, None };

// Width 0 and 1 are both one pixel.
struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    ColourRef colour;

    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
    bool hollow = false;
    ColourRef colour = colourRef(255, 255, 255);

    friend bool operator==(const Brush&, const Brush&) = default;
};

// A font as the screens describe one. A negative height is the character height in pixels,
// a positive one the cell height (ascent plus descent), 0 a default size. Face names of the
// system's fonts resolve to metric-compatible ones ("Arial" is Liberation Sans).
struct FontSpec {
    std::string face = "Arial";
    int height = 0;
    int weight = 400;  // 100 to 900; 700 is bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool antialiased = true;
};

// Text layout flags for drawText.
namespace text {
inline constexpr unsigned Left = 0x0;
inline constexpr unsigned Center = 0x1;
inline constexpr unsigned Right = 0x2;
inline constexpr unsigned VCenter = 0x4;
inline constexpr unsigned Bottom = 0x8;
inline constexpr unsigned WordBreak = 0x10;
inline constexpr unsigned SingleLine = 0x20;
inline constexpr unsigned NoClip = 0x100;
// Measures only: the rectangle's right and bottom are set to what the text needs.
inline constexpr unsigned CalcRect = 0x400;
}  // namespace text

// A drawing context over a 32-bit picture. Over an image's pixels it behaves like one on a
// bottom-up bitmap: coordinate y addresses memory row height - 1 - y, so what is drawn looks
// upright when the rows are shown last to first. Over a window surface (a top-down QImage) y
// is the row itself. Rectangles exclude their right and bottom edges.
//
// Over a surface of more (or fewer) device pixels than the logical size it stands for
// (platform/PixelScale.h) coordinates stay logical: fills cover the device pixels of their
// logical rectangle, text and curves are drawn at device resolution, and a blit from a context
// of another scale is resampled (smoothly, or to the nearest pixel with a key). drawPicture
// puts a picture made at device resolution in place pixel for pixel.
//
// Defaults as a fresh context has them: black text on an opaque white background, a solid
// one-pixel black pen, a white brush, a 16-pixel sans font. Fills, pixels and blits are plain
// memory work; pens, curves and text go through a QPainter, which writes 0xFF into the fourth
// byte of what it touches (compare painted pixels masked with 0x00FFFFFF).
class DeviceContext {
public:
    // Over pixels laid out as an Img32 holds them (bottom-up as seen by this context).
    DeviceContext(uint32_t* pixels, int width, int height);
    // Over a window surface of format RGB32, top-down; valid while the surface keeps its size
    // (make one for each drawing pass).
    explicit DeviceContext(QImage& surface);
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    ~DeviceContext();

    // The logical size.
    int width() const { return m_width; }
    int height() const { return m_height; }
    const PixelScale& pixelScale() const { return m_scale; }
    bool scaled() const { return !m_scale.identity(); }
    // The device pixels a logical rectangle covers, in the context's own rows.
    Rect deviceRect(const Rect& logical) const;
    bool bottomUp() const { return m_bottomUp; }
    // The memory row that coordinate y addresses.
    int memoryRow(int y) const { return m_bottomUp ? m_height - 1 - y : y; }

    ColourRef setTextColour(ColourRef colour);
    ColourRef textColour() const { return m_textColour; }
    ColourRef setBackgroundColour(ColourRef colour);
    ColourRef backgroundColour() const { return m_backgroundColour; }
    BackgroundMode setBackgroundMode(BackgroundMode mode);
    BackgroundMode backgroundMode() const { return m_backgroundMode; }
    Pen selectPen(const Pen& pen);
    const Pen& pen() const { return m_pen; }
    Brush selectBrush(const Brush& brush);
    const Brush& brush() const { return m_brush; }
    FontSpec selectFont(const FontSpec& font);
    const FontSpec& font() const { return m_font; }
    static QFont toQFont(const FontSpec& font);

    uint32_t pixel(int x, int y) const;  // 0x00RRGGBB; 0 outside
    void setPixel(int x, int y, ColourRef colour);

    void fillRect(const Rect& rect, ColourRef colour);
    void fillRect(const Rect& rect, const Brush& brush);
    // Outline with the current pen, inside filled with the current brush.
    void rectangle(const Rect& rect);
    // A one-pixel frame in the colour, inside the rectangle.
    void frameRect(const Rect& rect, ColourRef colour);
    void ellipse(const Rect& rect);
    void moveTo(int x, int y);
    // A line with the current pen from the current position, excluding the end point.
    void lineTo(int x, int y);
    Point currentPosition() const { return m_position; }

    // Text with its cell's top-left corner at (x, y); an opaque background fills the cell.
    void textOut(int x, int y, const QString& s);
    void textOut(int x, int y, const std::string& utf8) { textOut(x, y, QString::fromUtf8(utf8)); }
    // Text laid out in the rectangle by the flags; returns the height of the text drawn. With
    // text::CalcRect nothing is drawn and the rectangle's right and bottom become the extent.
    int drawText(const QString& s, Rect& rect, unsigned flags);
    int drawText(const std::string& utf8, Rect& rect, unsigned flags)
    {
        return drawText(QString::fromUtf8(utf8), rect, flags);
    }
    // Width and cell height of one line of text in the current font.
    Point textExtent(const QString& s) const;

    // Memory copies between contexts in coordinates of each. Negative extents run the other way
    // (a negative source height with a positive target height reverses the rows). Scaling takes
    // the nearest pixel. Everything is clipped to both contexts.
    void bitBlt(int x, int y, int width, int height, const DeviceContext& source, int sourceX, int sourceY);
    void stretchBlt(int x, int y, int width, int height, const DeviceContext& source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight);
    // As stretchBlt, skipping source pixels of the key colour.
    void transparentBlt(int x, int y, int width, int height, const DeviceContext& source, int sourceX, int sourceY,
                        int sourceWidth, int sourceHeight, ColourRef key);

    // A picture of device pixels (rows top-down, or bottom-up) over the logical rectangle: one
    // of the size deviceRect gives lands pixel for pixel, any other is scaled smoothly to it.
    // Clipped to the context.
    void drawPicture(const Rect& rect, const uint32_t* pixels, int width, int height, bool bottomUpRows = false);

    // The painter for drawing this class does not offer; its transform maps our coordinates.
    QPainter& painter();
    // Ends the painter (text and curves are then in memory); later drawing starts a new one.
    void flush();

private:
    // A context over a copy of another's pixels, laid out as that one's.
    DeviceContext(uint32_t* pixels, int width, int height, int64_t stride, bool bottomUp);

    enum class Drawing { Areas, Strokes };
    QPainter& painterFor(Drawing kind);
    void blit(int x, int y, int width, int height, const DeviceContext& source, int sourceX, int sourceY,
              int sourceWidth, int sourceHeight, bool keyed, uint32_t key);
    void blitScaled(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, int sw, int sh,
                    bool keyed, uint32_t key);
    void applyPen(QPainter& p) const;
    const QFont& currentFont() const;
    uint32_t* rowPointer(int y) const { return m_pixels + int64_t(memoryRow(y)) * m_stride; }
    // A device row of the context's pixels, counted as its coordinates run (top-down or up).
    uint32_t* deviceRowPointer(int y) const
    {
        return m_pixels + int64_t(m_bottomUp ? m_deviceHeight - 1 - y : y) * m_stride;
    }
    PixelRows deviceRows() const;
    // The device rectangle of a logical one with an extent that may run backwards (negative),
    // as the interval it covers, and whether it runs backwards.
    QRect deviceSpan(int x, int y, int w, int h, bool& backX, bool& backY) const;

    uint32_t* m_pixels;
    int m_width;
    int m_height;
    int m_deviceWidth;
    int m_deviceHeight;
    int64_t m_stride;  // in pixels
    bool m_bottomUp;
    PixelScale m_scale;

    ColourRef m_textColour;
    ColourRef m_backgroundColour = colourRef(255, 255, 255);
    BackgroundMode m_backgroundMode = BackgroundMode::Opaque;
    Pen m_pen;
    Brush m_brush;
    FontSpec m_font;
    // The selected font as Qt draws it, made on first use after each selection.
    mutable std::optional<QFont> m_qfont;
    Point m_position;

    // The painter draws into the view: it is declared after it and so ends before it.
    QImage m_view;
    std::unique_ptr<QPainter> m_painter;
};

}  // namespace platform
