#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <memory>
#include <string>

#include "ScreenFixture.h"
#include "collection/CAssetImage.h"
#include "platform/WindowSurface.h"
#include "shell/CBucketDisplay.h"
#include "shell/CUIAnim.h"
#include "tests/collection/DbFixtures.h"

namespace striptests {

// A collection of the test's own (folders, log, empty database) and a screen-sized window.
class StripTest : public dbtests::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        window.resize(1024, 740);
        window.surface().fill(QColor(255, 255, 255));
    }

    void TearDown() override
    {
        CUIAnimList::StopAll();
        DbTest::TearDown();
    }

    // A 24-bit BMP in a folder outside the collection; row 0 of the image is the file's top row.
    std::string writePicture(const std::string& name, const QImage& image, const std::string& folder = "pictures")
    {
        const std::string dir = root + "/../" + folder;
        std::filesystem::create_directories(dir);
        const std::string path = std::filesystem::weakly_canonical(dir + "/" + name).string();
        EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "BMP")) << path;
        return path;
    }

    // A picture item named by its topic, showing one colour in a display image of side x side.
    static CAssetImage namedItem(const std::string& name, uint32_t colour = 0x808080, int side = 120)
    {
        CAssetImage item;
        item.topic = name;
        item.guid = AssetGuid::create();
        item.editedWidth = side;
        item.editedHeight = side;
        item.SetDisplayImage(testsupport::solidImg32(side, side, colour));
        return item;
    }

    std::string topics(const CBucketDisplay& strip) const
    {
        std::string out;
        for (int i = 0; i < strip.GetCount(); ++i)
            out += strip.GetAt(i)->topic;
        return out;
    }

    platform::SurfaceWidget window;
};

}  // namespace striptests
