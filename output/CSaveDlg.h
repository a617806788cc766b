#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>


class CAssetBase;
class CAssetBucketDB;
class CBucketDisplay;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace platform {
class PumpScope;
}

// "Save/Share": saves the USE screen's work area as a packaged show of a chosen kind with its
// pictures fitted into a size class, or as separate pictures and videos in a folder; estimates
// the size and the download time; saves a photo mosaic of the current picture as a bitmap;
// sends the work area by e-mail. Every control's object name is its control id.
//
//     CSaveDlg dialog(workArea, useScreen);  // the work area stays the caller's
//     dialog.DoModal();                      // 1 after "Done", 2 when closed otherwise
//
// Long work (exports, the mosaic) runs inside the dialog: it shows its progress, every other
// control is disabled, the window keeps painting, and "Cancel" (or closing the window) stops
// it. No export ever writes over an existing file: a taken name makes the next unique one.
class CSaveDlg : public QDialog {
public:
    enum SaveKind { kSeparateImages = 0, kSlideShow = 1, kPhotoMosaic = 2, kTileGame = 3 };
    enum SizeClass { kSmall = 0, kMedium = 1, kLarge = 2, kFullSize = 3, kInvalidSize = 4 };
    static constexpr int kResultDone = 1;
    static constexpr int kResultClosed = 2;
    // A mosaic file is at most this many pixels a side (and within the picture budget).
    static constexpr int kMaxMosaicSide = 20000;
    // Pictures of a quick save are fitted into this box.
    static constexpr int kQuickSaveWidth = 1280;
    static constexpr int kQuickSaveHeight = 960;

    struct PictureSize {
        int width = 0;
        int height = 0;
    };

    explicit CSaveDlg(CBucketDisplay* workArea, QWidget* parent = nullptr);
    ~CSaveDlg() override;

    int DoModal();

    // The controls' handlers, as the buttons run them.
    void OnTreatAsSeparate();
    void OnTreatAsShow();
    void OnSaveAsSlideShow();
    void OnSaveAsTileGame();
    void OnSaveAsMosaic();
    void OnSizeSelected();
    void OnSaveToExportFolder();
    void OnEmail();
    void OnQuickSave();
    void OnSaveMosaic();
    void OnHelp();
    // Stops the work that runs.
    void OnCancelWork();

    // Size classes: the class a text names (0 for "small", 1 "medium", 2 "large", 3
    // "original", else 4), its text, and its box (-1 x -1 for full size).
    static int ParseSizeClass(const std::string& text);
    static std::string FormatSizeClass(int sizeClass, bool withSize);
    static PictureSize SizeClassBox(int sizeClass);
    // An item's picture size for the class: the box's height and the width at the item's
    // proportions up to 4:3, else the box's width; the full-size class the edited size.
    static PictureSize FitItemSize(const CAssetBase& item, int sizeClass);
    PictureSize FitItemSize(const CAssetBase& item) const { return FitItemSize(item, sizeClass); }

    // The estimate in KB, and its two texts.
    static int64_t EstimateKilobytes(const CAssetBucketDB& list, int saveKind, int sizeClass);
    static std::string SizeText(int64_t kilobytes);
    static std::string DownloadText(int64_t kilobytes);

    void UpdateSizeClass();
    void UpdateEstimate();
    void FillSizeCombo();
    // Saves the work area into "_Export" for the e-mail (with write), or only works out where
    // it would go: exportPaths then holds the show's path, or each picture's path followed by
    // ";". False when nothing was written (cancelled or failed; the failure is reported). The
    // files made go to made, when given, also those of an export that stopped half-way.
    bool PrepareExport(bool write, std::vector<std::string>* made = nullptr);

    bool busy() const { return m_busy; }

    void accept() override;
    void reject() override;

    // The work area: the USE screen's strip and its list; not owned.
    CBucketDisplay* workArea = nullptr;
    int saveKind = kSlideShow;
    int sizeClass = kMedium;
    int sizeWidth = 640;
    int sizeHeight = 480;
    std::string exportPaths;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    // Load: the controls from the fields; save: the fields from the controls.
    void DoDataExchange(bool save);
    void SetKindButtons(bool enabled);
    CAssetBucketDB* List() const;
    std::string ExportFolder() const;

    // Long work: the progress row shown, the rest disabled, events delivered at each step.
    class Work;
    // Shows where the work is and delivers events; false once the user cancelled.
    bool Step(int done, int total, const QString& text);
    // Runs job on a worker thread while this thread delivers events.
    template <typename Job>
    auto RunAside(Job job) -> decltype(job());

    bool ExportShow(int maxWidth, int maxHeight, const std::string& path, bool throwAwayOld, std::string& written);
    // Separate pictures (and, with videos, video files) into the folder; the paths written.
    bool ExportItems(const std::string& folder, bool videos, bool fitToItem, std::vector<std::string>& written);
    void ReportFailures(const std::vector<std::string>& failures);

    QRadioButton* m_separate = nullptr;
    QRadioButton* m_show = nullptr;
    QRadioButton* m_kindShow = nullptr;
    QRadioButton* m_kindTileGame = nullptr;
    QRadioButton* m_kindMosaic = nullptr;
    QButtonGroup* m_kindGroup = nullptr;
    QComboBox* m_sizes = nullptr;
    QLabel* m_sizeText = nullptr;
    QLabel* m_downloadText = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_email = nullptr;
    QPushButton* m_quickSave = nullptr;
    QLineEdit* m_tileWidth = nullptr;
    QLineEdit* m_imageWidth = nullptr;
    QPushButton* m_saveMosaic = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_done = nullptr;
    QLabel* m_progressText = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancelWork = nullptr;
    std::vector<QWidget*> m_busyControls;

    bool m_busy = false;
    bool m_cancelled = false;
    bool m_closeAfterWork = false;
    platform::PumpScope* m_pump = nullptr;
};

template <typename Job>
auto CSaveDlg::RunAside(Job job) -> decltype(job())
{
    std::future<decltype(job())> result = std::async(std::launch::async, std::move(job));
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        Step(-1, -1, {});
    return result.get();
}
