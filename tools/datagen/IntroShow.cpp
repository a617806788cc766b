// Writes the intro show "startup.qvr" into the system folder: the sample pictures the
// generator made there, packaged by the program's own show writer, each arriving with a
// cross-fade. Run by the build after the generator.
//
//   quorvane-introshow <system folder>

#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "collection/CAssetBucketDB.h"
#include "imaging/Anim.h"

namespace {

// The size the generator makes the sample pictures at.
constexpr int kSampleWidth = 1600;
constexpr int kSampleHeight = 1200;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvane-introshow <system folder>\n");
        return 2;
    }
    const std::string system = argv[1];
    CAssetBucketDB show;
    for (int n = 1; n <= 10; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/sample%02d.jpg", n);
        if (show.ImportFiles(system + name, false) != 1) {
            std::fprintf(stderr, "introshow: cannot take %s%s\n", system.c_str(), name);
            return 1;
        }
    }
    for (int i = 0; i < show.GetCount(); ++i)
        show.SetTransition(i, CreateAnim(kAnimCrossFade, show.GetAt(i)));
    show.SetName("Welcome to Quorvane");
    show.settings[CAssetBucketDB::kTransitionTime] = 1200;
    show.settings[CAssetBucketDB::kDisplayTime] = 2500;
    show.settings[CAssetBucketDB::kTransitionType] = kAnimCrossFade;
    show.settings[CAssetBucketDB::kShowTitles] = 1;
    show.settings[CAssetBucketDB::kShowCaptions] = 0;
    show.settings[CAssetBucketDB::kShowPhotoDates] = 0;
    // The sample pictures at their own size: the show plays inside the main screen's window,
    // which on a screen at 200 % has twice its pixels each way.
    if (!show.SavePackage(kSampleWidth, kSampleHeight, system + "/startup.qvr")) {
        std::fprintf(stderr, "introshow: cannot write %s/startup.qvr\n", system.c_str());
        return 1;
    }
    return 0;
}
