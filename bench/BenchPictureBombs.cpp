// Show files of under a megabyte whose pictures claim far more than they hold (a GIF and a JPEG
// of 16000 x 16000, a PNG of zeros that inflates to hundreds of megabytes), drawn as a show's
// cover and as a slide at 1920 x 1080. Each draw runs in a fresh process; the counters are its
// wall time and its largest resident set, to be held under 2 s and 300 MB.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>

#include "BenchCollectionRoot.h"
#include "ChildProcess.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetSlideShow.h"
#include "collection/PackagePayload.h"
#include "collection/ShowFile.h"
#include "imaging/Anim.h"
#include "imaging/formats/JpegCodec.h"
#include "imaging/formats/PictureWriters.h"
#include "platform/ByteStream.h"
#include "platform/FileOps.h"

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

std::string packagePath(const Bomb& bomb)
{
    const std::string folder = "/tmp/quorvane-bench-bombs";
    std::string name = std::string(bomb.name) + "-" + std::to_string(bomb.side) + ".qvr";
    std::replace(name.begin(), name.end(), ' ', '-');
    const std::string path = folder + "/" + name;
    if (!fs::exists(path)) {
        fs::create_directories(folder);
        writePackage(path, bomb.make(bomb.side));
    }
    return path;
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0)
        return drawChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
