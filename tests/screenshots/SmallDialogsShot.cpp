// The small dialogs the screens open over themselves: the About box, the schedule's help box
// over the slide-show settings, and a message box (the topic boxes' warning) over the image
// editor. Each stands where the program places it.

#include "Screenshots.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "choose/CEditDlg.h"
#include "choose/TopicText.h"
#include "collection/CAssetBase.h"
#include "platform/Services.h"
#include "shell/CAboutDlg.h"
#include "shell/CBucketDisplay.h"
#include "shows/CSShowSettingsDlg.h"

namespace {

// Takes the picture of the modal box that opening opens, then closes the box.
QImage captureModal(screenshots::ShotContext& context, const std::function<void()>& opening)
{
    QImage shot;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shot = context.capture(*box);
            box->close();
        }
    });
    opening();
    return shot;
}

QImage shootAbout(screenshots::ShotContext& context)
{
    CAboutDlg about;
    return context.capture(about);
}

QImage shootScheduleHelp(screenshots::ShotContext& context)
{
    CBucketDisplay workArea;
    for (CAssetBase* item : context.items())
        workArea.Add(*item);
    CSShowSettingsDlg settings(&workArea);
    context.capture(settings, 50);
    auto* help = settings.findChild<QPushButton*>(QStringLiteral("1138"));
    return help ? captureModal(context, [help] { help->click(); }) : QImage();
}

QImage shootMessageBox(screenshots::ShotContext& context)
{
    const std::vector<CAssetBase*> items = context.items();
    if (items.empty())
        return {};
    CEditDlg editor(items.front());
    context.capture(editor, 50);
    return captureModal(context, [&editor] {
        platform::messageBox(&editor, choose::forbiddenTopicMessage(), "Edit your image", platform::Buttons::Ok,
                             platform::Icon::Warning);
    });
}

}  // namespace

QUORVANE_SCREENSHOT("about", shootAbout);
QUORVANE_SCREENSHOT("schedule-help", shootScheduleHelp);
QUORVANE_SCREENSHOT("message-box", shootMessageBox);
