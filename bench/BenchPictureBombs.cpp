// Pictures of under a megabyte that claim far more than they hold (a GIF and a JPEG of 16000 x
// 16000, flat GIFs and PNGs of tens and hundreds of megapixels), drawn on every path that draws a
// picture: as a show file's cover and slide at 1920 x 1080, and as a collection picture printed on
// a page and as a mosaic poster (to PDF), as the target of a mosaic, exported at its own size
// and at the large size, as the wallpaper, in the image editor, as a gallery frame's texture and
// in the tile game; plain, and with an edit (which makes it load at its own size). A camera's
// photograph of 24 megapixels goes the same ways: it must still print and export in full. Each
// draw runs in a fresh process; the counters are its wall time and its largest resident set, to
// be held under 2 s and 300 MB for every file under a megabyte.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <png.h>

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QRadioButton>

#include "BenchCollectionRoot.h"
#include "BenchPhotos.h"
#include "ChildProcess.h"
#include "choose/CEditDlg.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CMainAssetDB.h"
#include "collection/PackagePayload.h"
#include "collection/ShowFile.h"
#include "imaging/Anim.h"
#include "imaging/XForm.h"
#include "imaging/formats/JpegCodec.h"
#include "imaging/formats/PictureDecoder.h"
#include "imaging/formats/PictureWriters.h"
#include "output/CODComboBox.h"
#include "output/CPrintDlg.h"
#include "output/CSaveDlg.h"
#include "output/Exports.h"
#include "output/PrintGeometry.h"
#include "platform/ByteStream.h"
#include "platform/FileOps.h"
#include "platform/Services.h"
#include "shell/CBucketDisplay.h"
#include "shell/ScreenOpeners.h"
#include "shows/MosaicOpener.h"
#include "mosaic/MosaicRender.h"
#include "mosaic/PictureLoad.h"

namespace fs = std::filesystem;

namespace {

constexpr char kChildFlag[] = "--draw-child";
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void put16(std::string& s, int v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

// A GIF that claims side x side with a two-colour table and an image whose data ends at once.
std::string gifBomb(int side)
{
    std::string g = "GIF89a";
    put16(g, side);
    put16(g, side);
    g += std::string("\x80\x00\x00", 3);             // global table of two colours
    g += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);  // black, white
    g += ',';
    put16(g, 0);
    put16(g, 0);
    put16(g, side);
    put16(g, side);
    g += '\0';                                 // no local table, not interlaced
    g += std::string("\x02\x01\x2C\x00", 4);  // code size 2, one block: clear and end
    g += ';';
    return g;
}

// A real JPEG of 16 x 16 whose frame header then claims side x side: the data ends long before.
std::string jpegBomb(int side)
{
    std::vector<uint32_t> pixels(16 * 16, 0x00808080);
    auto jpeg = imaging::encodeJpeg(pixels.data(), 16, 16).value();
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // start of frame: length, precision, height, width
            jpeg[i + 5] = uint8_t(side >> 8);
            jpeg[i + 6] = uint8_t(side);
            jpeg[i + 7] = uint8_t(side >> 8);
            jpeg[i + 8] = uint8_t(side);
            break;
        }
    }
    return std::string(jpeg.begin(), jpeg.end());
}

// A real PNG of side x side of one colour, stored as 32-bit colour: a flat picture deflates a
// thousand to one.
std::string pngBomb(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 150));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0);
    writer.write(image);
    return bytes.toStdString();
}

// A real GIF of side x side of one colour, through our own writer.
std::string gifFlat(int side)
{
    std::vector<uint32_t> pixels(size_t(side) * size_t(side), 0x005A7896);
    auto gif = imaging::encodeGif(pixels.data(), side, side).value();
    return std::string(gif.begin(), gif.end());
}

void writePngRows(png_structp png, png_bytep data, size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// A real PNG of side x side of one colour written a row at a time (Qt's writer would need the
// whole picture first): 16000 a side deflates to some 750 KB.
std::string pngFlatRows(int side)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_set_write_fn(png, &out, writePngRows, flushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(side) * 3);
    for (size_t x = 0; x < row.size(); x += 3) {
        row[x] = 90;
        row[x + 1] = 120;
        row[x + 2] = 150;
    }
    for (int y = 0; y < side; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A package holding the one picture file as it is.
void writePackage(const std::string& path, const std::string& picture)
{
    const std::string file = path + ".picture";
    std::ofstream(file, std::ios::binary).write(picture.data(), std::streamsize(picture.size()));
    CAssetBucketDB list;
    CAssetImage item(file);
    item.guid = AssetGuid::create();
    const bool ok = platform::writeFileAtomically(path, [&](platform::ByteWriter& out) {
        showfiles::writeHeader(out, showfiles::headerOf(list, showfiles::kPackageVersion));
        out.i32(0);  // no music
        out.i32(1);
        out.i32(CAssetBase::kTypeImage);
        out.i32(0);
        item.WriteRecordNoEdits(out, "bomb.jpg");
        showfiles::writeFilePayload(out, file);
        out.i32(1);
        out.i32(kAnimNone);
        return out.ok();
    });
    fs::remove(file);
    if (!ok)
        std::abort();
}

struct Bomb {
    const char* name;
    std::string (*make)(int side);
    int side;
};
// The claims of 16000 go past the show files' budget; those of 6400 (41 megapixels) just
// inside it, where the picture really is decoded.
const Bomb kBombs[] = {
    {"gif claiming", gifBomb, 16000},
    {"jpeg claiming", jpegBomb, 16000},
    {"jpeg claiming", jpegBomb, 6400},
    {"flat gif", gifFlat, 6400},
    {"flat png", pngBomb, 6400},
};

// The bomb's file in the benchmark's folder, "<name>-<side><suffix>", written by `write` the
// first time it is asked for and kept for later runs.
template <typename Write>
std::string bombFile(const Bomb& bomb, const char* suffix, Write write)
{
    const std::string folder = "/tmp/quorvane-bench-bombs";
    std::string name = std::string(bomb.name) + "-" + std::to_string(bomb.side) + suffix;
    std::replace(name.begin(), name.end(), ' ', '-');
    const std::string path = folder + "/" + name;
    if (!fs::exists(path)) {
        fs::create_directories(folder);
        write(path);
    }
    return path;
}

std::string packagePath(const Bomb& bomb)
{
    return bombFile(bomb, ".qvr", [&](const std::string& path) { writePackage(path, bomb.make(bomb.side)); });
}

// The child: draws the package's picture as a cover (the show item's display image) or as a
// slide (the unpacked item's display image). Exits 0 whatever the picture did: a refused
// picture is a correct outcome; only time and memory are asked.
int drawChild(const std::string& how, const std::string& path)
{
    BenchCollectionRoot home;
    if (how == "cover") {
        CAssetSlideShow show(path);
        show.PrepareDisplay(kWidth, kHeight);
        std::printf("%d\n", show.displayImage.hasPixels() ? 1 : 0);
        show.FreeAll();
    } else {
        CAssetBucketDB list;
        if (!list.ReadPackage(path) || list.GetCount() != 1)
            return 1;
        std::printf("%d\n", list.GetAt(0)->PrepareDisplay(kWidth, kHeight) ? 1 : 0);
    }
    return 0;
}

void BM_DrawBomb(benchmark::State& state)
{
    const Bomb& bomb = kBombs[state.range(0)];
    const bool cover = state.range(1) == 0;
    const std::string path = packagePath(bomb);
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        const ChildRun run = runChild({selfPath(), kChildFlag, cover ? "cover" : "slide", path});
        if (!run.ok) {
            state.SkipWithError("the draw failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        seconds = std::max(seconds, run.seconds);
        peak = std::max(peak, run.peakMB);
    }
    state.SetLabel(std::string(bomb.name) + " " + std::to_string(bomb.side) + " as a " + (cover ? "cover" : "slide"));
    state.counters["file_KB"] = double(platform::fileSize(path)) / 1024.0;
    state.counters["worst_s"] = seconds;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_DrawBomb)
    ->ArgNames({"bomb", "slide"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- Collection pictures on every path that draws one ----

constexpr char kPathChildFlag[] = "--path-child";

// A camera's photograph of 24 megapixels (a plasma fractal saved at quality 90 by ImageMagick,
// some megabytes): what must still print and export in full.
std::string cameraPhoto(int)
{
    const std::string path = basePhotos(6000, 4000).front();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Bomb kPictures[] = {
    {"gif claiming", gifBomb, 16000},
    {"jpeg claiming", jpegBomb, 6400},
    {"flat gif", gifFlat, 6400},
    {"flat png", pngBomb, 6400},
    {"flat png", pngFlatRows, 16000},
    {"camera photo", cameraPhoto, 6000},
};

enum class DrawPath { Print, Poster, Mosaic, ExportFull, ExportLarge, Wallpaper, Editor, Gallery, TileGame };
const char* const kPathNames[] = {"printed",         "a mosaic poster", "a mosaic target", "exported at its size",
                                  "exported large",  "the wallpaper",   "in the editor",   "a gallery frame",
                                  "in the tile game"};

std::string picturePath(const Bomb& picture)
{
    return bombFile(picture, ".picture", [&](const std::string& path) {
        const std::string bytes = picture.make(picture.side);
        const std::string part = path + ".part";
        std::ofstream(part, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        fs::rename(part, path);
    });
}

class SilentMessageBox final : public platform::MessageBoxService {
public:
    platform::Answer show(QWidget*, const std::string&, const std::string&, platform::Buttons, platform::Icon) override
    {
        return platform::Answer::Ok;
    }
};

// Sixty pictures of distinct colours with their thumbnails, for the mosaics' tiles.
void fillCollection(const std::string& root)
{
    for (int i = 0; i < 60; ++i) {
        auto item = std::make_unique<CAssetImage>(root + "/Tiles/p" + std::to_string(i) + ".jpg");
        item->guid = AssetGuid::create();
        const uint32_t colour = uint32_t(i * 4) << 16 | uint32_t(255 - i * 4) << 8 | uint32_t((i * 37) & 0xFF);
        item->averageColour = int32_t(colour);
        item->editedWidth = item->editedHeight = CMainAssetDB::kIconSide;
        const int index = g_mainDB->Add(std::move(item));
        Img16* icon = g_mainDB->GetIcon(index);
        icon->Allocate(CMainAssetDB::kIconSide, CMainAssetDB::kIconSide);
        std::fill(icon->pixels(), icon->pixels() + icon->width() * icon->height(), pack565(colour));
    }
    g_mainDB->WriteIcons();
}

// The print dialog over the strip, printing to PDF files in the folder, in picture or mosaic mode
// with the layout chosen as the user chooses it.
bool printThrough(CBucketDisplay& strip, const std::string& pdfFolder, int modeButton, int layout)
{
    CPrintDlg dialog(&strip);
    dialog.SetPageSetupRunner([&](QWidget*, const std::optional<platform::PageSetup>&) {
        platform::PageSetup setup;
        setup.destination.kind = platform::PageDestination::Kind::PdfFolder;
        setup.destination.folder = pdfFolder;
        setup.paper = platform::Services::pageOutput().defaultPdfPaper();
        return std::optional<platform::PageSetup>(setup);
    });
    if (!dialog.SelectPrinter(true))
        return false;
    auto click = [&](int id) {
        if (auto* button = dialog.findChild<QRadioButton*>(QString::number(id)))
            button->click();
    };
    click(modeButton);
    CODComboBox& list = dialog.layoutList();
    list.setCurrentIndex(list.findText(QString::fromUtf8(output::GetLayoutName(layout))));
    dialog.OnLayoutChange();
    click(1029);  // all pages
    dialog.OnOK();
    return dialog.result() == CPrintDlg::kResultOk;
}

// The child: the picture as an item of a fresh collection (its size as the file gives it, as its
// record keeps it; with a sharpening edit when asked), drawn on the path. Prints 1 when something
// was drawn, 0 when the picture was refused; only time and memory are asked.
int pathChild(int argc, char** argv, DrawPath path, const std::string& file, bool edited)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QUORVANE_SYSTEM_DIR", QUORVANE_BENCH_DATA_DIR, 1);
    BenchCollectionRoot home;
    QApplication application(argc, argv);
    platform::Services::setMessageBox(std::make_unique<SilentMessageBox>());
    g_mainDB = new CMainAssetDB;
    fillCollection(home.root());

    CAssetImage item(file);
    item.guid = AssetGuid::create();
    if (const auto header = platform::readFile(file, 1u << 30)) {
        if (const auto info = imaging::probePicture(*header)) {
            item.editedWidth = info->width;
            item.editedHeight = info->height;
        }
    }
    if (edited)
        item.AddEdit(std::make_unique<CXFormSharpen>());
    const std::string out = home.root() + "/_Export";
    fs::create_directories(out);

    bool drawn = false;
    switch (path) {
    case DrawPath::Print:
    case DrawPath::Poster: {
        shell::screenOpeners().mosaicPicture = &shows::RunMosaicIntoPicture;
        CBucketDisplay strip;
        strip.Add(item);
        drawn = path == DrawPath::Print ? printThrough(strip, out, 1067, output::kPicturesOne)
                                        : printThrough(strip, out, 1069, output::kMosaicOnePage);
        break;
    }
    case DrawPath::Mosaic: {
        mosaic::MosaicOptions options;
        options.canvasWidth = 1920;
        options.canvasHeight = 1080;
        Img32 mosaic;
        drawn = mosaic::drawMosaic(*g_mainDB, item, options, mosaic) == mosaic::MosaicOutcome::Done;
        mosaic.Free();
        break;
    }
    case DrawPath::ExportFull:
    case DrawPath::ExportLarge: {
        const auto size = CSaveDlg::FitItemSize(item, path == DrawPath::ExportFull ? CSaveDlg::kFullSize : CSaveDlg::kLarge);
        drawn = output::exportPictureAsJpeg(item, size.width, size.height, out).ok();
        break;
    }
    case DrawPath::Wallpaper: drawn = home.tree().SaveWallpaperPicture(item); break;
    case DrawPath::Editor: {
        CEditDlg editor(&item, nullptr);
        editor.show();
        QApplication::processEvents();
        drawn = editor.GetEditedItem() && editor.GetEditedItem()->displayImage.hasPixels();
        editor.done(2);
        break;
    }
    case DrawPath::Gallery:
        // What a frame of the gallery takes (its frame resolution, 512 by default).
        drawn = item.PrepareDisplay(512, 512);
        item.FreeAll();
        break;
    case DrawPath::TileGame: {
        // Twice the screen, as the tile game decodes.
        Img32 picture = mosaic::loadPictureWithin(item, 2 * 1920, 2 * 1080);
        drawn = picture.hasPixels();
        picture.Free();
        break;
    }
    }
    delete g_mainDB;
    g_mainDB = nullptr;
    std::printf("%d\n", drawn ? 1 : 0);
    return 0;
}

void BM_DrawPicture(benchmark::State& state)
{
    const Bomb& picture = kPictures[state.range(0)];
    const int path = int(state.range(1));
    const bool edited = state.range(2) != 0;
    const std::string file = picturePath(picture);
    double seconds = 0, peak = 0;
    std::string drawn;
    for (auto _ : state) {
        const ChildRun run =
            runChild({selfPath(), kPathChildFlag, std::to_string(path), file, edited ? "1" : "0"});
        if (!run.ok) {
            state.SkipWithError("the draw failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        seconds = std::max(seconds, run.seconds);
        peak = std::max(peak, run.peakMB);
        drawn = run.output.substr(0, 1);
    }
    state.SetLabel(std::string(picture.name) + " " + std::to_string(picture.side) + (edited ? " edited, " : ", ") +
                   kPathNames[path] + (drawn == "1" ? "" : " (refused)"));
    state.counters["file_KB"] = double(platform::fileSize(file)) / 1024.0;
    state.counters["worst_s"] = seconds;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_DrawPicture)
    ->ArgNames({"picture", "path", "edited"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1}})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0)
        return drawChild(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], kPathChildFlag) == 0)
        return pathChild(argc, argv, DrawPath(std::atoi(argv[2])), argv[3], std::strcmp(argv[4], "1") == 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
