// The print dialog over a work area of the fixture's pictures: an album page, a mosaic poster's
// page with its marker, the "1 page" poster's mosaic preview of a landscape picture and its
// mosaic's window as it is made, and the "Select Printer" dialog.

#include "Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>

#include "collection/CAssetBase.h"
#include "output/CODComboBox.h"
#include "output/CPrintDlg.h"
#include "output/PrinterSetupDlg.h"
#include "platform/Services.h"
#include "shell/CBucketDisplay.h"
#include "shell/ScreenOpeners.h"
#include "shows/CEffectDlg.h"
#include "shows/MosaicOpener.h"

namespace {

// The work area: the collection's pictures with a caption each.
std::unique_ptr<CBucketDisplay> workArea(screenshots::ShotContext& context)
{
    auto strip = std::make_unique<CBucketDisplay>();
    int n = 0;
    for (CAssetBase* item : context.items()) {
        if (item->GetType() != CAssetBase::kTypeImage)
            continue;
        std::unique_ptr<CAssetBase> copy = CAssetBase::CopyByKind(*item);
        copy->caption = "A day in the " + copy->topic + " " + std::to_string(++n);
        strip->Add(*copy);
    }
    return strip;
}

platform::PageSetup pdfSetup(screenshots::ShotContext&)
{
    platform::PageSetup setup;
    setup.destination.kind = platform::PageDestination::Kind::PdfFolder;
    setup.destination.folder = PrinterSetupDlg::DefaultPdfFolder();
    QDir().mkpath(QString::fromStdString(setup.destination.folder));
    setup.paper = platform::Services::pageOutput().defaultPdfPaper();
    return setup;
}

QImage shootAlbum(screenshots::ShotContext& context)
{
    const std::unique_ptr<CBucketDisplay> strip = workArea(context);
    CPrintDlg dialog(strip.get());
    const platform::PageSetup setup = pdfSetup(context);
    dialog.SetPageSetupRunner([setup](QWidget*, const auto&) { return std::optional<platform::PageSetup>(setup); });
    dialog.show();
    context.settle(300);
    if (auto* shadow = dialog.findChild<QAbstractButton*>("1020"))
        shadow->click();
    return context.capture(dialog, 300);
}

QImage shootPoster(screenshots::ShotContext& context)
{
    const std::unique_ptr<CBucketDisplay> strip = workArea(context);
    CPrintDlg dialog(strip.get());
    const platform::PageSetup setup = pdfSetup(context);
    dialog.SetPageSetupRunner([setup](QWidget*, const auto&) { return std::optional<platform::PageSetup>(setup); });
    dialog.show();
    context.settle(300);
    if (auto* mosaic = dialog.findChild<QRadioButton*>("1069"))
        mosaic->click();
    CODComboBox& list = dialog.layoutList();
    list.setCurrentIndex(list.findText(QStringLiteral("2 pages across")));
    dialog.OnLayoutChange();
    if (auto* next = dialog.findChild<QPushButton*>("1021"))
        next->click();
    return context.capture(dialog, 300);
}

// The mosaic warns about a small collection; the shot answers the box and goes on.
class AnswerOk final : public platform::MessageBoxService {
public:
    platform::Answer show(QWidget*, const std::string&, const std::string&, platform::Buttons,
                          platform::Icon) override
    {
        return platform::Answer::Ok;
    }
};

// The print dialog over the work area, shown, with the mosaic chosen on "1 page": its page set
// up for PDF, mosaics made as the program makes them, a small collection's warning answered.
class MosaicOnOnePage {
public:
    explicit MosaicOnOnePage(screenshots::ShotContext& context) : strip(workArea(context)), dialog(strip.get())
    {
        const platform::PageSetup setup = pdfSetup(context);
        dialog.SetPageSetupRunner([setup](QWidget*, const auto&) { return std::optional<platform::PageSetup>(setup); });
        auto& openers = shell::screenOpeners();
        m_previousMosaic = openers.mosaicPicture;
        openers.mosaicPicture = &shows::RunMosaicIntoPicture;
        platform::Services::setMessageBox(std::make_unique<AnswerOk>());
        dialog.show();
        context.settle(300);
        if (auto* mosaic = dialog.findChild<QRadioButton*>("1069"))
            mosaic->click();
        CODComboBox& list = dialog.layoutList();
        list.setCurrentIndex(list.findText(QStringLiteral("1 page")));
        dialog.OnLayoutChange();
    }
    ~MosaicOnOnePage()
    {
        platform::Services::setMessageBox(nullptr);
        shell::screenOpeners().mosaicPicture = m_previousMosaic;
    }
    MosaicOnOnePage(const MosaicOnOnePage&) = delete;
    MosaicOnOnePage& operator=(const MosaicOnOnePage&) = delete;

    void pressPreview()
    {
        if (auto* preview = dialog.findChild<QPushButton*>("1104"))
            preview->click();
    }

    const std::unique_ptr<CBucketDisplay> strip;
    CPrintDlg dialog;

private:
    decltype(shell::screenOpeners().mosaicPicture) m_previousMosaic = nullptr;
};

// "1 page" with the first landscape picture chosen and "Preview" pressed: the mosaic at preview
// scale, its tiles 8 pixels a side, white tiles above and below the picture as on the printed
// page.
QImage shootPosterPreview(screenshots::ShotContext& context)
{
    MosaicOnOnePage print(context);
    for (int i = 0; i < print.strip->GetCount(); ++i) {
        const CAssetBase* item = print.strip->GetAt(print.dialog.firstItem());
        if (item && item->editedWidth > item->editedHeight)
            break;
        if (auto* next = print.dialog.findChild<QPushButton*>("1101"))
            next->click();
    }
    context.settle(100);
    print.pressPreview();
    return context.capture(print.dialog, 300);
}

// The same preview's mosaic as it is made: the whole screen, the mosaic's progress window over
// the print dialog that asked for it.
QImage shootMosaicWindow(screenshots::ShotContext& context)
{
    MosaicOnOnePage print(context);
    context.settle(100);
    // Taken once the mosaic's window shows its progress, while the print dialog waits under it.
    QImage shot;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* mosaic = dynamic_cast<CEffectDlg*>(QApplication::activeModalWidget());
        if (!shot.isNull() || !mosaic || !mosaic->isVisible() || mosaic->progressText().empty())
            return;
        watch.stop();
        // Its progress is drawn while the shot settles, the build waiting for it.
        shot = context.captureOnScreen(*mosaic, true, 80);
    });
    watch.start(5);
    print.pressPreview();
    watch.stop();
    return shot;
}

// The system's page output with one office printer in its list: the shot shows the dialog as
// it looks on a desktop with a printer, whatever printers the machine taking it has (and the
// print system is never asked).
class OnePrinter final : public platform::PageOutputService {
public:
    explicit OnePrinter(std::unique_ptr<platform::PageOutputService> real) : m_real(std::move(real)) {}
    std::vector<platform::PrinterEntry> printers() override
    {
        platform::PrinterEntry office;
        office.name = "office";
        office.description = "Office printer";
        office.isDefault = true;
        office.papers = m_real->pdfPapers();
        office.defaultPaper = m_real->defaultPdfPaper();
        return {office};
    }
    std::vector<std::string> pdfPapers() override { return m_real->pdfPapers(); }
    std::string defaultPdfPaper() override { return m_real->defaultPdfPaper(); }
    std::optional<platform::PageMetrics> measure(const platform::PageSetup& s) override { return m_real->measure(s); }
    std::unique_ptr<platform::PageJob> startDocument(const platform::PageSetup& s, const std::string& n) override
    {
        return m_real->startDocument(s, n);
    }

private:
    std::unique_ptr<platform::PageOutputService> m_real;
};

QImage shootSelectPrinter(screenshots::ShotContext& context)
{
    platform::Services::setPageOutput(std::make_unique<OnePrinter>(platform::makeSystemPageOutput()));
    QImage shot;
    {
        PrinterSetupDlg dialog(pdfSetup(context));
        shot = context.capture(dialog);
    }
    platform::Services::setPageOutput(nullptr);
    return shot;
}

}  // namespace

QUORVANE_SCREENSHOT("print-dialog", shootAlbum);
QUORVANE_SCREENSHOT("print-dialog-poster", shootPoster);
QUORVANE_SCREENSHOT("print-dialog-poster-preview", shootPosterPreview);
QUORVANE_SCREENSHOT("print-dialog-mosaic-window", shootMosaicWindow);
QUORVANE_SCREENSHOT("select-printer", shootSelectPrinter);
