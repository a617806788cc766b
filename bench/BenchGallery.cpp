// Frames per second of the 3D gallery at 1024 x 768 with a full exhibition: the shipped scene
// (five rooms, 66 picture frames and two video frames, the reflecting floor and the rippling
// pool) with 66 pictures hung, drawn into the device's frame buffer and finished, as the frame
// loop does. No outside program draws this scene, so the side-by-side figure is the renderer's
// own ceiling: a bare clear and finish of a 1024 x 768 frame on the same device.
//
// Run on an X server (xvfb-run for Mesa's software renderer):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-bench/bench/bench_gallery

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "gallery/World.h"
#include "imaging/Img32.h"
#include "platform/gl/GlDevice.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kPictures = 66;

// A landscape of its own colours for each picture, 1200 x 900 like a camera's, as a JPEG.
std::string writePicture(const std::string& folder, int n)
{
    Img32 img;
    img.Create(1200, 900);
    const double hue = double(n) * 0.37;
    for (int r = 0; r < 900; ++r)
        for (int x = 0; x < 1200; ++x) {
            const double t = double(r) / 900.0;
            const int red = int(127 + 120 * std::sin(hue + t * 2.0));
            const int green = int(127 + 120 * std::sin(hue * 1.7 + double(x) / 400.0));
            const int blue = int(127 + 120 * std::cos(hue + t));
            img.setPixel(x, r, uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue));
        }
    const std::string path = folder + "/picture" + std::to_string(n) + ".jpg";
    img.SaveAs(path, Img32::kFormatJpeg);
    img.Free();
    return path;
}

class Exhibition {
public:
    Exhibition()
    {
        m_folder = std::filesystem::temp_directory_path() / ("quorvane-bench-gallery-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        for (int i = 0; i < kPictures; ++i) {
            auto item = std::make_unique<CAssetImage>(writePicture(m_folder.string(), i));
            item->guid = AssetGuid::create();
            list.Add(std::move(item), -1, nullptr);
        }
    }
    ~Exhibition()
    {
        list.Clear();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    CAssetBucketDB list;

private:
    std::filesystem::path m_folder;
};

void BM_GalleryFrame(benchmark::State& state)
{
    Exhibition exhibition;
    CameraInput input;
    WorldSetup setup;
    setup.screenWidth = kWidth;
    setup.screenHeight = kHeight;
    setup.systemFolder = QUORVANE_BENCH_DATA_DIR;
    setup.exhibition = &exhibition.list;
    setup.input = &input;
    setup.showLoading = false;
    World world(setup);
    if (!world.camera()) {
        state.SkipWithError("no OpenGL 3.3 device");
        return;
    }
    // Looking from the hall's entrance over the pool: most of the scene is in view.
    world.camera()->eye = {0.0f, 2.0f, 3.0f};
    input.cursorX = kWidth / 2;
    input.cursorY = kHeight / 2 + 16;
    int hung = 0;
    for (const MeshRec& r : world.meshes)
        hung += r.name.rfind("frame", 0) == 0 && r.mesh->texture(0) != 0;
    for (int i = 0; i < 10; ++i)
        world.Render();
    for (auto _ : state)
        world.Render();
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames_hung"] = hung;
}
BENCHMARK(BM_GalleryFrame)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

void BM_BareFrame(benchmark::State& state)
{
    auto device = platform::gl::GlDevice::create(nullptr, kWidth, kHeight);
    if (!device) {
        state.SkipWithError("no OpenGL 3.3 device");
        return;
    }
    for (auto _ : state) {
        (*device)->clear(0x001478FE);
        (*device)->present();
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
