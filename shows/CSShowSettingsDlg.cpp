/*
 * Edits a slideshow's settings: its title, slide and transition timing, caption options, music
 * file, photo mosaic values and yearly schedule. The constructor builds the controls and then
 * loads them from the work area's bucket and the global mosaic settings. During loading m_loading
 * is set, so the change handlers neither warn nor write while the boxes fill. While the dialog is
 * open, each seconds box is filtered on every edit, the mosaic boxes write straight into
 * g_mosaicSettings, and the calendar keeps m_begin, m_end and m_anchor, which two labels show. OK
 * stores into the bucket and, through g_dirTree, into the defaults; Quick Save stores into the
 * bucket and writes it as a slideshow file.
 */
#include "shows/CSShowSettingsDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "collection/SafeNames.h"
#include "imaging/Constants.h"
#include "platform/ByteStream.h"
#include "platform/Cursor.h"
#include "platform/FileOps.h"
#include "platform/NumberFormat.h"
#include "platform/Services.h"
#include "platform/WindowSurface.h"
#include "shell/CBucketDisplay.h"
#include "shell/CUIAnim.h"
#include "shell/DialogControls.h"
#include "shell/MosaicSettings.h"
#include "shows/CTextDlg.h"
#include "shows/MonthCalendar.h"

namespace shows {

// The transition preview: the filmstrips play in it, and a click plays the chosen one again.
class PreviewFrame : public platform::SurfaceWidget {
public:
    // The size is also the frame rectangle PlayPreview hands to the filmstrip player.
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 72;

    explicit PreviewFrame(QWidget* parent = nullptr) : SurfaceWidget(parent)
    {
        setFixedSize(kWidth, kHeight);
        surface().fill(Qt::black);
    }

    // The dialog sets this to replay the checked transition; a frame without it ignores clicks.
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onClick)
            onClick();
    }
};

}  // namespace shows

namespace {

using shows::MonthCalendar;
using shows::PreviewFrame;

// Both FormatMonthDay and ParseMonthDay use these names, so the begin and end labels read back as
// the month and day they show.
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

// The four transitions: radio button id, kind, text and the filmstrip script of the preview.
struct TransitionChoice {
    int id;
    int type;
    const char* text;
    const char* script;
};
// The type doubles as the radio button's id in m_transitions, so checkedId gives the type
// directly. The script is resolved under the system folder when the preview plays.
constexpr TransitionChoice kTransitions[] = {
    {1052, CSShowSettingsDlg::kTypeFade, "Fade", "\\Fade.txt"},
    {1053, CSShowSettingsDlg::kTypeCrossfade, "Crossfade", "\\Crossfade.txt"},
    {1054, CSShowSettingsDlg::kTypeSlideIn, "Slide in", "\\Slide in.txt"},
    {1042, CSShowSettingsDlg::kTypeWipe, "Wipe", "\\Wipe.txt"},
};

// The weekday boxes as they stand (Sundays first) and the setting each one keeps.
struct WeekdayChoice {
    int id;
    const char* text;
    int setting;
};
// Sunday keeps kPlaySunday, and Monday to Saturday keep kPlayMonday plus 0 to 5. Box i and setting
// i always go together, both when loading and when storing.
constexpr WeekdayChoice kWeekdays[7] = {
    {1046, "Sundays", CAssetBucketDB::kPlaySunday},
    {1028, "Mondays", CAssetBucketDB::kPlayMonday},
    {1047, "Tuesdays", CAssetBucketDB::kPlayMonday + 1},
    {1048, "Wednesdays", CAssetBucketDB::kPlayMonday + 2},
    {1049, "Thursdays", CAssetBucketDB::kPlayMonday + 3},
    {1050, "Fridays", CAssetBucketDB::kPlayMonday + 4},
    {1051, "Saturdays", CAssetBucketDB::kPlayMonday + 5},
};

// These are the three texts handed to CTextDlg by the schedule's Help button.
constexpr const char* kScheduleHelp[3] = {
    "To select a range of dates within the currently displayed month:\n1.Click on the start date with the mouse.\n"
    "2.With the left mouse button held down, drag the mouse to the end date and then release the left button.",
    "To select a range that spans multiple months:\n1. Click on the desired starting date.\n2. Use the arrow "
    "buttons at the top of the calendar to move to the ending month.\n3. Hold the SHIFT key and click on the "
    "desired ending date with the mouse.",
    "You can select a range from today's date to one year from yesterday's date, and the slideshow will play during "
    "this range every year.",
};

// File names longer than this are cut (file systems take 255 bytes, and a unique name may
// need a few more).
constexpr size_t kMaxFileNameBytes = 200;

using shell::button;
using shell::checkBox;
using shell::named;

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// One decimal place: a stored 2500 ms, divided by 1000, shows as "2.5".
std::string formatSeconds(double seconds) { return platform::formatFixed(seconds, 1); }

// Today as the clock service has it, in local time.
QDate today() { return QDateTime::fromSecsSinceEpoch(platform::Services::clock().now()).date(); }

// The day of the month in the year, brought into the month's days.
QDate dateIn(int year, int month, int day)
{
    const QDate first(year, month, 1);
    // The day is pulled into the month's range: 31 in April gives 30, and 29 in February of a
    // common year gives 28.
    return QDate(year, month, std::clamp(day, 1, first.daysInMonth()));
}

// toInt gives 0 for an empty or unreadable box; OnMosaicChanged then raises that to its minimum.
int numberOf(const QLineEdit* box) { return box->text().toInt(); }

// The seconds a box's text gives: digits with an optional point and fraction; 0 for anything
// else. Never depends on the C locale.
double secondsOf(const std::string& text)
{
    double value = 0;
    // Fixed notation only, with no exponent: "2.5" gives 2.5 and "." fails.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return error == std::errc() && end != text.data() ? value : 0.0;
}

// Puts the text back into the box only when it changed, keeping the caret where it may stay.
void putBack(QLineEdit* box, const std::string& wanted)
{
    const QString text = QString::fromUtf8(wanted);
    if (box->text() == text)
        return;
    // The caret is kept where it was unless the new text is shorter. For example, caret 5 in a box
    // cut to "2.5" ends at 3.
    const int caret = std::min(box->cursorPosition(), int(text.size()));
    box->setText(text);
    box->setCursorPosition(caret);
}

}  // namespace

// Controls must exist before OnInitDialog fills them.
CSShowSettingsDlg::CSShowSettingsDlg(CBucketDisplay* workArea, QWidget* parent) : QDialog(parent), m_workArea(workArea)
{
    setWindowTitle(text(kTitle));
    BuildControls();
    OnInitDialog();
}

// Stops the filmstrip, so nothing keeps playing into the preview frame once the dialog is gone.
CSShowSettingsDlg::~CSShowSettingsDlg() { StopPreview(); }

void CSShowSettingsDlg::BuildControls()
{
    // The seconds boxes have no validator; OnSecondsChanged filters their text after each edit.
    auto secondsBox = [](int id) {
        auto* box = named(new QLineEdit, id);
        box->setMaximumWidth(90);
        return box;
    };
    // The digit boxes take only digits, up to the given length, and every edit goes through
    // OnMosaicChanged.
    auto digitsBox = [this](int id, int digits) {
        auto* box = named(new QLineEdit, id);
        // The validator is parented to its box, so the box owns it.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
        box->setMaxLength(digits);
        box->setMaximumWidth(70);
        connect(box, &QLineEdit::textChanged, this, [this] { OnMosaicChanged(); });
        return box;
    };

    // The title.
    m_title = named(new QLineEdit, 1025);
    m_title->setMaxLength(255);
    connect(m_title, &QLineEdit::textChanged, this, [this] { OnTitleChanged(); });
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("Slideshow title:")));
    titleRow->addWidget(m_title, 1);

    // The slides.
    m_displaySeconds = secondsBox(1127);
    connect(m_displaySeconds, &QLineEdit::textChanged, this,
            [this] { OnSecondsChanged(m_displaySeconds, kMaxDisplaySeconds); });
    m_titleSlide = checkBox("Include title slide", 1017);
    m_captions = checkBox("Include captions", 1020);
    m_dates = checkBox("Include image date", 1045);
    auto* slides = new QGroupBox(QStringLiteral("Slides"));
    auto* slidesLayout = new QGridLayout(slides);
    slidesLayout->addWidget(new QLabel(QStringLiteral("Display each image for:")), 0, 0);
    slidesLayout->addWidget(m_displaySeconds, 0, 1);
    slidesLayout->addWidget(new QLabel(QStringLiteral("seconds")), 0, 2);
    slidesLayout->addWidget(m_titleSlide, 1, 0, 1, 3);
    slidesLayout->addWidget(m_captions, 2, 0, 1, 3);
    slidesLayout->addWidget(m_dates, 3, 0, 1, 3);
    slidesLayout->setColumnStretch(3, 1);

    // The transitions, with their preview.
    m_transitions = new QButtonGroup(this);
    auto* transitions = new QGroupBox(QStringLiteral("Transitions"));
    auto* transitionsLayout = new QGridLayout(transitions);
    auto* radios = new QVBoxLayout;
    for (const TransitionChoice& choice : kTransitions) {
        auto* radio = named(new QRadioButton(text(choice.text)), choice.id);
        // Adding a button under its transition type makes checkedId return the type, or -1 when
        // none is checked.
        m_transitions->addButton(radio, choice.type);
        radios->addWidget(radio);
    }
    connect(m_transitions, &QButtonGroup::idClicked, this, [this](int type) { OnTransitionChosen(type); });
    m_preview = named(new PreviewFrame, 1062);
    // The click replays only when a transition is checked.
    m_preview->onClick = [this] {
        if (const int type = CheckedType(); type >= 0)
            PlayPreview(type);
    };
    m_transitionSeconds = secondsBox(1111);
    connect(m_transitionSeconds, &QLineEdit::textChanged, this,
            [this] { OnSecondsChanged(m_transitionSeconds, kMaxTransitionSeconds); });
    transitionsLayout->addLayout(radios, 0, 0);
    transitionsLayout->addWidget(m_preview, 0, 1, 1, 2, Qt::AlignCenter);
    transitionsLayout->addWidget(new QLabel(QStringLiteral("Display each transition for:")), 1, 0);
    transitionsLayout->addWidget(m_transitionSeconds, 1, 1);
    transitionsLayout->addWidget(new QLabel(QStringLiteral("seconds")), 1, 2);
    transitionsLayout->setColumnStretch(3, 1);

    // The music.
    m_audio = named(new QLineEdit, 1072);
    m_audioBrowse = button("...", 1007);
    m_audioBrowse->setMaximumWidth(40);
    connect(m_audioBrowse, &QPushButton::clicked, this, [this] { OnAudioBrowse(); });
    auto* audio = new QGroupBox(QStringLiteral("Music"));
    auto* audioLayout = new QHBoxLayout(audio);
    audioLayout->addWidget(new QLabel(QStringLiteral("Add audio file:")));
    audioLayout->addWidget(m_audio, 1);
    audioLayout->addWidget(m_audioBrowse);

    // The photo mosaic.
    m_tileSize = digitsBox(1015, 5);
    m_frames = digitsBox(1016, 5);
    m_noise = digitsBox(1112, 3);
    m_random = checkBox("Toggle Random Display", 1019);
    // The random box writes the global setting as soon as it is toggled, except while the dialog
    // loads.
    connect(m_random, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            g_mosaicSettings.randomOrder = on;
    });
    auto* mosaic = new QGroupBox(QStringLiteral("Photo Mosaic Settings"));
    auto* mosaicLayout = new QGridLayout(mosaic);
    mosaicLayout->addWidget(new QLabel(QStringLiteral("Tile Size")), 0, 0);
    mosaicLayout->addWidget(m_tileSize, 0, 1);
    mosaicLayout->addWidget(new QLabel(QStringLiteral("Num Frames")), 1, 0);
    mosaicLayout->addWidget(m_frames, 1, 1);
    mosaicLayout->addWidget(new QLabel(QStringLiteral("Noise (0-255)")), 2, 0);
    mosaicLayout->addWidget(m_noise, 2, 1);
    mosaicLayout->addWidget(m_random, 3, 0, 1, 2);
    mosaicLayout->setColumnStretch(2, 1);

    // The schedule.
    m_timespan = checkBox("Play slideshow for a timespan", 1135);
    // The handler is connected to clicked, not toggled, so the setChecked in OnInitDialog does not
    // reach OnTimespan; OnInitDialog calls EnableSchedule itself.
    connect(m_timespan, &QCheckBox::clicked, this, [this](bool on) { OnTimespan(on); });
    m_calendar = named(new MonthCalendar, 1041);
    // The labels are rebuilt from the stored range, not from the calendar's own selection.
    m_calendar->onChanged = [this] {
        m_beginText->setText(QString::fromUtf8(FormatMonthDay(m_begin.month(), m_begin.day())));
        m_endText->setText(QString::fromUtf8(FormatMonthDay(m_end.month(), m_end.day())));
    };
    m_calendar->onSelected = [this](const QDate& begin, const QDate& end, const QDate& clicked, bool shift) {
        OnCalendarSelected(begin, end, clicked, shift);
    };
    m_beginLabel = named(new QLabel(QStringLiteral("Begin")), 1136);
    m_endLabel = named(new QLabel(QStringLiteral("End")), 1130);
    m_beginText = named(new QLabel, 1058);
    m_endText = named(new QLabel, 1059);
    for (QLabel* date : {m_beginText, m_endText}) {
        // Each label is wide enough for the longest month-and-day text plus a small margin.
        date->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("September 30")) + 8);
        date->setFrameShape(QFrame::StyledPanel);
    }
    m_scheduleHelp = button("Help", 1138);
    connect(m_scheduleHelp, &QPushButton::clicked, this, [this] { OnScheduleHelp(); });
    auto* dates = new QGridLayout;
    dates->addWidget(m_beginLabel, 0, 0);
    dates->addWidget(m_beginText, 0, 1);
    dates->addWidget(m_endLabel, 1, 0);
    dates->addWidget(m_endText, 1, 1);
    dates->addWidget(m_scheduleHelp, 2, 0, 1, 2, Qt::AlignLeft);
    dates->setRowStretch(3, 1);
    auto* days = new QVBoxLayout;
    for (int i = 0; i < 7; ++i) {
        m_weekdays[i] = checkBox(kWeekdays[i].text, kWeekdays[i].id);
        days->addWidget(m_weekdays[i]);
    }
    days->addStretch(1);
    auto* schedule = new QGroupBox(QStringLiteral("Schedule"));
    auto* scheduleLayout = new QGridLayout(schedule);
    scheduleLayout->addWidget(m_timespan, 0, 0, 1, 3);
    scheduleLayout->addWidget(m_calendar, 1, 0, Qt::AlignTop);
    scheduleLayout->addLayout(dates, 1, 1);
    scheduleLayout->addLayout(days, 1, 2);

    // The buttons.
    m_quickSave = button(kQuickSaveText, 1134);
    connect(m_quickSave, &QPushButton::clicked, this, [this] { OnQuickSave(); });
    m_help = button("Help...", 1101);
    connect(m_help, &QPushButton::clicked, this, [this] { OnHelp(); });
    // OK and Cancel get ids 1 and 2. Cancel goes through the reject override, which also stops the
    // preview.
    m_ok = button("OK", 1);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    m_cancel = button("Cancel", 2);
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_quickSave);
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* left = new QVBoxLayout;
    left->addWidget(slides);
    left->addWidget(transitions);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(audio);
    right->addWidget(mosaic);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(titleRow);
    all->addLayout(columns);
    all->addWidget(schedule);
    all->addLayout(buttons);
}

void CSShowSettingsDlg::OnInitDialog()
{
    // m_loading stays true until the end of loading, which keeps OnTitleChanged silent and
    // OnMosaicChanged from writing.
    m_loading = true;
    const CAssetBucketDB* list = m_workArea ? m_workArea->GetBucket() : nullptr;
    if (list) {
        std::string title = list->GetName();
        // A show without a name takes the topic of its first item.
        if (title.empty() && list->GetCount() > 0)
            title = list->GetAt(0)->topic;
        m_title->setText(QString::fromUtf8(title));

        const int type = list->settings[CAssetBucketDB::kTransitionType];
        // A stored type that matches none of the four buttons leaves every radio button unchecked
        // and plays no preview.
        if (QAbstractButton* radio = m_transitions->button(type)) {
            radio->setChecked(true);
            PlayPreview(type);
        }
        // Times are kept in milliseconds and shown in seconds.
        m_transitionSeconds->setText(
            QString::fromStdString(formatSeconds(list->settings[CAssetBucketDB::kTransitionTime] / 1000.0)));
        m_displaySeconds->setText(
            QString::fromStdString(formatSeconds(list->settings[CAssetBucketDB::kDisplayTime] / 1000.0)));
        m_titleSlide->setChecked(list->settings[CAssetBucketDB::kShowTitles] != 0);
        m_captions->setChecked(list->settings[CAssetBucketDB::kShowCaptions] != 0);
        m_dates->setChecked(list->settings[CAssetBucketDB::kShowPhotoDates] != 0);
        m_audio->setText(QString::fromUtf8(list->GetAudioFile()));

        LoadSchedule();
        // Without a bucket, m_timespanOn keeps whatever value it already held.
        m_timespanOn = list->timespanFlag != 0;
        for (int i = 0; i < 7; ++i)
            m_weekdays[i]->setChecked(list->settings[kWeekdays[i].setting] != 0);
    } else {
        LoadSchedule();
    }
    m_timespan->setChecked(m_timespanOn);
    EnableSchedule(m_timespanOn);

    // Setting these texts fires OnMosaicChanged, which returns at once because m_loading is still
    // true.
    m_tileSize->setText(QString::number(g_mosaicSettings.tileSize));
    m_frames->setText(QString::number(int(g_mosaicSettings.frameCount)));
    m_noise->setText(QString::number(g_mosaicSettings.noise));
    m_random->setChecked(g_mosaicSettings.randomOrder);

    // A show without items has nothing to save.
    m_quickSave->setEnabled(list && list->GetCount() > 0 && g_dirTree);
    m_loading = false;
}

void CSShowSettingsDlg::LoadSchedule()
{
    const QDate now = today();
    const CAssetBucketDB* list = m_workArea ? m_workArea->GetBucket() : nullptr;
    // Without a bucket each value is -1, which the month check below turns into today.
    int beginMonth = list ? list->settings[CAssetBucketDB::kBeginMonth] : -1;
    int beginDay = list ? list->settings[CAssetBucketDB::kBeginDay] : -1;
    int endMonth = list ? list->settings[CAssetBucketDB::kEndMonth] : -1;
    int endDay = list ? list->settings[CAssetBucketDB::kEndDay] : -1;
    // Only the months are checked here; out-of-range days are later clamped by dateIn.
    if (beginMonth < 1 || beginMonth > 12 || endMonth < 1 || endMonth > 12) {
        beginMonth = endMonth = now.month();
        beginDay = endDay = now.day();
    }
    // The begin lies ahead of today (or is today), the end follows the begin within a year.
    int beginYear = now.year();
    // A begin already past this year moves to next year. With today on 10 June, a begin of 5 March
    // falls next year, while a begin of 10 June stays in this year.
    if (beginMonth < now.month() || (beginMonth == now.month() && beginDay < now.day()))
        ++beginYear;
    int endYear = beginYear;
    // An end before the begin wraps into the following year. With a begin on 1 November of year Y,
    // an end of 3 February lands in Y+1.
    if (!(endMonth > beginMonth || (endMonth == beginMonth && endDay >= beginDay)))
        ++endYear;
    m_begin = dateIn(beginYear, beginMonth, beginDay);
    m_end = dateIn(endYear, endMonth, endDay);

    QDate first = now;
    // By default the calendar runs from today to the day before the same date next year, and it is
    // widened to take in the begin and end.
    QDate last = now.addYears(1).addDays(-1);
    first = std::min({first, m_begin, m_end});
    last = std::max({last, m_begin, m_end});
    m_calendar->setToday(now);
    m_calendar->setLimits(first, last);
    m_calendar->showMonth(m_begin.year(), m_begin.month());
    // The anchor starts at the begin, so a Shift-click in another month spans from the begin.
    m_anchor = m_begin;
    UpdateRange();
}

void CSShowSettingsDlg::UpdateRange()
{
    // The swap keeps begin on or before end whatever order the dates were picked in.
    if (m_end < m_begin)
        std::swap(m_begin, m_end);
    m_calendar->setSelection(m_begin, m_end);
    m_calendar->setAnchor(m_anchor);
    m_beginText->setText(QString::fromUtf8(FormatMonthDay(m_begin.month(), m_begin.day())));
    m_endText->setText(QString::fromUtf8(FormatMonthDay(m_end.month(), m_end.day())));
}

void CSShowSettingsDlg::OnCalendarSelected(const QDate& begin, const QDate& end, const QDate& clicked, bool shift)
{
    // This is true when the calendar's range ends in the anchor's month and year.
    const bool anchorsMonth = end.month() == m_anchor.month() && end.year() == m_anchor.year();
    // A plain click, or a Shift-click in the anchor's month, takes the calendar's range, and a
    // single day also becomes the new anchor. A Shift-click in another month spans from the anchor
    // to the clicked date, and UpdateRange swaps the two if the click lies before the anchor.
    if (!shift || anchorsMonth) {
        m_begin = begin;
        m_end = end;
        if (begin == end)
            m_anchor = begin;
    } else {
        m_begin = m_anchor;
        m_end = clicked;
    }
    UpdateRange();
}

void CSShowSettingsDlg::OnTimespan(bool checked)
{
    m_timespanOn = checked;
    EnableSchedule(checked);
}

void CSShowSettingsDlg::EnableSchedule(bool on)
{
    // Only the dates and the calendar follow the timespan box; the weekday boxes stay enabled.
    for (QWidget* control : std::initializer_list<QWidget*>{m_beginLabel, m_endLabel, m_beginText, m_endText, m_calendar})
        control->setEnabled(on);
}

void CSShowSettingsDlg::OnTitleChanged()
{
    std::string title = m_title->text().toStdString();
    // When the call returns false, the box is left as typed.
    if (!safenames::replaceForbiddenCharacters(title))
        return;
    putBack(m_title, title);
    // A title that came with the show is cleaned without a word; what the user types is told.
    if (!m_loading)
        platform::messageBox(this, std::string(kForbiddenTitleMessage) + safenames::kForbiddenNameCharacters,
                             constants::kTitleMain, platform::Buttons::Ok, platform::Icon::Warning);
}

void CSShowSettingsDlg::OnSecondsChanged(QLineEdit* box, double maximum)
{
    // Every edit is filtered again, so the box never holds more than FilterSeconds keeps.
    putBack(box, FilterSeconds(box->text().toStdString(), maximum));
}

void CSShowSettingsDlg::OnMosaicChanged()
{
    // While the dialog loads, the boxes show the settings as they are.
    if (m_loading)
        return;
    // Tile size and frames are raised to their minimums, and noise is clamped to the range 0 to
    // kMaxNoise.
    g_mosaicSettings.tileSize = std::max(kMinTileSize, numberOf(m_tileSize));
    g_mosaicSettings.frameCount = float(std::max(kMinFrames, numberOf(m_frames)));
    g_mosaicSettings.noise = std::clamp(numberOf(m_noise), 0, kMaxNoise);
}

int CSShowSettingsDlg::CheckedType() const { return m_transitions->checkedId(); }

void CSShowSettingsDlg::OnTransitionChosen(int type) { PlayPreview(type); }

void CSShowSettingsDlg::PlayPreview(int type)
{
    // The running filmstrip is stopped first, so only one plays and m_previewId always names it.
    StopPreview();
    for (const TransitionChoice& choice : kTransitions) {
        if (choice.type != type)
            continue;
        const platform::Rect frame{0, 0, PreviewFrame::kWidth, PreviewFrame::kHeight};
        // The returned id is what StopPreview later passes to CUIAnimList::Stop.
        m_previewId = CUIAnimList::PlayFilmstrip(m_preview, frame, shell::systemFolderPath(choice.script), nullptr);
    }
}

void CSShowSettingsDlg::StopPreview()
{
    // -1 means no filmstrip is playing.
    if (m_previewId >= 0)
        CUIAnimList::Stop(m_previewId);
    m_previewId = -1;
}

void CSShowSettingsDlg::OnAudioBrowse()
{
    if (!g_dirTree)
        return;
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::OpenOne;
    request.defaultSuffix = "wav";
    request.filter = g_dirTree->GetAudioFilter(false);
    request.startFolder = g_dirTree->GetInitialAudioFolder();
    const platform::FileDialogResult chosen = platform::Services::filePicker().run(this, request);
    if (!chosen.accepted || chosen.files.empty())
        return;
    const std::string& path = chosen.files.front();
    m_audio->setText(QString::fromUtf8(path));
    // The caret moves to the end, so the file name is the part shown in the box.
    m_audio->end(false);
    // The next browse starts in the folder of the file just chosen.
    g_dirTree->SetInitialAudioFolder(platform::folderOf(path));
}

void CSShowSettingsDlg::OnScheduleHelp()
{
    CTextDlg help(kScheduleHelp[0], kScheduleHelp[1], kScheduleHelp[2], this);
    help.exec();
}

void CSShowSettingsDlg::OnHelp()
{
    if (g_dirTree)
        g_dirTree->ShowHelpFile();
}

void CSShowSettingsDlg::StoreShowSettings(bool writeDefaults)
{
    CAssetBucketDB* list = m_workArea ? m_workArea->GetBucket() : nullptr;
    if (!list)
        return;
    // A null tree skips every registry write below; only OK passes true.
    CDirTree* tree = writeDefaults ? g_dirTree : nullptr;
    list->SetName(m_title->text().toStdString());

    // With no transition checked, the stored type stays as it was.
    if (const int type = CheckedType(); type >= 0) {
        list->settings[CAssetBucketDB::kTransitionType] = type;
        if (tree)
            tree->WriteRegDword(constants::kRegSShowTransitionType, uint32_t(type));
    }
    const int transitionMs = SecondsToMs(m_transitionSeconds->text().toStdString());
    const int displayMs = SecondsToMs(m_displaySeconds->text().toStdString());
    list->settings[CAssetBucketDB::kTransitionTime] = transitionMs;
    list->settings[CAssetBucketDB::kDisplayTime] = displayMs;
    const int titles = m_titleSlide->isChecked() ? 1 : 0;
    const int captions = m_captions->isChecked() ? 1 : 0;
    const int dates = m_dates->isChecked() ? 1 : 0;
    list->settings[CAssetBucketDB::kShowTitles] = titles;
    list->settings[CAssetBucketDB::kShowCaptions] = captions;
    list->settings[CAssetBucketDB::kShowPhotoDates] = dates;
    if (tree) {
        tree->WriteRegDword(constants::kRegSShowTransitionTime, uint32_t(transitionMs));
        tree->WriteRegDword(constants::kRegSShowDisplayTime, uint32_t(displayMs));
        tree->WriteRegDword(constants::kRegSShowTitles, uint32_t(titles));
        tree->WriteRegDword(constants::kRegSShowCaptions, uint32_t(captions));
        tree->WriteRegDword(constants::kRegSShowPhotoDates, uint32_t(dates));
    }
    list->SetAudioFile(m_audio->text().toStdString());

    // The range is read back from the label texts, so the bucket keeps exactly what the labels
    // show. ParseMonthDay leaves a value unchanged when the text does not give it.
    ParseMonthDay(m_beginText->text().toStdString(), list->settings[CAssetBucketDB::kBeginMonth],
                  list->settings[CAssetBucketDB::kBeginDay]);
    ParseMonthDay(m_endText->text().toStdString(), list->settings[CAssetBucketDB::kEndMonth],
                  list->settings[CAssetBucketDB::kEndDay]);
    for (int i = 0; i < 7; ++i)
        list->settings[kWeekdays[i].setting] = m_weekdays[i]->isChecked() ? 1 : 0;
    list->timespanFlag = m_timespanOn ? 1 : 0;
}

void CSShowSettingsDlg::OnOK()
{
    // Only OK copies the mosaic settings into the bucket; Quick Save leaves them out.
    StoreShowSettings(true);
    if (CAssetBucketDB* list = m_workArea ? m_workArea->GetBucket() : nullptr) {
        list->settings[CAssetBucketDB::kMosaicTileSize] = g_mosaicSettings.tileSize;
        list->settings[CAssetBucketDB::kMosaicNoise] = g_mosaicSettings.noise;
        list->settings[CAssetBucketDB::kMosaicFrames] = int(g_mosaicSettings.frameCount);
        list->settings[CAssetBucketDB::kMosaicRandomOrder] = g_mosaicSettings.randomOrder ? 1 : 0;
    }
    StopPreview();
    done(kResultOk);
}

// The Cancel button and Escape both end here, so the preview stops on every way out.
void CSShowSettingsDlg::reject()
{
    StopPreview();
    done(kResultCancel);
}

void CSShowSettingsDlg::OnQuickSave()
{
    CAssetBucketDB* list = m_workArea ? m_workArea->GetBucket() : nullptr;
    if (!list || list->GetCount() == 0 || !g_dirTree)
        return;
    bool saved = false;
    {
        // The label is repainted at once because the save below runs without returning to the
        // event loop.
        m_quickSave->setText(text(kSavingText));
        m_quickSave->repaint();
        // The wait cursor lasts until the end of the block, so it is gone before the result
        // message opens.
        const platform::WaitCursor wait(this);
        StoreShowSettings(false);

        const std::string folder = g_dirTree->assetRoot + "/" + g_dirTree->GetFolderName(CDirTree::kSlideshowFolder);
        std::string path = folder + "/" + ShowFileName(list->GetName()) + ".qvr";
        bool go = true;
        // On overwrite, Yes keeps the path, No makes it unique through MakeUniquePath, and Cancel
        // stops without saving or showing a message.
        if (platform::pathExists(path)) {
            const platform::Answer answer = platform::messageBox(this, kOverwriteQuestion, constants::kTitleMain,
                                                                 platform::Buttons::YesNoCancel, platform::Icon::Question);
            if (answer == platform::Answer::No)
                g_dirTree->MakeUniquePath(path);
            go = answer != platform::Answer::Cancel;
        }
        if (go) {
            list->showKind = kShowSlideShow;
            std::error_code ignored;
            // A folder that cannot be created is not reported here; the save that follows then
            // fails and says so.
            std::filesystem::create_directories(folder, ignored);
            saved = m_workArea->SaveAsSlideShowFile(path);
            if (saved) {
                // m_lastSaved is the path shown in the success message.
                m_lastSaved = path;
                // The show joins the collection; an older show of the same file goes.
                CMainAssetDB::PurgeAndSave();
                list->ResolveIcons();
                m_workArea->RemoveThrowAway();
            }
        }
        m_quickSave->setText(text(kQuickSaveText));
        if (!go)
            return;
    }
    if (!saved)
        platform::messageBox(this, kSaveFailed, constants::kTitleMain, platform::Buttons::Ok, platform::Icon::Error);
    else
        platform::messageBox(this, kQuickSaved + m_lastSaved, constants::kTitleMain, platform::Buttons::Ok,
                             platform::Icon::Information);
}

std::string CSShowSettingsDlg::FormatMonthDay(int month, int day)
{
    std::string text;
    // An out-of-range month leaves only the day: month 0 with day 5 gives "5".
    if (month >= 1 && month <= 12)
        text = std::string(kMonthNames[month - 1]) + " ";
    if (day >= 1 && day <= 31)
        text += std::to_string(day);
    return text;
}

void CSShowSettingsDlg::ParseMonthDay(const std::string& text, int& month, int& day)
{
    for (int m = 0; m < 12; ++m) {
        // The text is matched on its leading month name: "September 30" gives month 9.
        if (text.compare(0, std::strlen(kMonthNames[m]), kMonthNames[m]) == 0) {
            month = m + 1;
            break;
        }
    }
    const size_t digit = text.find_first_of("0123456789");
    if (digit == std::string::npos)
        return;
    int value = 0;
    // Reading stops once the value passes 31, and such a value is dropped. "30" gives 30, while
    // "123" leaves day unchanged.
    for (size_t i = digit; i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= 31; ++i)
        value = value * 10 + (text[i] - '0');
    if (value <= 31)
        day = value;
}

std::string CSShowSettingsDlg::FilterSeconds(const std::string& text, double maximum)
{
    std::string kept;
    bool point = false;
    // Digits are kept up to the first other character, with at most one point and one digit after
    // it: "12.34" gives "12.3", and "1a2" gives "1".
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            kept += c;
            // One digit after the point, and nothing after it.
            if (point)
                break;
        } else if (c == '.' && !point) {
            kept += c;
            point = true;
        } else {
            break;
        }
    }
    // An empty box or a lone point is passed back as is, so the user can go on typing.
    if (kept.empty() || kept == ".")
        return kept;
    // A value above the maximum is replaced by the maximum written with one decimal.
    if (secondsOf(kept) > maximum)
        return formatSeconds(maximum);
    return kept;
}

int CSShowSettingsDlg::SecondsToMs(const std::string& text)
{
    const double seconds = secondsOf(text);
    // Zero, negative or unreadable text gives 0 ms.
    if (!(seconds > 0))
        return 0;
    // Both times are capped at kMaxDisplaySeconds and rounded: "2.5" gives 2500.
    return int(std::lround(std::min(seconds, kMaxDisplaySeconds) * 1000.0));
}

std::string CSShowSettingsDlg::ShowFileName(const std::string& title)
{
    std::string name = title;
    safenames::replaceForbiddenCharacters(name);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters become spaces.
        if (u < 0x20 || u == 0x7F)
            c = ' ';
    }
    // A leading point would hide the file from the collection's scans.
    const size_t start = name.find_first_not_of(". ");
    name = start == std::string::npos ? std::string() : name.substr(start);
    // The name is cut to the length utf8SafeLength gives for the 200-byte limit, and trailing
    // spaces are then trimmed.
    name.resize(platform::utf8SafeLength(name, kMaxFileNameBytes));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // A title that cleans down to nothing saves as "Slideshow".
    return name.empty() ? std::string("Slideshow") : name;
}
