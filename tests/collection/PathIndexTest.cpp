#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "collection/PathIndex.h"

namespace {

// What the index must answer, worked out the slow way: a path's first equal path, and the
// first path of each folder and name.
struct Model {
    std::vector<int32_t> firstOf;
    std::map<std::pair<std::string, std::string>, int32_t> firstByName;  // (folder, name)
};

Model modelOf(const std::vector<std::string>& paths)
{
    Model model;
    std::map<std::string, int32_t> first;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (path.empty()) {
            model.firstOf.push_back(PathIndex::kNone);
            continue;
        }
        const auto [at, added] = first.emplace(path, int32_t(i));
        model.firstOf.push_back(at->second);
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash != 0 && slash + 1 != path.size())
            model.firstByName.emplace(std::pair{path.substr(0, slash), path.substr(slash + 1)}, at->second);
    }
    return model;
}

void expectAgrees(PathIndex& index, const std::vector<std::string>& paths)
{
    const std::vector<std::string_view> views(paths.begin(), paths.end());
    ASSERT_TRUE(index.build(views));
    const Model model = modelOf(paths);
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(index.firstOf(i), model.firstOf[i]);
        const size_t slash = paths[i].rfind('/');
        const bool inFolder = slash != std::string::npos && slash != 0 && slash + 1 != paths[i].size();
        if (!inFolder) {
            EXPECT_EQ(index.folderOf(i), PathIndex::kNone);
            continue;
        }
        const int32_t folder = index.folderOf(i);
        ASSERT_NE(folder, PathIndex::kNone);
        EXPECT_EQ(index.folder(folder), paths[i].substr(0, slash));
        EXPECT_EQ(index.findFolder(paths[i].substr(0, slash)), folder);
        EXPECT_EQ(index.find(folder, paths[i].substr(slash + 1)), model.firstOf[i]);
        // A name that differs only in case, or by a byte at its end, is another file.
        std::string other = paths[i].substr(slash + 1);
        other.back() ^= 0x20;
        const auto known = model.firstByName.find({paths[i].substr(0, slash), other});
        EXPECT_EQ(index.find(folder, other), known == model.firstByName.end() ? PathIndex::kNone : known->second);
    }
    EXPECT_EQ(index.findFolder("/no/such/folder"), PathIndex::kNone);
    EXPECT_EQ(index.find(index.folderCount(), "x"), PathIndex::kNone);
}

}  // namespace

TEST(PathIndexTest, AnswersAsThePathsThemselvesDo)
{
    // Folders alike at their ends and in length, folders that are prefixes of others, names
    // that differ in case or in a last digit, repeats near and far, loose and empty paths.
    const std::vector<std::string> folders = {
        "/c/KVT/Trip/OneStar", "/d/KVT/Trip/OneStar", "/c/KVT/Trip/OneStar/x", "/c/KVT/Trip", "/c/KVT/Tri/pOneStar",
        "/c/KVT/Topic 12/Unranked", "/c/KVT/Topic 13/Unranked", "rel/folder", "/a"};
    const std::vector<std::string> names = {"IMG_1.jpg", "IMG_2.jpg", "img_1.jpg", "IMG_1.JPG", "a", "ab", "abcdefgh",
                                            "abcdefghi", "über.jpg", "x y.png"};
    std::mt19937 random(40);
    std::vector<std::string> paths;
    for (int i = 0; i < 600; ++i) {
        const unsigned pick = random() % 20;
        if (pick == 0)
            paths.push_back("");
        else if (pick == 1)
            paths.push_back(std::vector<std::string>{"loose.jpg", "/top.jpg", "ends/", "/"}[random() % 4]);
        else
            paths.push_back(folders[random() % folders.size()] + "/" + names[random() % names.size()]);
    }
    PathIndex index;
    expectAgrees(index, paths);

    // Many folders (the folder table grows), then a shorter list into the same index: nothing
    // of the first build may be seen in the second.
    std::vector<std::string> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back("/c/KVT/Topic " + std::to_string(i % 97) + "/Rank" + std::to_string(i % 5) + "/" +
                       names[size_t(i) % names.size()]);
    expectAgrees(index, many);
    expectAgrees(index, {"/c/KVT/Trip/OneStar/IMG_1.jpg", "/c/KVT/Trip/OneStar/IMG_1.jpg", "loose"});
    EXPECT_EQ(index.findFolder("/c/KVT/Topic 5/Rank0"), PathIndex::kNone);
    expectAgrees(index, {});

    // Two names of one length and start whose hashes (the index's hash of today) are equal:
    // only their bytes tell them apart, and they are two files.
    expectAgrees(index, {"/c/KVT/IMG_00000005874", "/c/KVT/IMG_00000057369", "/c/KVT/IMG_00000057369"});
    const std::vector<std::string_view> one = {"/c/KVT/IMG_00000005874"};
    ASSERT_TRUE(index.build(one));
    EXPECT_EQ(index.find(0, "IMG_00000057369"), PathIndex::kNone);
}
