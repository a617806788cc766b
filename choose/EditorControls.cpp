/*
 * Builds the controls the image and video editors share: named buttons, rank radios, a topic box
 * that cleans its own text, and the help tip panel. RankRadios keeps one radio per rank value so
 * check can set the one to show. HelpTip's panel leaves tip display to the global help system,
 * driven by the panel's timer and the animation-ended message.
 */
#include "choose/EditorControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <vector>

#include "choose/EditorArt.h"
#include "choose/InputSurface.h"
#include "choose/TopicText.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "platform/Services.h"
#include "platform/WindowMessages.h"
#include "shell/CHelpSystem.h"
#include "shell/Look.h"

namespace choose {

namespace {

// The tip sits on a panel of the dialogs' look, in the panel's colour.
constexpr uint32_t kTipFill = look::kPanel;
constexpr int kBadgeSide = 24;

// Without a help system no tip is shown.
void showTip(InputSurface* tip)
{
    if (g_helpSystem)
        g_helpSystem->ShowTip(tip);
}

}  // namespace

QPushButton* plainButton(const char* text, int id)
{
    auto* b = named(new QPushButton(QString::fromUtf8(text)), id);
    // Not auto-default, so focus on the button does not make Enter press it.
    b->setAutoDefault(false);
    return b;
}

QGroupBox* RankRadios::build(const int (&ids)[kRankCount], const char* const (&texts)[kRankCount], QWidget* receiver,
                             std::function<void(int rank)> chosen)
{
    auto* group = new QGroupBox(QStringLiteral("Rank"));
    auto* grid = new QGridLayout(group);
    int cell = 0;
    // Texts and ids are indexed by rank value, not by position; cells fill two to a row, so cell 0
    // goes to (0,0), 1 to (0,1) and 2 to (1,0).
    for (int rank : {kRankUnranked, kRankOneStar, kRankTwoStars, kRankThreeStars, kRankBlueRibbon, kRankThrowAway}) {
        auto* radio = named(new QRadioButton(QString::fromUtf8(texts[rank])), ids[rank]);
        radio->setIcon(rankIcon(rank));
        radio->setIconSize(QSize(kBadgeSide, kBadgeSide));
        radio->setToolTip(QString::fromUtf8(kRankNames[rank]));
        m_radios[rank] = radio;
        grid->addWidget(radio, cell / 2, cell % 2);
        ++cell;
        // The rank is captured by value, so each radio reports its own rank.
        QObject::connect(radio, &QRadioButton::clicked, receiver, [chosen, rank] { chosen(rank); });
    }
    return group;
}

void RankRadios::check(int rank)
{
    // A checked radio of an exclusive set cannot be unchecked while it is exclusive.
    for (QRadioButton* radio : m_radios) {
        if (!radio)
            continue;
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    if (rank >= 0 && rank < kRankCount && m_radios[rank])
        m_radios[rank]->setChecked(true);
}

QComboBox* makeTopicBox(int id, QWidget* dialog, const char* caption)
{
    QComboBox* box = named(new QComboBox, id);
    box->setEditable(true);
    // Typed text stays in the edit field; it is never added to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Putting the cleaned text back edits the box again: that change is not cleaned twice.
    auto cleaning = std::make_shared<bool>(false);
    // The flag is shared, so it outlives this function and every copy of the lambda sees the same
    // value.
    QObject::connect(box, &QComboBox::editTextChanged, dialog, [box, dialog, caption, cleaning](const QString& text) {
        if (*cleaning)
            return;
        std::string topic = text.toStdString();
        // Only when cleanTopicText returns true does the message show and the edit text get
        // replaced.
        if (!cleanTopicText(topic))
            return;
        *cleaning = true;
        platform::messageBox(dialog, forbiddenTopicMessage(), caption);
        box->setEditText(qs(topic));
        *cleaning = false;
    });
    return box;
}

void addCollectionTopics(QComboBox& box)
{
    // With no main database the box keeps only the items it already has.
    if (!g_mainDB)
        return;
    std::vector<std::string> topics;
    g_mainDB->GetTopics(topics);
    for (const std::string& topic : topics) {
        if (!topic.empty())
            box.addItem(qs(topic));
    }
}

HelpTip::HelpTip(QSize size, int category, int timerId)
    : m_window(new InputSurface), m_category(category), m_timerId(timerId)
{
    m_window->setObjectName(QStringLiteral("helpTip"));
    m_window->setFixedSize(size);
    m_window->surface().fill(look::qColour(kTipFill));
    InputSurface* tip = m_window;
    // Ticks of other timer ids are ignored; on its own id the panel picks a fresh item from its
    // category and shows it.
    m_window->timerTicked = [tip, category, timerId](int id) {
        if (id == timerId && g_helpSystem) {
            g_helpSystem->PickItem(-1, category);
            showTip(tip);
        }
    };
    m_window->messageArrived = [tip](const platform::WindowMessage& message) {
        // When a tip's animation ends the tip is shown again.
        if (message.message() == platform::kWmUser201AnimationEnded)
            showTip(tip);
    };
}

void HelpTip::start() const
{
    if (!g_helpSystem)
        return;
    // Rect and colour are set before the first pick and show, and the repeating change timer
    // starts last, at the global help duration.
    g_helpSystem->SetTipRect(platform::Rect{0, 0, m_window->width(), m_window->height()}, m_window);
    g_helpSystem->SetTipColor(m_window, look::red(kTipFill), look::green(kTipFill), look::blue(kTipFill));
    g_helpSystem->PickItem(-1, m_category);
    showTip(m_window);
    m_window->timers().set(m_timerId, g_helpDuration);
}

}  // namespace choose
