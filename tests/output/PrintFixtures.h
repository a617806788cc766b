#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "collection/CAssetImage.h"
#include "collection/CAssetVideo.h"
#include "Fakes.h"
#include "output/CODComboBox.h"
#include "output/CPrintDlg.h"
#include "shell/CBucketDisplay.h"
#include "shell/ScreenOpeners.h"
#include "platform/WindowSurface.h"
#include "tests/shows/ShowsFixtures.h"

namespace printtests {

// Pixel values of the fixtures' pictures.
inline constexpr uint32_t kRed = 0xE02020;
inline constexpr uint32_t kBlue = 0x2040E0;
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kShadow = 0x4C4C4C;

// A pixel of a page, 0x00RRGGBB.
inline uint32_t at(const QImage& page, int x, int y) { return page.pixel(x, y) & 0x00FFFFFFu; }

// Channels within a few steps of each other (pictures are resampled and some are saved as JPEG).
inline bool near(uint32_t a, uint32_t b, int tolerance = 24)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

// The bounding box of the pixels near a colour.
inline platform::Rect boxOf(const QImage& page, uint32_t colour, int tolerance = 24)
{
    platform::Rect box{page.width(), page.height(), 0, 0};
    for (int y = 0; y < page.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            if (near(line[x] & 0x00FFFFFFu, colour, tolerance)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    }
    return box;
}

// The rectangle of one colour around a point of it, found by walking out from the point.
inline platform::Rect rectAround(const QImage& page, int x, int y, uint32_t colour, int tolerance = 4)
{
    platform::Rect r{x, y, x + 1, y + 1};
    if (!near(at(page, x, y), colour, tolerance))
        return {};
    while (r.left > 0 && near(at(page, r.left - 1, y), colour, tolerance))
        --r.left;
    while (r.right < page.width() && near(at(page, r.right, y), colour, tolerance))
        ++r.right;
    while (r.top > 0 && near(at(page, x, r.top - 1), colour, tolerance))
        --r.top;
    while (r.bottom < page.height() && near(at(page, x, r.bottom), colour, tolerance))
        ++r.bottom;
    return r;
}

// The texts a label showed, each recorded as the label painted it: what the screen showed, not
// only what the label was told.
class PaintedTexts final : public QObject {
public:
    explicit PaintedTexts(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    std::vector<std::string> texts;
    std::string last() const { return texts.empty() ? std::string() : texts.back(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint) {
            const std::string text = m_label->text().toStdString();
            if (texts.empty() || texts.back() != text)
                texts.push_back(text);
        }
        return false;
    }

private:
    QLabel* m_label;
};

// A collection of the test's own, the work area's strip, and a print dialog over it whose page
// set-up chooses PDF files (the recording page output keeps the pages).
class PrintTest : public showtests::ShowsTest {
protected:
    void SetUp() override
    {
        ShowsTest::SetUp();
        strip = std::make_unique<CBucketDisplay>();
        pdfFolder = folder + "/pdf";
        std::filesystem::create_directories(pdfFolder);
        shell::screenOpeners().mosaicPicture = nullptr;
    }

    void TearDown() override
    {
        dialog.reset();
        strip.reset();
        shell::screenOpeners().mosaicPicture = nullptr;
        ShowsTest::TearDown();
    }

    platform::PageSetup pdfSetup() const
    {
        platform::PageSetup setup;
        setup.destination.kind = platform::PageDestination::Kind::PdfFolder;
        setup.destination.folder = pdfFolder;
        setup.paper = "Letter";
        return setup;
    }

    // A picture of the work area (a BMP file of its own, the item knowing its size).
    CAssetImage& addItem(const std::string& path, int width, int height, const std::string& topic = "Beach",
                         const std::string& caption = {})
    {
        CAssetImage item(path);
        item.guid = AssetGuid::create();
        item.editedWidth = width;
        item.editedHeight = height;
        item.topic = topic;
        item.caption = caption;
        strip->Add(item);
        return static_cast<CAssetImage&>(*strip->GetAt(strip->GetCount() - 1));
    }

    // A picture whose top third is red, its bottom third blue and the rest white: upright,
    // turned and mirrored it looks different everywhere.
    std::string writeRedTop(const std::string& name, int width, int height)
    {
        Img32 img;
        EXPECT_TRUE(img.Create(width, height));
        for (int r = 0; r < height; ++r) {
            const uint32_t colour = r < height / 3 ? kRed : r >= height - height / 3 ? kBlue : 0xF0F0F0;
            for (int x = 0; x < width; ++x)
                img.setPixel(x, r, colour);
        }
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(img.SaveAs(path, Img32::kFormatBmp));
        img.Free();
        return path;
    }

    // The dialog over the strip, its printer chosen (unless asked not to).
    CPrintDlg& open(bool choosePrinter = true)
    {
        dialog = std::make_unique<CPrintDlg>(strip.get());
        dialog->SetPageSetupRunner([this](QWidget*, const std::optional<platform::PageSetup>&) {
            ++setupsRun;
            if (cancelSetup)
                return std::optional<platform::PageSetup>();
            return std::optional<platform::PageSetup>(pdfSetup());
        });
        if (choosePrinter)
            EXPECT_TRUE(dialog->SelectPrinter(true));
        return *dialog;
    }

    template <typename Control>
    Control* control(int id) const
    {
        auto* c = dialog->findChild<Control*>(QString::number(id));
        EXPECT_NE(c, nullptr) << id;
        return c;
    }

    // Chooses a layout in the list as the user does: the arrow keys where the focus is, from the
    // entry shown to the one wanted (each entry passed on the way is chosen in turn).
    void chooseLayout(int layout)
    {
        CODComboBox& list = dialog->layoutList();
        const int index = list.findText(QString::fromUtf8(output::GetLayoutName(layout)));
        ASSERT_GE(index, 0) << layout;
        list.setFocus();
        while (list.currentIndex() != index) {
            const int before = list.currentIndex();
            QTest::keyClick(&list, list.currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_NE(list.currentIndex(), before) << "the list takes the arrow keys";
        }
        ASSERT_EQ(dialog->layout(), layout) << "the dialog follows the list";
    }

    // Clicks "Print".
    void print() { QTest::mouseClick(control<QPushButton>(1), Qt::LeftButton); }

    void clickRadio(int id) { control<QRadioButton>(id)->click(); }
    // Clicks a radio button's round mark, as the user does.
    void clickRadioMark(int id)
    {
        auto* radio = control<QRadioButton>(id);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(radio->height() / 2, radio->height() / 2));
    }

    testsupport::RecordingPageOutput& pages() { return testsupport::pageOutput(); }
    // The pages that reached the output, over all jobs.
    size_t printedPages()
    {
        size_t printed = 0;
        for (const auto& job : pages().jobs)
            printed += job.pages.size();
        return printed;
    }

    std::unique_ptr<CBucketDisplay> strip;
    std::unique_ptr<CPrintDlg> dialog;
    std::string pdfFolder;
    int setupsRun = 0;
    bool cancelSetup = false;
};

}  // namespace printtests
