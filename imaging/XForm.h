#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/Img32.h"

namespace platform {
class ByteReader;
class ByteWriter;
}  // namespace platform

// Type ids of the edits as records store them. Id 6 names no kind.
enum XFormType : int32_t {
    kXFormRotateCCW = 1,
    kXFormZoomWindow = 2,
    kXFormHistEq = 3,
    kXFormDesaturate = 4,
    kXFormSharpen = 5,
    kXFormBritContr = 7,
    kXFormRotate = 8,
    kXFormHistAdjust = 9,
    kXFormRedEye = 10,
    kXFormSRT = 11,
    kXFormSepia = 12,
    kXFormMirror = 13,
    kXFormDespeckle = 14,
    kXFormBrightness = 15,
    kXFormContrast = 16,
};

// One non-destructive edit of a picture. An item keeps an ordered list of them; the picture
// shown is the file with every edit applied in order. Every edit carries a strength that no
// pixel operation reads: it is created, copied, stored and dumped with the edit.
//
// Record: int32 type id, then the kind's fields, little-endian, no length field. Load reads
// the fields after the type id; Save writes the type id and the fields. Dump appends the
// fields as text ("%d" and "%f", each followed by a blank), numbers always with a point.
class CXFormBase {
public:
    explicit CXFormBase(int32_t strengthValue) : strength(strengthValue) {}
    virtual ~CXFormBase() = default;

    virtual int32_t GetType() const { return 0; }
    // Changes the picture in place; Apply on an image without pixels does nothing.
    virtual void Apply(Img32& image) { (void)image; }
    // False (and the reader failed) when a field is missing or not acceptable.
    virtual bool Load(platform::ByteReader& reader) = 0;
    virtual void Save(platform::ByteWriter& writer) const = 0;
    virtual void Dump(std::string& out) const = 0;
    // A new edit of the same kind with the same strength and parameters.
    virtual std::unique_ptr<CXFormBase> Clone() const = 0;

    int32_t strength;

protected:
    CXFormBase(const CXFormBase&) = default;
    CXFormBase& operator=(const CXFormBase&) = default;
};

// The most edits one item may carry, in the database and in show files alike. No one editing by
// hand comes near it; a record that claims more is refused, since every edit costs a pass over
// the picture each time it is drawn.
constexpr int32_t kMaxEditsPerItem = 1000;

// The name the database's text dump writes before an edit's own text: "" for the red-eye and
// sepia kinds (and ids that name no kind), "Mag" for id 6.
const char* XFormDumpName(int32_t typeId);

// A new edit of the kind with its defaults, or null for an id that names no kind.
std::unique_ptr<CXFormBase> CreateXForm(int32_t typeId);

// Reads one record (type id and fields). An id that names no kind fails the reader: the
// record has no length, so nothing after it could be found again.
std::unique_ptr<CXFormBase> ReadXForm(platform::ByteReader& reader);

// Quarter turns; since pictures are stored top row first, 90 is a counter-clockwise quarter
// turn as seen.
class CXFormRotateCCW final : public CXFormBase {
public:
    CXFormRotateCCW() : CXFormBase(0) {}
    // Any whole number of degrees into 0 ... 359 (-90 is 270), rounded down to a quarter turn.
    void SetAngle(int degrees);

    int32_t GetType() const override { return kXFormRotateCCW; }
    void Apply(Img32& image) override;
    bool Load(platform::ByteReader& reader) override;
    void Save(platform::ByteWriter& writer) const override;
    void Dump(std::string& out) const override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormRotateCCW>(*this); }

    int32_t degrees = 90;
};

// Crops to the rectangle (full-picture pixels, rows in memory order) and enlarges it back.
class CXFormZoomWindow final : public CXFormBase {
public:
    CXFormZoomWindow() : CXFormBase(100) {}

    int32_t GetType() const override { return kXFormZoomWindow; }
    void Apply(Img32& image) override;
    bool Load(platform::ByteReader& reader) override;
    void Save(platform::ByteWriter& writer) const override;
    void Dump(std::string& out) const override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormZoomWindow>(*this); }

    platform::Rect rect;
};

// The kinds without parameters share their record and text: the strength alone.
template <int32_t Id, int32_t DefaultStrength>
class CXFormPlain : public CXFormBase {
public:
    CXFormPlain() : CXFormBase(DefaultStrength) {}

    int32_t GetType() const override { return Id; }
    bool Load(platform::ByteReader& reader) override;
    void Save(platform::ByteWriter& writer) const override;
    void Dump(std::string& out) const override;
};

// Equalises the histogram of each channel.
class CXFormHistEq final : public CXFormPlain<kXFormHistEq, 0> {
public:
    void Apply(Img32& image) override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormHistEq>(*this); }
};

// Black and white: the mean of the three channels.
class CXFormDesaturate final : public CXFormPlain<kXFormDesaturate, 0> {
public:
    void Apply(Img32& image) override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormDesaturate>(*this); }
};

// Sharpens against the mean of the eight neighbours.
class CXFormSharpen final : public CXFormPlain<kXFormSharpen, 0> {
public:
    void Apply(Img32& image) override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormSharpen>(*this); }
};

// Brightens and sharpens against a sixteenth of the neighbours' sum.
class CXFormBritContr final : public CXFormPlain<kXFormBritContr, 0> {
public:
    void Apply(Img32& image) override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormBritContr>(*this); }
};

// Automatic correction: nudges the luminance toward a fixed target distribution.
class CXFormHistAdjust final : public CXFormPlain<kXFormHistAdjust, 0> {
public:
    void Apply(Img32& image) override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormHistAdjust>(*this); }
};

// Brown tones from the luminance.
class CXFormSepia final : public CXFormPlain<kXFormSepia, 0> {
public:
    void Apply(Img32& image) override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormSepia>(*this); }
};

// Left-right mirror.
class CXFormMirror final : public CXFormPlain<kXFormMirror, 100> {
public:
    void Apply(Img32& image) override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormMirror>(*this); }
};

// Replaces channels far from their neighbours' mean by that mean.
class CXFormDespeckle final : public CXFormPlain<kXFormDespeckle, 100> {
public:
    void Apply(Img32& image) override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormDespeckle>(*this); }
};

// Free rotation by an angle in radians (positive turns counter-clockwise as seen), white
// where no picture lies.
class CXFormRotate final : public CXFormBase {
public:
    CXFormRotate() : CXFormBase(100) {}

    int32_t GetType() const override { return kXFormRotate; }
    void Apply(Img32& image) override;
    bool Load(platform::ByteReader& reader) override;
    void Save(platform::ByteWriter& writer) const override;
    void Dump(std::string& out) const override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormRotate>(*this); }

    float angle = 0.0f;
};

// Greys the clearly red pixels of a disc of radius 25 around the point (full-picture pixels).
// Its record alone carries the strength before the parameters; its text is the strength alone.
class CXFormRedEye final : public CXFormBase {
public:
    CXFormRedEye() : CXFormBase(0) {}

    int32_t GetType() const override { return kXFormRedEye; }
    void Apply(Img32& image) override;
    bool Load(platform::ByteReader& reader) override;
    void Save(platform::ByteWriter& writer) const override;
    void Dump(std::string& out) const override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormRedEye>(*this); }

    platform::Point point;
};

// Scale, rotate and move: applied by the item renderer as it draws the picture into a display
// size, so Apply leaves the picture alone.
class CXFormSRT final : public CXFormBase {
public:
    CXFormSRT() : CXFormBase(100) {}
    CXFormSRT(const CXFormSRT& other) = default;

    int32_t GetType() const override { return kXFormSRT; }
    bool Load(platform::ByteReader& reader) override;
    void Save(platform::ByteWriter& writer) const override;
    void Dump(std::string& out) const override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormSRT>(*this); }

    float scale = 1.0f;
    float angle = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// Adds the delta (limited to -255 ... 255, and kept so) to every channel.
class CXFormBrightness final : public CXFormBase {
public:
    CXFormBrightness() : CXFormBase(100) {}

    int32_t GetType() const override { return kXFormBrightness; }
    void Apply(Img32& image) override;
    bool Load(platform::ByteReader& reader) override;
    void Save(platform::ByteWriter& writer) const override;
    void Dump(std::string& out) const override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormBrightness>(*this); }

    int32_t delta = 90;
};

// Stretches every channel about the middle (contrast limited to -255 ... 255, and kept so).
class CXFormContrast final : public CXFormBase {
public:
    CXFormContrast() : CXFormBase(100) {}

    int32_t GetType() const override { return kXFormContrast; }
    void Apply(Img32& image) override;
    bool Load(platform::ByteReader& reader) override;
    void Save(platform::ByteWriter& writer) const override;
    void Dump(std::string& out) const override;
    std::unique_ptr<CXFormBase> Clone() const override { return std::make_unique<CXFormContrast>(*this); }

    int32_t contrast = 90;
};
