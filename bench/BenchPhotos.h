#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "imaging/formats/JpegCodec.h"

// Photo-like JPEGs for the benchmarks that read pictures, and vipsthumbnail over them: the
// outside tool they are compared with.
//
// The photos are made once by ImageMagick's plasma fractal, softened and saved at quality 90,
// and kept in /tmp between runs; without ImageMagick, by our own encoder. Eight distinct
// pictures stand for as many photos as the count asks, through links.

inline std::string imageMagick()
{
    for (const char* candidate : {"/usr/bin/convert-im6.q16", "/usr/bin/convert-im7.q16", "/usr/bin/magick"}) {
        if (::access(candidate, X_OK) == 0)
            return candidate;
    }
    return {};
}

// Our own stand-in when ImageMagick is missing: smooth light and colour with fine grain.
inline bool encodeOwnPhoto(const std::string& path, int width, int height, int seed)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    std::mt19937 random{uint32_t(seed)};
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double light = 0.5 + 0.25 * std::sin(x * 0.004 + seed) * std::cos(y * 0.003) + 0.1 * std::sin((x + y) * 0.05);
            auto channel = [&](double tint) { return uint32_t(std::clamp(int(255 * light * tint) + grain(random), 0, 255)); };
            pixels[size_t(y) * size_t(width) + size_t(x)] = channel(1.1) << 16 | channel(0.9) << 8 | channel(0.7);
        }
    }
    auto jpeg = imaging::encodeJpeg(pixels.data(), width, height);
    if (!jpeg)
        return false;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));
    return true;
}

// The eight distinct photos of width x height, made on first use and kept between runs.
inline std::vector<std::string> basePhotos(int width, int height)
{
    namespace fs = std::filesystem;
    constexpr int kDistinctPhotos = 8;
    const std::string folder = "/tmp/quorvane-bench-photobase-" + std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> bases;
    for (int i = 0; i < kDistinctPhotos; ++i)
        bases.push_back(folder + "/base" + std::to_string(i) + ".jpg");
    if (fs::exists(bases.back()))
        return bases;
    fs::create_directories(folder);
    const std::string magick = imageMagick();
    for (int i = 0; i < kDistinctPhotos; ++i) {
        // Written aside and renamed, so a run stopped half-way leaves no half photo behind.
        const std::string part = bases[size_t(i)] + ".part.jpg";
        const bool made = !magick.empty()
            ? runChild({magick, "-size", std::to_string(width) + "x" + std::to_string(height), "-seed",
                        std::to_string(11 + i), "plasma:fractal", "-blur", "0x1.5", "-quality", "90", part})
                  .ok
            : encodeOwnPhoto(part, width, height, i);
        if (!made)
            std::abort();
        fs::rename(part, bases[size_t(i)]);
    }
    return bases;
}

// The folder of `count` photos of width x height: links to the eight distinct ones in turn, so
// a thousand photos take no more disk than eight.
inline std::string photoFolder(int width, int height, int count)
{
    namespace fs = std::filesystem;
    const std::vector<std::string> bases = basePhotos(width, height);
    const std::string folder = "/tmp/quorvane-bench-photolinks-" + std::to_string(width) + "x" + std::to_string(height) +
                               "-" + std::to_string(count);
    auto name = [&](int i) { return folder + "/photo" + std::to_string(10000 + i) + ".jpg"; };
    if (fs::is_symlink(name(count - 1)))
        return folder;
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        fs::remove(name(i));
        fs::create_symlink(bases[size_t(i) % bases.size()], name(i));
    }
    return folder;
}

// Camera-like photos: what a camera writes at its own size, quality 92, with its sensor's grain
// (12 megapixels in 5 to 6 MB, 24 in 10 to 12). ImageMagick's plasma fractal, softened, with
// Gaussian noise whose strength is tuned photo by photo until the file's size lies in the
// camera's range for its pixels (about 0.45 bytes a pixel); kept in /tmp between runs. Without
// ImageMagick, our own encoder's photos stand in (their sizes are what the counters then say).
inline std::vector<std::string> cameraPhotos(int width, int height)
{
    namespace fs = std::filesystem;
    constexpr int kDistinctPhotos = 8;
    const std::string folder = "/tmp/quorvane-bench-camera-" + std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> bases;
    for (int i = 0; i < kDistinctPhotos; ++i)
        bases.push_back(folder + "/camera" + std::to_string(i) + ".jpg");
    if (fs::exists(bases.back()))
        return bases;
    fs::create_directories(folder);
    const std::string magick = imageMagick();
    const double pixels = double(width) * double(height);
    // 12 megapixels: 5 to 6 MB.
    const double low = pixels * 5.0 / 12e6, high = pixels * 6.0 / 12e6;
    for (int i = 0; i < kDistinctPhotos; ++i) {
        const std::string part = bases[size_t(i)] + ".part.jpg";
        bool made = false;
        if (magick.empty()) {
            made = encodeOwnPhoto(part, width, height, i);
        } else {
            // The file grows with the noise about in proportion, from about 0.1 on.
            double noise = 0.3;
            for (int attempt = 0; attempt < 4; ++attempt) {
                char strength[32];
                std::snprintf(strength, sizeof strength, "%.3f", noise);
                made = runChild({magick, "-size", std::to_string(width) + "x" + std::to_string(height), "-seed",
                                 std::to_string(11 + i), "plasma:fractal", "-blur", "0x1.5", "-attenuate", strength,
                                 "+noise", "Gaussian", "-quality", "92", part})
                           .ok;
                const double size = made ? double(fs::file_size(part)) * 1e-6 : 0;
                if (!made || (size >= low && size <= high))
                    break;
                noise = 0.1 + (noise - 0.1) * ((low + high) / 2 - pixels * 1.1 / 12e6) / (size - pixels * 1.1 / 12e6);
            }
        }
        if (!made)
            std::abort();
        fs::rename(part, bases[size_t(i)]);
    }
    return bases;
}

// The folder of `count` links to the photos given, in turn: a thousand photos take no more disk
// than the distinct ones.
inline std::string linkedPhotoFolder(const std::vector<std::string>& bases, const std::string& name, int count)
{
    namespace fs = std::filesystem;
    const std::string folder = "/tmp/quorvane-bench-photolinks-" + name + "-" + std::to_string(count);
    auto link = [&](int i) { return folder + "/photo" + std::to_string(10000 + i) + ".jpg"; };
    if (fs::is_symlink(link(count - 1)))
        return folder;
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        fs::remove(link(i));
        fs::create_symlink(bases[size_t(i) % bases.size()], link(i));
    }
    return folder;
}

inline std::string cameraPhotoFolder(int width, int height, int count)
{
    return linkedPhotoFolder(cameraPhotos(width, height), "camera-" + std::to_string(width) + "x" + std::to_string(height),
                             count);
}

// The mean size of the files the paths name (links followed), in MB (10^6 bytes).
inline double meanFileMB(const std::vector<std::string>& paths)
{
    double total = 0;
    for (const std::string& path : paths)
        total += double(std::filesystem::file_size(path));
    return paths.empty() ? 0 : total / double(paths.size()) * 1e-6;
}

inline std::vector<std::string> photosIn(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// vipsthumbnail making 120 x 120 thumbnails of the photos: one process held to one core, or
// `processes` processes side by side through xargs, each taking an equal share of the files.
inline ChildRun runVips(const std::vector<std::string>& photos, const std::string& out, int processes)
{
    namespace fs = std::filesystem;
    fs::remove_all(out);
    fs::create_directories(out);
    if (processes <= 1) {
        std::vector<std::string> argv = {"vipsthumbnail", "-s", "120x120", "-o", out + "/%s.jpg"};
        argv.insert(argv.end(), photos.begin(), photos.end());
        return runChild(argv, {{"VIPS_CONCURRENCY", "1"}}, true);
    }
    const std::string list = out + "/list.txt";
    {
        std::ofstream file(list);
        for (const std::string& p : photos)
            file << p << "\n";
    }
    const size_t share = std::max<size_t>(1, (photos.size() + size_t(processes) - 1) / size_t(processes));
    return runChild({"xargs", "-a", list, "-P" + std::to_string(processes), "-n", std::to_string(share), "vipsthumbnail",
                     "-s", "120x120", "-o", out + "/%s.jpg"});
}
