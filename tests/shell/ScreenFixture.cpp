/*
 * Implements the ScreenTest fixture and its image helpers. SetUp makes a CDirTree over a fresh
 * temporary system folder, publishes it through g_dirTree and sizes a black 200 x 150 window. The
 * write helpers put files in that folder.
 */
#include "ScreenFixture.h"

#include <filesystem>

#include "TestEnv.h"

namespace testsupport {

void ScreenTest::SetUp()
{
    m_tree = std::make_unique<CDirTree>(platform::ProgramKind::Gallery);
    m_system = makeTempFolder("system");
    m_tree->systemFolder = m_system;
    g_dirTree = m_tree.get();
    m_window.resize(200, 150);
    m_window.surface().fill(QColor(0, 0, 0));
}

void ScreenTest::TearDown()
{
    // Animations are stopped before g_dirTree is cleared.
    CUIAnimList::StopAll();
    g_dirTree = nullptr;
}

std::string ScreenTest::writePicture(const std::string& name, const QImage& image) const
{
    const std::string path = m_system + "/" + name;
    // Creates the parent folders, so names with subfolders also work.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "BMP")) << path;
    return path;
}

std::string ScreenTest::writeText(const std::string& name, const std::string& text) const
{
    const std::string path = m_system + "/" + name;
    writeFile(path, text);
    return path;
}

QImage solidImage(int width, int height, uint32_t colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(colour));
    return image;
}

QImage halvesImage(int width, int height, uint32_t top, uint32_t bottom)
{
    // Rows 0 up to height/2 - 1 take the top colour. For example, a height of 5 gives 2 top rows
    // and 3 bottom rows.
    QImage image = solidImage(width, height, bottom);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, top);
    return image;
}

Img32 solidImg32(int width, int height, uint32_t colour)
{
    Img32 image;
    image.Create(width, height);
    image.Fill(colour);
    return image;
}

}  // namespace testsupport
