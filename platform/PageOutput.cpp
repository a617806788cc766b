#include "platform/PageOutput.h"

#include <QFile>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/FileHandle.h"
#include "platform/FileOps.h"

namespace platform {

namespace {

// A PDF page keeps the margins a printer would need, so that printing the file later loses
// nothing at the edges: a quarter of an inch on every side.
constexpr double kPdfMarginPoints = 18.0;
// Names a print run tries for its spool file before it gives up (another process, or a file
// left in the folder, may hold one).
constexpr int kSpoolNameAttempts = 100;
// The spool is copied into the run's file in blocks of this size.
constexpr size_t kCopyBlock = size_t(1) << 20;

const QPageSize::PageSizeId kPdfPapers[] = {QPageSize::Letter, QPageSize::A4,        QPageSize::Legal,
                                            QPageSize::A5,     QPageSize::A3,        QPageSize::B5,
                                            QPageSize::Executive, QPageSize::Tabloid};

std::string nameOf(const QPageSize& size) { return size.name().toStdString(); }

std::optional<QPageSize> pdfPaper(const std::string& name)
{
    for (QPageSize::PageSizeId id : kPdfPapers) {
        const QPageSize size(id);
        if (nameOf(size) == name)
            return size;
    }
    return std::nullopt;
}

std::optional<QPageSize> printerPaper(const QPrinterInfo& info, const std::string& name)
{
    for (const QPageSize& size : info.supportedPageSizes()) {
        if (nameOf(size) == name)
            return size;
    }
    if (!name.empty())
        return std::nullopt;
    const QPageSize fallback = info.defaultPageSize();
    return fallback.isValid() ? std::optional<QPageSize>(fallback) : std::nullopt;
}

// The printable rectangle in points, as whole pixels at kPrintDpi.
PageMetrics metricsOf(const QPageLayout& layout)
{
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    return {int(std::floor(paint.width() * kPrintDpi / 72.0)), int(std::floor(paint.height() * kPrintDpi / 72.0))};
}

QPageLayout pdfLayout(const QPageSize& size)
{
    const QMarginsF margins(kPdfMarginPoints, kPdfMarginPoints, kPdfMarginPoints, kPdfMarginPoints);
    return QPageLayout(size, QPageLayout::Portrait, margins, QPageLayout::Point);
}

bool writableFolder(const std::string& folder)
{
    return !folder.empty() && isDirectory(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The page picture both kinds of job hand out, white, at the printable size.
class PagePicture {
public:
    explicit PagePicture(const PageMetrics& m) : m_metrics(m) {}

    QImage* start()
    {
        m_page = QImage(m_metrics.width, m_metrics.height, QImage::Format_RGB32);
        if (m_page.isNull())
            return nullptr;
        m_page.fill(Qt::white);
        return &m_page;
    }
    bool started() const { return !m_page.isNull(); }
    // The finished page, handed over.
    QImage take() { return std::exchange(m_page, QImage()); }
    // Draws the page into the painter's whole printable area and lets the picture go.
    void drawInto(QPainter& painter, const QRectF& target)
    {
        painter.drawImage(target, m_page);
        m_page = QImage();
    }

private:
    PageMetrics m_metrics;
    QImage m_page;
};

class PrinterJob final : public PageJob {
public:
    PrinterJob(const QPrinterInfo& info, const QPageSize& paper, const std::string& name)
        : m_printer(info, QPrinter::HighResolution), m_name(info.printerName().toStdString())
    {
        m_printer.setResolution(kPrintDpi);
        m_printer.setDocName(QString::fromStdString(name));
        m_printer.setPageSize(paper);
        m_printer.setPageOrientation(QPageLayout::Portrait);
        m_printer.setPageMargins(m_printer.pageLayout().minimumMargins(), m_printer.pageLayout().units());
        m_picture.emplace(metricsOf(m_printer.pageLayout()));
    }
    ~PrinterJob() override
    {
        if (m_painter.isActive())
            abort();
    }

    bool valid() const { return m_printer.isValid(); }

    QImage* startPage() override
    {
        if (m_pages++ == 0 ? !m_painter.begin(&m_printer) : !m_printer.newPage())
            return nullptr;
        return m_picture->start();
    }
    bool endPage(PageFacing) override
    {
        // The printer takes every page as it was composed, a landscape one turned on the paper.
        if (!m_painter.isActive() || !m_picture->started())
            return false;
        m_picture->drawInto(m_painter, QRectF(0, 0, m_printer.width(), m_printer.height()));
        return true;
    }
    void abort() override
    {
        m_printer.abort();
        if (m_painter.isActive())
            m_painter.end();
    }
    bool end() override { return m_painter.isActive() ? m_painter.end() : false; }
    std::string where() const override { return m_name; }

private:
    // The painter draws on the printer: declared after it, it ends first.
    QPrinter m_printer;
    QPainter m_painter;
    std::optional<PagePicture> m_picture;
    std::string m_name;
    int m_pages = 0;
};

// A PDF run: the pages of its jobs go into one file as the jobs end. They are written as they
// come into a spool file of the run's own whose name is removed at once (so it goes with the run
// even when the program does not end normally), and copied under the run's name, next to the
// files already there and never over one, when the run finishes.
class PdfRun final : public PageRun {
public:
    static std::unique_ptr<PdfRun> start(const std::string& folder, const QPageSize& paper, const std::string& name)
    {
        auto run = std::make_unique<PdfRun>(folder, name);
        return run->openSpool(paper) ? std::move(run) : nullptr;
    }
    PdfRun(const std::string& folder, const std::string& name) : m_folder(folder), m_name(name) {}
    ~PdfRun() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    std::unique_ptr<PageJob> startDocument(const std::string& documentName) override;

    bool finish() override
    {
        if (m_finished)
            return !m_failed;
        m_finished = true;
        if (m_pages == 0)
            return !m_failed;
        if (!m_painter.end() || !m_spoolFile.flush() || m_spoolFile.error() != QFileDevice::NoError)
            m_failed = true;
        m_spoolFile.close();
        return !m_failed && writeFile();
    }

    const PageMetrics& metrics() const { return m_metrics; }
    // The file written, once the run has finished.
    const std::string& written() const { return m_written; }
    std::string writtenFile() const override { return m_written; }
    // A finished page of a job that ended, appended to the file. A landscape page gets paper of
    // its own turned a quarter, and the picture is turned back onto it: its left edge, where
    // the composition put the top, becomes the page's top.
    bool addPage(const QImage& page, PageFacing facing)
    {
        if (m_finished || m_failed)
            return false;
        const bool landscape = facing == PageFacing::Landscape;
        if (landscape != m_landscape) {
            QPageLayout layout = m_layout;
            layout.setOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            // Set before the painter begins, or just before the page it is for.
            if (!m_writer->setPageLayout(layout)) {
                m_failed = true;
                return false;
            }
            m_landscape = landscape;
        }
        if (m_pages++ == 0 ? !m_painter.begin(m_writer.get()) : !m_writer->newPage()) {
            m_failed = true;
            return false;
        }
        const qreal width = m_writer->width();
        const qreal height = m_writer->height();
        m_painter.resetTransform();
        if (landscape) {
            m_painter.translate(width, 0);
            m_painter.rotate(90);
            m_painter.drawImage(QRectF(0, 0, height, width), page);
        } else {
            m_painter.drawImage(QRectF(0, 0, width, height), page);
        }
        return true;
    }

private:
    bool openSpool(const QPageSize& paper)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < kSpoolNameAttempts && !m_spool.isOpen(); ++attempt) {
            const std::string path = m_folder + "/.qv-print-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(++counter);
            Result<FileHandle> file = createNewFile(path, 0600);
            if (!file && errno != EEXIST)
                return false;
            if (!file)
                continue;
            // Read back through a descriptor of its own when the run finishes.
            Result<FileHandle> reader = openForReading(path);
            ::unlink(path.c_str());
            if (!reader)
                return false;
            m_spool = std::move(*file);
            m_spoolReader = std::move(*reader);
        }
        if (!m_spool.isOpen() ||
            !m_spoolFile.open(m_spool.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return false;
        m_writer = std::make_unique<QPdfWriter>(&m_spoolFile);
        m_writer->setResolution(kPrintDpi);
        m_writer->setTitle(QString::fromStdString(m_name));
        m_writer->setCreator(QStringLiteral("Quorvane"));
        m_layout = pdfLayout(paper);
        m_writer->setPageLayout(m_layout);
        m_metrics = metricsOf(m_layout);
        return true;
    }

    bool writeFile()
    {
        Result<std::string> placed =
            writeNewFile(m_folder + "/" + pdfFileNameFor(m_name), [&](const std::string& temporary) {
                Result<FileHandle> file = openForUpdate(temporary);
                if (!file)
                    return false;
                std::vector<char> buffer(kCopyBlock);
                for (;;) {
                    const size_t n = m_spoolReader.read(buffer.data(), buffer.size());
                    if (n > 0 && !file->write(buffer.data(), n))
                        return false;
                    if (n < buffer.size())
                        break;
                }
                return file->size() == m_spool.size() && file->sync() && file->close();
            });
        if (!placed)
            return false;
        m_written = *placed;
        return true;
    }

    std::string m_folder;
    std::string m_name;
    std::string m_written;
    PageMetrics m_metrics;
    QPageLayout m_layout;       // portrait, as every page is composed
    bool m_landscape = false;   // the writer's paper is turned for the page to come
    // The spool's descriptors (one writes, one reads it back), the file over the first, the
    // writer into the file and the painter onto the writer: declared in that order, they end in
    // the reverse one.
    FileHandle m_spool;
    FileHandle m_spoolReader;
    QFile m_spoolFile;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    int m_pages = 0;
    bool m_finished = false;
    bool m_failed = false;
};

// A job of a PDF run: its pages wait until it ends, so an aborted job leaves nothing in the file.
class PdfRunJob final : public PageJob {
public:
    explicit PdfRunJob(PdfRun& run) : m_run(run), m_picture(run.metrics()) {}

    QImage* startPage() override { return m_ended ? nullptr : m_picture.start(); }
    bool endPage(PageFacing facing) override
    {
        if (!m_picture.started())
            return false;
        m_pages.push_back({m_picture.take(), facing});
        return true;
    }
    void abort() override
    {
        m_pages.clear();
        m_ended = true;
    }
    bool end() override
    {
        if (m_ended)
            return false;
        m_ended = true;
        bool added = true;
        for (const auto& [page, facing] : m_pages)
            added = m_run.addPage(page, facing) && added;
        m_pages.clear();
        return added;
    }
    std::string where() const override { return m_run.written(); }

private:
    PdfRun& m_run;  // outlives its jobs
    PagePicture m_picture;
    std::vector<std::pair<QImage, PageFacing>> m_pages;
    bool m_ended = false;
};

std::unique_ptr<PageJob> PdfRun::startDocument(const std::string&)
{
    if (m_finished)
        return nullptr;
    return std::make_unique<PdfRunJob>(*this);
}

// A PDF job on its own: a run of one job, its file written when the job ends.
class PdfJob final : public PageJob {
public:
    explicit PdfJob(std::unique_ptr<PdfRun> run) : m_run(std::move(run)), m_job(m_run->startDocument({})) {}

    QImage* startPage() override { return m_job->startPage(); }
    bool endPage(PageFacing facing) override { return m_job->endPage(facing); }
    void abort() override { m_job->abort(); }
    bool end() override { return m_job->end() && m_run->finish(); }
    std::string where() const override { return m_run->written(); }

private:
    // The job ends before its run.
    std::unique_ptr<PdfRun> m_run;
    std::unique_ptr<PageJob> m_job;
};

class SystemPageOutput final : public PageOutputService {
public:
    std::vector<PrinterEntry> printers() override
    {
        std::vector<PrinterEntry> list;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            PrinterEntry e;
            e.name = info.printerName().toStdString();
            e.description = info.description().isEmpty() ? e.name : info.description().toStdString();
            e.isDefault = info.isDefault();
            for (const QPageSize& size : info.supportedPageSizes())
                e.papers.push_back(nameOf(size));
            e.defaultPaper = nameOf(info.defaultPageSize());
            list.push_back(std::move(e));
        }
        return list;
    }

    std::vector<std::string> pdfPapers() override
    {
        std::vector<std::string> names;
        for (QPageSize::PageSizeId id : kPdfPapers)
            names.push_back(nameOf(QPageSize(id)));
        return names;
    }

    std::string defaultPdfPaper() override
    {
        const QLocale::Territory t = QLocale::system().territory();
        const bool letter = t == QLocale::UnitedStates || t == QLocale::Canada || t == QLocale::Mexico;
        return nameOf(QPageSize(letter ? QPageSize::Letter : QPageSize::A4));
    }

    std::optional<PageMetrics> measure(const PageSetup& setup) override
    {
        if (setup.destination.kind == PageDestination::Kind::PdfFolder) {
            const std::optional<QPageSize> paper = pdfPaper(setup.paper);
            if (!paper || !writableFolder(setup.destination.folder))
                return std::nullopt;
            return metricsOf(pdfLayout(*paper));
        }
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(setup.destination.printer));
        if (info.isNull())
            return std::nullopt;
        const std::optional<QPageSize> paper = printerPaper(info, setup.paper);
        if (!paper)
            return std::nullopt;
        if (!QPrinter(info).isValid())
            return std::nullopt;
        const PageMetrics m = metricsOf(probeLayout(info, *paper));
        return m.width > 0 && m.height > 0 ? std::optional<PageMetrics>(m) : std::nullopt;
    }

    std::unique_ptr<PageJob> startDocument(const PageSetup& setup, const std::string& name) override
    {
        if (setup.destination.kind == PageDestination::Kind::PdfFolder) {
            std::unique_ptr<PdfRun> run = startPdfRun(setup, name);
            return run ? std::make_unique<PdfJob>(std::move(run)) : nullptr;
        }
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(setup.destination.printer));
        const std::optional<QPageSize> paper = info.isNull() ? std::nullopt : printerPaper(info, setup.paper);
        if (!paper)
            return nullptr;
        auto job = std::make_unique<PrinterJob>(info, *paper, name);
        return job->valid() ? std::move(job) : nullptr;
    }

    std::unique_ptr<PageRun> startRun(const PageSetup& setup, const std::string& name) override
    {
        if (setup.destination.kind == PageDestination::Kind::PdfFolder)
            return startPdfRun(setup, name);
        return PageOutputService::startRun(setup, name);
    }

private:
    static std::unique_ptr<PdfRun> startPdfRun(const PageSetup& setup, const std::string& name)
    {
        const std::optional<QPageSize> paper = pdfPaper(setup.paper);
        if (!paper || !writableFolder(setup.destination.folder))
            return nullptr;
        return PdfRun::start(setup.destination.folder, *paper, name);
    }

    static QPageLayout probeLayout(const QPrinterInfo& info, const QPageSize& paper)
    {
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setPageSize(paper);
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
        return printer.pageLayout();
    }
};

}  // namespace

namespace {

// Each job of the run a print job of its own, as the service starts them.
class JobByJobRun final : public PageRun {
public:
    JobByJobRun(PageOutputService& service, const PageSetup& setup) : m_service(service), m_setup(setup) {}
    std::unique_ptr<PageJob> startDocument(const std::string& documentName) override
    {
        return m_service.startDocument(m_setup, documentName);
    }
    bool finish() override { return true; }

private:
    PageOutputService& m_service;
    PageSetup m_setup;
};

}  // namespace

std::unique_ptr<PageRun> PageOutputService::startRun(const PageSetup& setup, const std::string&)
{
    return std::make_unique<JobByJobRun>(*this, setup);
}

std::unique_ptr<PageOutputService> makeSystemPageOutput() { return std::make_unique<SystemPageOutput>(); }

std::string pdfFileNameFor(const std::string& documentName)
{
    std::string name;
    for (char c : documentName) {
        const auto u = static_cast<unsigned char>(c);
        const bool unsafe = u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        name += unsafe ? ' ' : c;
    }
    // No hidden files, no names of blanks only.
    const size_t first = name.find_first_not_of(" .");
    const size_t last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name.size() > 200) {
        // Cut before a byte that continues a UTF-8 sequence, never inside one.
        size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return (name.empty() ? std::string("Printed page") : name) + ".pdf";
}

}  // namespace platform
