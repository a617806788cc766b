#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "collection/CDirTree.h"
#include "collection/ScanProgress.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace platform {
class PumpScope;
}

// The advanced options dialog: the product's options (help interval, sounds, preview loop,
// intro show), the collection update by hand, moving files back to the folders to search, and
// the list of those folders. Every control's object name is its control id ("1116", ...).
//
//     COptionsDlg dialog(parentWindow);
//     const int result = dialog.exec();  // 1 OK (options stored), 2 Cancel
//
// The options are read when the dialog is made. An update runs inside the dialog and keeps it
// alive: it shows its progress as it goes, every button but the update's own Cancel is
// disabled until it ends, and that Cancel stops it. The clean, the import and unprocessing
// change the collection under the screens that stand open: when the dialog closes after any of
// them, it announces the change (shell::collectionChanges()) and each screen builds what it
// shows anew.
class COptionsDlg : public QDialog, private ScanProgress {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    // The help interval the dialog stores, in whole seconds.
    static constexpr int kMinHelpSeconds = kMinHelpDuration / 1000;
    static constexpr int kMaxHelpSeconds = kMaxHelpDuration / 1000;
    // Characters of a typed topic that count.
    static constexpr int kTopicMax = 255;

    explicit COptionsDlg(QWidget* parent = nullptr);
    ~COptionsDlg() override;

    // The control handlers, as the buttons run them.
    void OnOK();
    void OnCleanDatabase();
    void OnCleanAndAdd();
    void OnCancelUpdate();
    void OnUnprocess();
    void OnUnprocessAll();
    void OnAddFolder();
    void OnRemoveFolder();
    void OnFolderSelected();
    void OnHelp();

    bool updateRunning() const { return m_request != nullptr; }
    // An update or unprocessing ran since the dialog opened: the collection may have changed.
    bool collectionTouched() const { return m_collectionTouched; }

    void accept() override { OnOK(); }
    // Cancel closes without storing; while an update runs it stops the update instead.
    void reject() override;
    // Closing announces a collection that the dialog changed, OK or Cancel.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void FillFolderList();
    // Stores the options from the controls; false when the help interval is not a number.
    bool DoDataExchange();
    void RunUpdate(bool import);
    // The update's last progress arrived (or it returned without it): the dialog is usable again.
    void FinishUpdate(const char* text);
    void SetBusy(bool busy);

    // What the update reports while it runs.
    void onProgress(int value, int phase) override;
    void onPhase(int state) override;

    // Controls, all children of the dialog.
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_clean = nullptr;
    QPushButton* m_cleanAndAdd = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancelUpdate = nullptr;
    QLabel* m_status = nullptr;
    QLineEdit* m_helpSeconds = nullptr;
    QCheckBox* m_mute = nullptr;
    QCheckBox* m_loopInPreview = nullptr;
    QCheckBox* m_introVideo = nullptr;
    QListWidget* m_folders = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QLineEdit* m_topic = nullptr;
    QPushButton* m_unprocess = nullptr;
    QPushButton* m_unprocessAll = nullptr;
    QPushButton* m_help = nullptr;
    // Developer settings, filled and never shown.
    QCheckBox* m_autoReconcile = nullptr;
    QLineEdit* m_tileSize = nullptr;
    QLineEdit* m_frameCount = nullptr;
    QLineEdit* m_noise = nullptr;
    QCheckBox* m_randomDisplay = nullptr;
    // What an update disables while it runs.
    std::vector<QWidget*> m_busyControls;

    std::string m_selectedFolder;
    int m_phase = 0;
    bool m_importing = false;
    // Set while an update runs.
    ScanRequest* m_request = nullptr;
    platform::PumpScope* m_pump = nullptr;
    bool m_finished = false;
    bool m_collectionTouched = false;
};
