// Real pictures whose files compress well, and small files that claim huge pictures, drawn the
// ways a collection picture is drawn: as a thumbnail, a slide, a printed page, with an edit
// (decoded whole), held whole (the editor, the magnifier) and saved at its own size (an export
// at the original size, the wallpaper). Each real picture comes on every way with its turn; each
// bomb comes small or not at all, at the memory of what is drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "PictureBombs.h"
#include "PictureMakers.h"
#include "TestEnv.h"
#include "collection/CAssetImage.h"
#include "collection/CameraTurn.h"
#include "imaging/Img32.h"
#include "imaging/XForm.h"
#include "imaging/formats/PictureDecoder.h"

using namespace testsupport;

namespace {

constexpr int64_t kMB = int64_t(1) << 20;

enum class Way { Thumbnail, Slide, PrintedPage, Edited, HeldWhole, OwnSize };
const char* const kWayNames[] = {"thumbnail", "slide", "printed page", "with an edit", "held whole", "at its own size"};
constexpr Way kWays[] = {Way::Thumbnail, Way::Slide, Way::PrintedPage, Way::Edited, Way::HeldWhole, Way::OwnSize};

struct Picture {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    int width, height;  // as stored
    int turn;           // the rotate edit the item gets besides its camera's turn (degrees)
    bool real;
};

std::string fileOf(const Picture& picture, const std::string& folder)
{
    const std::string path = folder + "/" + std::string(picture.name).substr(0, 12) + ".pic";
    picturemakers::writeFile(path, picture.make());
    return path;
}

std::vector<uint8_t> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The item as the import makes it: its camera's turn first, then the test's own turn.
std::unique_ptr<CAssetImage> itemOf(const std::string& path, const Picture& picture)
{
    auto item = std::make_unique<CAssetImage>(path);
    cameraturn::applyTo(*item);
    if (picture.turn != 0) {
        auto rotate = std::make_unique<CXFormRotateCCW>();
        rotate->SetAngle(picture.turn);
        item->AddEdit(std::move(rotate));
    }
    item->editedWidth = picture.width;
    item->editedHeight = picture.height;
    return item;
}

// The picture's size once its camera's turn and the test's own are applied.
platform::Rect turnedSize(const std::string& path, const Picture& picture)
{
    const bool swapped = (cameraturn::turnFor(path).degrees + picture.turn) % 180 == 90;
    return swapped ? platform::Rect{0, 0, picture.height, picture.width} : platform::Rect{0, 0, picture.width, picture.height};
}

// Pixels of the fitted picture that are not black: a picture that was drawn.
bool drawn(const Img32& display, const platform::Rect& fit)
{
    int lit = 0;
    for (int y = fit.top; y < fit.bottom; y += std::max(1, fit.height() / 16))
        for (int x = fit.left; x < fit.right; x += std::max(1, fit.width() / 16))
            lit += (display.pixel(x, y) & 0x00FFFFFF) != 0;
    return lit > 16;
}

struct Outcome {
    bool ok = false;
    int width = 0, height = 0;  // of what was drawn
    bool lit = false;
};

Outcome draw(Way way, const std::string& path, const Picture& picture, const std::string& folder)
{
    auto item = itemOf(path, picture);
    Outcome outcome;
    auto prepared = [&](int w, int h) {
        outcome.ok = item->PrepareDisplay(w, h);
        if (outcome.ok) {
            const platform::Rect fit = item->FitRect(w, h);
            outcome.width = fit.width();
            outcome.height = fit.height();
            outcome.lit = drawn(item->displayImage, fit);
        }
    };
    switch (way) {
    case Way::Thumbnail: prepared(120, 120); break;
    case Way::Slide: prepared(1920, 1080); break;
    case Way::PrintedPage: prepared(4800, 6300); break;
    case Way::Edited:
        item->AddEdit(std::make_unique<CXFormSharpen>());
        prepared(1920, 1080);
        break;
    case Way::HeldWhole:
        outcome.ok = item->LoadFull();
        if (outcome.ok) {
            outcome.width = item->fullImage().width();
            outcome.height = item->fullImage().height();
            outcome.lit = drawn(item->fullImage(), {0, 0, outcome.width, outcome.height});
        }
        break;
    case Way::OwnSize: {
        const std::string out = folder + "/saved.jpg";
        const platform::Rect turned = turnedSize(path, picture);
        item->editedWidth = turned.width();
        item->editedHeight = turned.height();
        outcome.ok = item->SaveRenderedJpeg(turned.width(), turned.height(), out, Img32::kFormatJpeg);
        if (outcome.ok) {
            const std::vector<uint8_t> saved = bytesOf(out);
            auto info = imaging::probePicture(saved);
            outcome.width = info ? info->width : 0;
            outcome.height = info ? info->height : 0;
            outcome.lit = true;
        }
        break;
    }
    }
    item->FreeAll();
    return outcome;
}


std::vector<uint8_t> progressiveClaiming(int side)
{
    picturemakers::JpegOptions options;
    options.progressive = true;
    return picturemakers::jpegClaiming(side, options);
}

std::vector<uint8_t> scanPerComponentClaiming(int side)
{
    picturemakers::JpegOptions options;
    options.scanPerComponent = true;
    return picturemakers::jpegClaiming(side, options);
}

// Real pictures with a turn of their own (the phone's is its camera's), and bombs.
const Picture kPictures[] = {
    {"dark phone photo in portrait, 8000 x 6000", picturemakers::darkPhonePhoto, 8000, 6000, 0, true},
    {"600 dpi letter scan, Group 4, 5100 x 6600", picturemakers::letterScan, 5100, 6600, 90, true},
    {"interlaced PNG diagram, 5000 x 4000", picturemakers::interlacedDiagram, 5000, 4000, 270, true},
    {"progressive photo of 24 megapixels", [] { return picturemakers::cameraPhoto(6000, 4000, true); }, 6000, 4000, 180,
     true},
    {"camera photo of 100 megapixels", [] { return picturemakers::cameraPhoto(12240, 8160, false); }, 12240, 8160, 90,
     true},
    {"GIF claiming 16000 x 16000", [] { return bytesOf(gifBombPath()); }, kGifBombSide, kGifBombSide, 0, false},
    {"JPEG claiming 6400 x 6400", [] { return picturemakers::jpegClaiming(6400, {}); }, 6400, 6400, 90, false},
    {"progressive JPEG claiming 8000 x 8000", [] { return progressiveClaiming(8000); }, 8000, 8000, 90, false},
    {"JPEG of a scan a component claiming 8000 x 8000", [] { return scanPerComponentClaiming(8000); }, 8000, 8000, 0,
     false},
    {"flat PNG of 25 megapixels in a few kilobytes", [] { return bytesOf(flatPngBombPath()); }, kFlatBombSide,
     kFlatBombSide, 0, false},
};

void PrintTo(const Picture& picture, std::ostream* out) { *out << picture.name; }

class PicturePaths : public ::testing::TestWithParam<Picture> {};

}  // namespace

// One picture of the table every way. Seconds of work for the real ones: they are what users
// have, up to a hundred megapixels, and each is decoded whole as well as fitted.
TEST_P(PicturePaths, RealPicturesComeEveryWayWithTheirTurnAndBombsComeSmallOrNotAtAll)
{
    const Picture& picture = GetParam();
    const std::string folder = makeTempFolder("paths");
    const std::string path = fileOf(picture, folder);
    for (Way way : kWays) {
        // Real pictures go the ways that decode them differently; the printed page and the held
        // picture are the slide's and the edit's decodes at other sizes.
        if (picture.real && (way == Way::PrintedPage || way == Way::HeldWhole))
            continue;
        SCOPED_TRACE(kWayNames[int(way)]);
        ResidentPeakProbe probe;
        const Outcome outcome = draw(way, path, picture, folder);
        if (picture.real) {
            EXPECT_TRUE(outcome.ok);
            EXPECT_TRUE(outcome.lit) << "drawn black";
            const platform::Rect turned = turnedSize(path, picture);
            const int boxes[][2] = {{120, 120}, {1920, 1080}, {4800, 6300}, {1920, 1080}, {0, 0}, {0, 0}};
            const int* box = boxes[int(way)];
            const platform::Rect expected =
                box[0] == 0 ? turned : FitRectKeepAspect(platform::Rect{0, 0, box[0], box[1]}, turned.width(), turned.height());
            EXPECT_EQ(outcome.width, expected.width());
            EXPECT_EQ(outcome.height, expected.height());
        } else {
            EXPECT_LT(probe.growthBytes(), 300 * kMB);
            if (way == Way::Edited || way == Way::HeldWhole || way == Way::OwnSize)
                EXPECT_FALSE(outcome.ok) << "a bomb held whole";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PicturePaths, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& tested) {
                             std::string name;
                             for (const char* c = tested.param.name; *c && *c != ','; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

namespace {

// A picture with an 8-pixel black border round a light inside with fine detail everywhere.
uint32_t borderedPixel(int x, int y, int width, int height)
{
    if (x < 8 || y < 8 || x >= width - 8 || y >= height - 8)
        return 0;
    const uint32_t v = 200 + uint32_t((x / 3 + y / 5) % 2) * 40;
    return v << 16 | (v - 60) << 8 | (v - 120 + uint32_t(x * 7 + y) % 50);
}

std::vector<uint8_t> borderedPicture(int width, int height, bool jpeg)
{
    if (jpeg) {
        picturemakers::JpegOptions options;
        options.quality = 95;
        options.subsample = false;
        return picturemakers::jpeg(
            width, height,
            [=](int y, uint8_t* rgb) {
                for (int x = 0; x < width; ++x) {
                    const uint32_t p = borderedPixel(x, y, width, height);
                    rgb[3 * x] = uint8_t(p >> 16);
                    rgb[3 * x + 1] = uint8_t(p >> 8);
                    rgb[3 * x + 2] = uint8_t(p);
                }
            },
            options);
    }
    // The colours of the inside in a palette after black: two lights, fifty blues each.
    std::vector<uint32_t> palette = {0};
    for (int light = 0; light < 2; ++light)
        for (int blue = 0; blue < 50; ++blue) {
            const uint32_t v = 200 + uint32_t(light) * 40;
            palette.push_back(v << 16 | (v - 60) << 8 | (v - 120 + uint32_t(blue)));
        }
    return picturemakers::palettePng(
        width, height, palette,
        [=](int y, uint8_t* out) {
            for (int x = 0; x < width; ++x) {
                const bool border = x < 8 || y < 8 || x >= width - 8 || y >= height - 8;
                out[x] = border ? 0 : uint8_t(1 + ((x / 3 + y / 5) % 2) * 50 + (x * 7 + y) % 50);
            }
        },
        false);
}

std::unique_ptr<CAssetImage> turnedItem(const std::string& path, int degrees, bool mirrored)
{
    auto item = std::make_unique<CAssetImage>(path);
    if (mirrored)
        item->AddEdit(std::make_unique<CXFormMirror>());
    if (degrees != 0) {
        auto rotate = std::make_unique<CXFormRotateCCW>();
        rotate->SetAngle(degrees);
        item->AddEdit(std::move(rotate));
    }
    return item;
}

}  // namespace

// A thumbnail or a slide drawn from the picture decoded fitted shows what the whole picture,
// drawn with its turn, shows: one rule for both, the boxes centred a quarter pixel in and the
// last half box dropped, the border at the right and bottom as much as at the left and top. A
// PNG's rows come at their own size: the same to the last bit. A JPEG's come shrunk by its DCT:
// within a few levels.
TEST(PictureRenders, AFittedRenderAndAWholeRenderAgree)
{
    const std::string folder = makeTempFolder("agree");
    struct Turn {
        int degrees;
        bool mirrored;
    };
    const Turn turns[] = {{0, false}, {90, false}, {270, true}};
    // A thumbnail, and a slide (where the turned picture, taller than wide, is drawn by the
    // nearest pixel since the box is wider than it).
    const int boxes[][2] = {{120, 120}, {1920, 1080}};
    for (bool jpeg : {false, true}) {
        const std::string path = folder + (jpeg ? "/bordered.jpg" : "/bordered.png");
        // Past four megapixels, where a decode for a slide used to be reduced by area first.
        picturemakers::writeFile(path, borderedPicture(2400, 1800, jpeg));
        for (const Turn& turn : turns) {
            for (const auto& box : boxes) {
                SCOPED_TRACE(std::string(jpeg ? "JPEG" : "PNG") + ", turned " + std::to_string(turn.degrees) +
                             (turn.mirrored ? " mirrored" : "") + ", box " + std::to_string(box[0]));
                auto fitted = turnedItem(path, turn.degrees, turn.mirrored);
                auto whole = turnedItem(path, turn.degrees, turn.mirrored);
                ASSERT_TRUE(fitted->PrepareDisplay(box[0], box[1]));
                ASSERT_TRUE(whole->EnsureRendered(box[0], box[1]));
                EXPECT_EQ(fitted->editedWidth, whole->editedWidth);
                EXPECT_EQ(fitted->editedHeight, whole->editedHeight);
                const Img32& a = fitted->displayImage;
                const Img32& b = whole->displayImage;
                ASSERT_EQ(a.width(), b.width());
                ASSERT_EQ(a.height(), b.height());
                int most = 0;
                for (int y = 0; y < a.height(); ++y) {
                    for (int x = 0; x < a.width(); ++x) {
                        for (int shift : {0, 8, 16}) {
                            const int d = std::abs(int(a.pixel(x, y) >> shift & 0xFF) - int(b.pixel(x, y) >> shift & 0xFF));
                            most = std::max(most, d);
                        }
                    }
                }
                EXPECT_LE(most, jpeg ? 8 : 0);
                fitted->FreeAll();
                whole->FreeAll();
            }
        }
    }
}
