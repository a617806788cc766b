#pragma once

#include <memory>
#include <string>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"

// A saved slide show of the collection (type 3): its path names the show file. The database
// stores only the common record for it. It shows the show's own pictures: its full image is the
// first picture with a round mark on it, its display image a stack of the first three pictures.
class CAssetSlideShow : public CAssetBase {
public:
    CAssetSlideShow() = default;
    explicit CAssetSlideShow(const std::string& path) : CAssetBase(path) {}
    // The base copy and a copy of the embedded list.
    CAssetSlideShow(const CAssetSlideShow& other);
    ~CAssetSlideShow() override;

    int GetType() const override { return kTypeSlideShow; }
    // The show's first picture with a circle of radius 50 at its centre.
    bool LoadFull() override;
    // Reads the show and checks that its first picture can be read; the cover needs no full image.
    bool LoadForDisplay(int width, int height) override;
    // A show fills the whole box with its stacked cover.
    platform::Rect FitRect(int width, int height) const override;
    // The first three pictures as cards on mid grey, the first at the front at the top left.
    void Render(int width, int height) override;
    // The source fitted on black.
    void RenderFrom(int width, int height, const Img32& source) override;
    void RenderPlain(int width, int height, const Img32& source) override { RenderFrom(width, height, source); }
    void RenderPlainFromFull(int width, int height) override { Render(width, height); }

    bool Load(platform::ByteReader& in) override;
    bool Save(platform::ByteWriter& out) const override;

    // The show's items as the last read of its file left them (copies, database index -1).
    // Made on first use: the collection holds many shows whose files are never read.
    CAssetBucketDB& EmbeddedList();

private:
    // Empties the embedded list, then reads the show file into it: a list-form file as a list,
    // a package with the files of the items its cover draws unpacked (the first three, videos
    // included; the rest and the music are not needed for a cover).
    void ReadShowFile();
    void RemoveUnpacked();

    // The list goes before the folder its unpacked pictures lie in.
    std::unique_ptr<CAssetBucketDB> m_list;
    // Where the pictures of the last package read were unpacked; this item's own.
    std::string m_unpackFolder;
};
