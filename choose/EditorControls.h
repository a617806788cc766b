#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <string>

#include "collection/Rank.h"
#include "shell/DialogControls.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

namespace choose {

class InputSurface;

// The pieces the image editor and the video editor both build from standard controls: controls
// whose object name is their control id, the rank radios, the topic box and the help tip panel.

// The widget, its object name set to the control id.
using shell::named;

// A push button with the text and id that Enter never presses unless it is made the default.
QPushButton* plainButton(const char* text, int id);

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

// One radio for each rank but old_FiveStars, two to a row in a group "Rank", each with the
// rank's badge and name; clicking one calls chosen with its rank.
class RankRadios {
public:
    QGroupBox* build(const int (&ids)[kRankCount], const char* const (&texts)[kRankCount], QWidget* receiver,
                     std::function<void(int rank)> chosen);
    // Checks the rank's radio alone; a rank without one leaves them all unchecked.
    void check(int rank);

private:
    QRadioButton* m_radios[kRankCount] = {};  // by rank value; old_FiveStars has none
};

// An editable topic box named by its id, offering the collection's topics. Text typed into it
// is cleaned of the characters a topic cannot hold at once, with a message box under the
// dialog's caption saying which they are.
QComboBox* makeTopicBox(int id, QWidget* dialog, const char* caption);
// Adds the collection's topics (never the empty one) to the box's list.
void addCollectionTopics(QComboBox& box);

// The help tip of an editor: a panel in the dialogs' look whose tips come from one help
// category, a new one every help duration.
class HelpTip {
public:
    // Makes the panel (object name "helpTip"); the dialog's layout takes it.
    HelpTip(QSize size, int category, int timerId);

    InputSurface* window() const { return m_window; }
    // Shows a first tip and starts the changes; called once, when the dialog first shows.
    void start() const;

private:
    InputSurface* m_window;
    int m_category;
    int m_timerId;
};

}  // namespace choose
