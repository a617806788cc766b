#pragma once

#include <QDate>
#include <QDialog>

#include <string>

class CBucketDisplay;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace shows {
class MonthCalendar;
class PreviewFrame;
}  // namespace shows

// "Settings for your Work Area": the settings of the USE screen's work area, the list that
// becomes a slide show: its title, times and transition, title slide, captions and dates, its
// music, when it plays, and the program's photo-mosaic settings. Every control's object name is
// its control id ("1025", ...).
//
//     CSShowSettingsDlg dialog(workArea, screen);
//     dialog.exec();  // 1 OK: the list's settings and the slide-show defaults stored; 2 Cancel
//
// The mosaic settings take effect as they are typed, so they stay even when the dialog is
// cancelled. "QuickSave Slideshow" stores the show's settings in the list and saves it at once
// as a packaged show in the collection's "_Slideshow" folder; the dialog stays open.
class CSShowSettingsDlg : public QDialog {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    // The transition kinds of the four radio buttons.
    static constexpr int kTypeFade = 5;
    static constexpr int kTypeCrossfade = 6;
    static constexpr int kTypeSlideIn = 2;
    static constexpr int kTypeWipe = 7;
    // The seconds boxes' upper limits.
    static constexpr double kMaxTransitionSeconds = 60.0;
    static constexpr double kMaxDisplaySeconds = 3600.0;
    // What the mosaic boxes may set.
    static constexpr int kMinTileSize = 10;
    static constexpr int kMinFrames = 1;
    static constexpr int kMaxNoise = 255;
    // Shows saved by QuickSave at most this size.
    static constexpr int kQuickSaveWidth = 1280;
    static constexpr int kQuickSaveHeight = 960;

    static constexpr char kTitle[] = "Settings for your Work Area";
    static constexpr char kForbiddenTitleMessage[] = "The following characters cannot be used in the slideshow title: ";
    static constexpr char kOverwriteQuestion[] = "A file with that name already exists. Do you want to overwrite it?";
    static constexpr char kSaveFailed[] = "The slideshow could not be saved.";
    // QuickSave's confirmation, followed by the file's path.
    static constexpr char kQuickSaved[] = "The slideshow is saved in your collection as:\n";
    static constexpr char kQuickSaveText[] = "QuickSave Slideshow";
    static constexpr char kSavingText[] = "Saving Slideshow...";

    CSShowSettingsDlg(CBucketDisplay* workArea, QWidget* parent = nullptr);
    ~CSShowSettingsDlg() override;

    // The control handlers, as the controls run them.
    void OnOK();
    void OnQuickSave();
    void OnAudioBrowse();
    void OnScheduleHelp();
    void OnHelp();
    void OnTimespan(bool checked);
    // A transition's radio button was checked: its preview plays.
    void OnTransitionChosen(int type);
    // The user chose days in the calendar (see MonthCalendar::onSelected).
    void OnCalendarSelected(const QDate& begin, const QDate& end, const QDate& clicked, bool shift);
    // The begin and end dates ordered, shown in the calendar and as texts.
    void UpdateRange();

    void accept() override { OnOK(); }
    void reject() override;

    // What the dialog holds, for its screen and for tests.
    QDate beginDate() const { return m_begin; }
    QDate endDate() const { return m_end; }
    QDate anchorDate() const { return m_anchor; }
    // The running transition preview's animation, -1 when none.
    int previewAnimation() const { return m_previewId; }
    // The file the last QuickSave wrote ("" before one).
    const std::string& lastQuickSavePath() const { return m_lastSaved; }

    // "January " to "December " (nothing for another month), then the day when it is 1 to 31.
    static std::string FormatMonthDay(int month, int day);
    // The month whose name starts the text (left as it is when none does) and the number that
    // begins at the text's first digit (left as it is unless it is 0 to 31).
    static void ParseMonthDay(const std::string& text, int& month, int& day);
    // A seconds box's text as it may stand: digits and at most one digit after a point, cut at
    // the first character that does not fit, and a value above the maximum brought down to it
    // ("60.0").
    static std::string FilterSeconds(const std::string& text, double maximum);
    // Seconds as typed, in whole milliseconds (rounded).
    static int SecondsToMs(const std::string& text);
    // The show's file name for a title: no character a file name of the collection may not
    // hold, never hidden, never empty, never longer than a file system takes.
    static std::string ShowFileName(const std::string& title);

private:
    void BuildControls();
    void OnInitDialog();
    void LoadSchedule();
    // OK's steps 1 to 7: the title, transition, times, switches, music, schedule and weekdays
    // into the list; with writeDefaults the slide-show defaults go to the settings too.
    void StoreShowSettings(bool writeDefaults);
    void OnTitleChanged();
    void OnSecondsChanged(QLineEdit* box, double maximum);
    void OnMosaicChanged();
    void EnableSchedule(bool on);
    void PlayPreview(int type);
    void StopPreview();
    int CheckedType() const;

    CBucketDisplay* m_workArea = nullptr;

    QLineEdit* m_title = nullptr;
    QLineEdit* m_displaySeconds = nullptr;
    QCheckBox* m_titleSlide = nullptr;
    QCheckBox* m_captions = nullptr;
    QCheckBox* m_dates = nullptr;
    QButtonGroup* m_transitions = nullptr;
    shows::PreviewFrame* m_preview = nullptr;
    QLineEdit* m_transitionSeconds = nullptr;
    QLineEdit* m_audio = nullptr;
    QPushButton* m_audioBrowse = nullptr;
    QLineEdit* m_tileSize = nullptr;
    QLineEdit* m_frames = nullptr;
    QLineEdit* m_noise = nullptr;
    QCheckBox* m_random = nullptr;
    QPushButton* m_quickSave = nullptr;
    QPushButton* m_help = nullptr;
    QCheckBox* m_timespan = nullptr;
    shows::MonthCalendar* m_calendar = nullptr;
    QLabel* m_beginLabel = nullptr;
    QLabel* m_endLabel = nullptr;
    QLabel* m_beginText = nullptr;
    QLabel* m_endText = nullptr;
    QPushButton* m_scheduleHelp = nullptr;
    // Sundays first, as the boxes stand.
    QCheckBox* m_weekdays[7] = {};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

    int m_previewId = -1;
    bool m_timespanOn = false;
    bool m_loading = false;
    QDate m_anchor;
    QDate m_begin;
    QDate m_end;
    std::string m_lastSaved;
};
