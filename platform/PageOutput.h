#pragma once

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Pages are composed as pictures at this resolution whatever the destination, so a layout has
// the same pixel sizes on every printer and in every PDF file.
inline constexpr int kPrintDpi = 600;

// Where printed pages go: a printer of the system, or PDF files in a folder (one file per run).
struct PageDestination {
    enum class Kind { Printer, PdfFolder };
    Kind kind = Kind::PdfFolder;
    std::string printer;  // the system's name of the printer
    std::string folder;   // where PDF files are written
    friend bool operator==(const PageDestination&, const PageDestination&) = default;
};

// A confirmed choice of the page set-up: destination and paper. Pages are always portrait with
// the smallest margins the destination allows.
struct PageSetup {
    PageDestination destination;
    std::string paper;  // a paper name the destination offers ("Letter", "A4", ...)
    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

struct PrinterEntry {
    std::string name;         // the system's name
    std::string description;  // what the user sees
    bool isDefault = false;
    std::vector<std::string> papers;
    std::string defaultPaper;
};

// How a page reads. Every page is composed on portrait paper; a landscape page is composed
// turned a quarter on it, its top at the paper's left edge, which is what a printer takes.
enum class PageFacing { Portrait, Landscape };

// The printable area of a page at kPrintDpi: what the composition draws into.
struct PageMetrics {
    int width = 0;
    int height = 0;
};

// One print job: its pages are composed one after another into the picture the job hands out.
// Every job is ended or aborted; a job dropped without either is aborted.
class PageJob {
public:
    virtual ~PageJob() = default;
    // A white page of the printable size, top row first; null when the page cannot start.
    virtual QImage* startPage() = 0;
    // Sends the page; false when it could not be sent. A printer takes a landscape page as it
    // was composed; a PDF file gives it landscape paper and turns it upright, so that it reads
    // on screen.
    virtual bool endPage(PageFacing facing = PageFacing::Portrait) = 0;
    // Drops the job and whatever it sent (a PDF file is not written).
    virtual void abort() = 0;
    // Finishes the job; false when it failed (a PDF file that could not be written).
    virtual bool end() = 0;
    // Where the job went: the PDF file written, or the printer's name.
    virtual std::string where() const = 0;
};

// The jobs of one print run: everything one press of "Print" sends. A printer takes every job
// as a print job of its own; a PDF folder gathers the pages of all the run's jobs, in order,
// into one file named after the run. The run's jobs are ended or aborted before it finishes.
class PageRun {
public:
    virtual ~PageRun() = default;
    // Starts the run's next job; null when the destination will not start one.
    virtual std::unique_ptr<PageJob> startDocument(const std::string& documentName) = 0;
    // Ends the run: false when it failed (the PDF file could not be written). A run with no
    // page in it writes no file; a run dropped without finishing leaves none either.
    virtual bool finish() = 0;
    // The full path of the PDF file the finished run wrote; empty for a printer, or when no
    // file was written.
    virtual std::string writtenFile() const { return {}; }
};

// Printers and page output. The real service prints through the system's print system (CUPS)
// and writes PDF files; tests install a recorder.
class PageOutputService {
public:
    virtual ~PageOutputService() = default;
    virtual std::vector<PrinterEntry> printers() = 0;
    // The papers a PDF file may have, and the one offered first.
    virtual std::vector<std::string> pdfPapers() = 0;
    virtual std::string defaultPdfPaper() = 0;
    // The printable area of the set-up's page; none when the destination cannot print (a
    // printer that is gone, a folder that cannot be written to).
    virtual std::optional<PageMetrics> measure(const PageSetup& setup) = 0;
    // Starts a job named documentName (a PDF file of its own is named after it, made unique in
    // its folder); null when the destination will not start one.
    virtual std::unique_ptr<PageJob> startDocument(const PageSetup& setup, const std::string& documentName) = 0;
    // Starts a run named runName (the PDF file it writes is named after it, made unique in its
    // folder); null when the destination cannot print. Unless a service gathers its jobs, each
    // job of the run is one of startDocument.
    virtual std::unique_ptr<PageRun> startRun(const PageSetup& setup, const std::string& runName);
};

// The real service over Qt's print support.
std::unique_ptr<PageOutputService> makeSystemPageOutput();

// The file a PDF job or run of that name writes: the name's characters that cannot stand in a file
// name replaced, "Printed page" for an empty name, ".pdf" appended.
std::string pdfFileNameFor(const std::string& documentName);

}  // namespace platform
