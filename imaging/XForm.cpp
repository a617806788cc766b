/*
 * Turns edit records into edit objects and back, and writes each edit's text dump. ReadXForm reads
 * the int32 type id, CreateXForm builds an edit of that kind with its defaults, and that kind's
 * Load reads the fields in the same order its Save writes them after the id. Dump appends the same
 * fields as text. Float fields pass through finiteOr on the way in, on the way out and in the
 * dump, so a field that is not finite is replaced by its neutral value. Each Load reads every
 * field before returning the reader's ok state, so a short record is reported only once all reads
 * are done.
 */
#include "imaging/XForm.h"

#include <cmath>

#include "platform/ByteStream.h"
#include "platform/NumberFormat.h"

namespace {

// Each dumped field ends in a blank, so an edit's text also ends in one.
void dumpInt(std::string& out, int64_t v)
{
    platform::appendInt(out, v);
    out += ' ';
}

void dumpFloat(std::string& out, float v)
{
    platform::appendFixed(out, double(v));
    out += ' ';
}

// A float field that is not a finite number cannot be drawn. It reads, is written and is
// dumped as the value that leaves the picture as it is (0, or 1 for a scale), so one such field
// never costs the records after it and never reaches a file.
constexpr float kNoTurn = 0.0f;
constexpr float kNoShift = 0.0f;
constexpr float kNoScale = 1.0f;

// NaN and both infinities give the neutral value: finiteOr(INFINITY, kNoScale) is 1 and
// finiteOr(NAN, kNoTurn) is 0, while finite values pass unchanged.
float finiteOr(float v, float unchanged) { return std::isfinite(v) ? v : unchanged; }

// The four bytes are always consumed, even when the value read is replaced, so the fields after it
// stay in place.
float readFinite(platform::ByteReader& r, float unchanged) { return finiteOr(r.f32(), unchanged); }

void writeFinite(platform::ByteWriter& w, float v, float unchanged) { w.f32(finiteOr(v, unchanged)); }

}  // namespace

// XFormType has no member for 6, so it is written as a number; CreateXForm returns null for it,
// and ids 10 and 12 fall to the empty default here.
const char* XFormDumpName(int32_t typeId)
{
    switch (typeId) {
    case kXFormRotateCCW: return "RotateCCW";
    case kXFormZoomWindow: return "ZoomWindow";
    case kXFormHistEq: return "HistEq";
    case kXFormDesaturate: return "Desaturate";
    case kXFormSharpen: return "Sharpen";
    case 6: return "Mag";
    case kXFormBritContr: return "BritContr";
    case kXFormRotate: return "Rotate";
    case kXFormHistAdjust: return "HistAdjust";
    case kXFormSRT: return "SRT";
    case kXFormMirror: return "Mirror";
    case kXFormDespeckle: return "Despeckle";
    case kXFormBrightness: return "Brightness";
    case kXFormContrast: return "Contrast";
    default: return "";
    }
}

// These cases differ from XFormDumpName's: 10 and 12 are built here, and 6 is not.
std::unique_ptr<CXFormBase> CreateXForm(int32_t typeId)
{
    switch (typeId) {
    case kXFormRotateCCW: return std::make_unique<CXFormRotateCCW>();
    case kXFormZoomWindow: return std::make_unique<CXFormZoomWindow>();
    case kXFormHistEq: return std::make_unique<CXFormHistEq>();
    case kXFormDesaturate: return std::make_unique<CXFormDesaturate>();
    case kXFormSharpen: return std::make_unique<CXFormSharpen>();
    case kXFormBritContr: return std::make_unique<CXFormBritContr>();
    case kXFormRotate: return std::make_unique<CXFormRotate>();
    case kXFormHistAdjust: return std::make_unique<CXFormHistAdjust>();
    case kXFormRedEye: return std::make_unique<CXFormRedEye>();
    case kXFormSRT: return std::make_unique<CXFormSRT>();
    case kXFormSepia: return std::make_unique<CXFormSepia>();
    case kXFormMirror: return std::make_unique<CXFormMirror>();
    case kXFormDespeckle: return std::make_unique<CXFormDespeckle>();
    case kXFormBrightness: return std::make_unique<CXFormBrightness>();
    case kXFormContrast: return std::make_unique<CXFormContrast>();
    default: return nullptr;
    }
}

std::unique_ptr<CXFormBase> ReadXForm(platform::ByteReader& reader)
{
    const int32_t id = reader.i32();
    // A reader that ran out of bytes before the id yields null without creating anything or adding
    // a message of its own.
    if (!reader.ok())
        return nullptr;
    std::unique_ptr<CXFormBase> edit = CreateXForm(id);
    if (!edit) {
        reader.fail("edit record of unknown type " + std::to_string(id));
        return nullptr;
    }
    // When Load fails, the unique_ptr frees the partly filled edit.
    if (!edit->Load(reader))
        return nullptr;
    return edit;
}

void CXFormRotateCCW::SetAngle(int d)
{
    // C++ % keeps the sign of d, so 360 is added before a second %: -450 gives -90, then 270, then
    // 270. For 100, this gives 100 and then 100 - 10 = 90.
    const int turned = ((d % 360) + 360) % 360;
    degrees = turned - turned % 90;
}

bool CXFormRotateCCW::Load(platform::ByteReader& r)
{
    // The angle goes into a local and then through SetAngle, so a stored 45 loads as 0 and the
    // next Save writes 0.
    const int32_t d = r.i32();
    strength = r.i32();
    SetAngle(d);
    return r.ok();
}

void CXFormRotateCCW::Save(platform::ByteWriter& w) const
{
    w.i32(GetType());
    w.i32(degrees);
    w.i32(strength);
}

void CXFormRotateCCW::Dump(std::string& out) const
{
    dumpInt(out, degrees);
    dumpInt(out, strength);
}

bool CXFormZoomWindow::Load(platform::ByteReader& r)
{
    // The rectangle is taken as stored; ZoomWindow's Apply leaves the picture alone when the
    // window is empty or does not lie inside it.
    rect.left = r.i32();
    rect.top = r.i32();
    rect.right = r.i32();
    rect.bottom = r.i32();
    strength = r.i32();
    return r.ok();
}

void CXFormZoomWindow::Save(platform::ByteWriter& w) const
{
    w.i32(GetType());
    w.i32(rect.left);
    w.i32(rect.top);
    w.i32(rect.right);
    w.i32(rect.bottom);
    w.i32(strength);
}

void CXFormZoomWindow::Dump(std::string& out) const
{
    dumpInt(out, rect.left);
    dumpInt(out, rect.top);
    dumpInt(out, rect.right);
    dumpInt(out, rect.bottom);
    dumpInt(out, strength);
}

template <int32_t Id, int32_t DefaultStrength>
bool CXFormPlain<Id, DefaultStrength>::Load(platform::ByteReader& r)
{
    strength = r.i32();
    return r.ok();
}

template <int32_t Id, int32_t DefaultStrength>
void CXFormPlain<Id, DefaultStrength>::Save(platform::ByteWriter& w) const
{
    // Writes Id, the same value that GetType returns for these kinds.
    w.i32(Id);
    w.i32(strength);
}

template <int32_t Id, int32_t DefaultStrength>
void CXFormPlain<Id, DefaultStrength>::Dump(std::string& out) const
{
    dumpInt(out, strength);
}

// The member definitions exist only in this file, so each base used by a derived class is
// instantiated here; the second argument is the default strength.
template class CXFormPlain<kXFormHistEq, 0>;
template class CXFormPlain<kXFormDesaturate, 0>;
template class CXFormPlain<kXFormSharpen, 0>;
template class CXFormPlain<kXFormBritContr, 0>;
template class CXFormPlain<kXFormHistAdjust, 0>;
template class CXFormPlain<kXFormSepia, 0>;
template class CXFormPlain<kXFormMirror, 100>;
template class CXFormPlain<kXFormDespeckle, 100>;

bool CXFormRotate::Load(platform::ByteReader& r)
{
    angle = readFinite(r, kNoTurn);
    strength = r.i32();
    return r.ok();
}

void CXFormRotate::Save(platform::ByteWriter& w) const
{
    w.i32(GetType());
    writeFinite(w, angle, kNoTurn);
    w.i32(strength);
}

void CXFormRotate::Dump(std::string& out) const
{
    dumpFloat(out, finiteOr(angle, kNoTurn));
    dumpInt(out, strength);
}

bool CXFormRedEye::Load(platform::ByteReader& r)
{
    strength = r.i32();
    // The point is kept as read; RedEye's Apply does nothing when its disc cannot touch the
    // picture.
    point.x = r.i32();
    point.y = r.i32();
    return r.ok();
}

void CXFormRedEye::Save(platform::ByteWriter& w) const
{
    w.i32(GetType());
    w.i32(strength);
    w.i32(point.x);
    w.i32(point.y);
}

void CXFormRedEye::Dump(std::string& out) const { dumpInt(out, strength); }

bool CXFormSRT::Load(platform::ByteReader& r)
{
    // A NaN scale loads as 1 and an infinite angle as 0; the order scale, angle, offsetX, offsetY
    // matches Save.
    scale = readFinite(r, kNoScale);
    angle = readFinite(r, kNoTurn);
    offsetX = readFinite(r, kNoShift);
    offsetY = readFinite(r, kNoShift);
    strength = r.i32();
    return r.ok();
}

void CXFormSRT::Save(platform::ByteWriter& w) const
{
    w.i32(GetType());
    writeFinite(w, scale, kNoScale);
    writeFinite(w, angle, kNoTurn);
    writeFinite(w, offsetX, kNoShift);
    writeFinite(w, offsetY, kNoShift);
    w.i32(strength);
}

void CXFormSRT::Dump(std::string& out) const
{
    dumpFloat(out, finiteOr(scale, kNoScale));
    dumpFloat(out, finiteOr(angle, kNoTurn));
    dumpFloat(out, finiteOr(offsetX, kNoShift));
    dumpFloat(out, finiteOr(offsetY, kNoShift));
    dumpInt(out, strength);
}

bool CXFormBrightness::Load(platform::ByteReader& r)
{
    // The delta is kept as read; Brightness's Apply clamps it to -255 ... 255 and stores the
    // result, so a Save after an Apply writes the clamped value.
    delta = r.i32();
    strength = r.i32();
    return r.ok();
}

void CXFormBrightness::Save(platform::ByteWriter& w) const
{
    w.i32(GetType());
    w.i32(delta);
    w.i32(strength);
}

void CXFormBrightness::Dump(std::string& out) const
{
    dumpInt(out, delta);
    dumpInt(out, strength);
}

bool CXFormContrast::Load(platform::ByteReader& r)
{
    // Like the delta above, Contrast's Apply clamps this value to -255 ... 255 and stores the
    // result.
    contrast = r.i32();
    strength = r.i32();
    return r.ok();
}

void CXFormContrast::Save(platform::ByteWriter& w) const
{
    w.i32(GetType());
    w.i32(contrast);
    w.i32(strength);
}

void CXFormContrast::Dump(std::string& out) const
{
    dumpInt(out, contrast);
    dumpInt(out, strength);
}
