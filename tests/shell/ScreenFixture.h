#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>

#include "collection/CDirTree.h"
#include "imaging/Img32.h"
#include "platform/WindowSurface.h"
#include "shell/CUIAnim.h"

namespace testsupport {

// A screen's window over a system folder of the test's own: the folder-and-settings object
// exists and points its system folder there.
class ScreenTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A 24-bit BMP written in the system folder; row 0 of the image is the file's top row.
    std::string writePicture(const std::string& name, const QImage& image) const;
    std::string writeText(const std::string& name, const std::string& text) const;

    std::unique_ptr<CDirTree> m_tree;
    std::string m_system;
    platform::SurfaceWidget m_window;
};

// An image of one colour (0x00RRGGBB).
QImage solidImage(int width, int height, uint32_t colour);
// Top half one colour, bottom half another, as the file would show them.
QImage halvesImage(int width, int height, uint32_t top, uint32_t bottom);
// An Img32 of one colour.
Img32 solidImg32(int width, int height, uint32_t colour);

}  // namespace testsupport
