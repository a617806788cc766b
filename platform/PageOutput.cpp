#include "platform/PageOutput.h"

#include <QBuffer>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <unistd.h>

#include <cmath>

#include "platform/FileHandle.h"
#include "platform/FileOps.h"

namespace platform {

namespace {

// A PDF page keeps the margins a printer would need, so that printing the file later loses
// nothing at the edges: a quarter of an inch on every side.
constexpr double kPdfMarginPoints = 18.0;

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
    bool endPage() override
    {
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

class PdfJob final : public PageJob {
public:
    PdfJob(const std::string& folder, const QPageSize& paper, const std::string& name)
        : m_writer(&m_buffer), m_folder(folder), m_name(name)
    {
        m_buffer.open(QIODevice::WriteOnly);
        m_writer.setResolution(kPrintDpi);
        m_writer.setTitle(QString::fromStdString(name));
        m_writer.setCreator(QStringLiteral("Quorvane"));
        const QPageLayout layout = pdfLayout(paper);
        m_writer.setPageLayout(layout);
        m_picture.emplace(metricsOf(layout));
    }
    ~PdfJob() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    QImage* startPage() override
    {
        if (m_pages++ == 0 ? !m_painter.begin(&m_writer) : !m_writer.newPage())
            return nullptr;
        return m_picture->start();
    }
    bool endPage() override
    {
        if (!m_painter.isActive() || !m_picture->started())
            return false;
        m_picture->drawInto(m_painter, QRectF(0, 0, m_writer.width(), m_writer.height()));
        return true;
    }
    void abort() override
    {
        if (m_painter.isActive())
            m_painter.end();
        m_buffer.close();
        m_aborted = true;
    }
    bool end() override
    {
        if (m_aborted || !m_painter.isActive() || !m_painter.end())
            return false;
        return writeFile();
    }
    std::string where() const override { return m_written; }

private:
    // Written aside and put in place under a free name: no other file is ever replaced, and no
    // half-written file carries the job's name.
    bool writeFile()
    {
        const QByteArray& bytes = m_buffer.data();
        Result<std::string> placed =
            writeNewFile(m_folder + "/" + pdfFileNameFor(m_name), [&](const std::string& temporary) {
                Result<FileHandle> file = createNewFile(temporary, 0644);
                return file && file->write(bytes.constData(), size_t(bytes.size())) && file->sync() && file->close();
            });
        if (!placed)
            return false;
        m_written = *placed;
        return true;
    }

    // The writer draws into the buffer and the painter onto the writer: declared in that order,
    // they end in the reverse one.
    QBuffer m_buffer;
    QPdfWriter m_writer;
    QPainter m_painter;
    std::optional<PagePicture> m_picture;
    std::string m_folder;
    std::string m_name;
    std::string m_written;
    int m_pages = 0;
    bool m_aborted = false;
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
            const std::optional<QPageSize> paper = pdfPaper(setup.paper);
            if (!paper || !writableFolder(setup.destination.folder))
                return nullptr;
            return std::make_unique<PdfJob>(setup.destination.folder, *paper, name);
        }
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(setup.destination.printer));
        const std::optional<QPageSize> paper = info.isNull() ? std::nullopt : printerPaper(info, setup.paper);
        if (!paper)
            return nullptr;
        auto job = std::make_unique<PrinterJob>(info, *paper, name);
        return job->valid() ? std::move(job) : nullptr;
    }

private:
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
