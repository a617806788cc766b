// The image editor over a picture of the fixture collection, with automatic correction on,
// the zoom tool chosen and a help tip in its panel.

#include "Screenshots.h"

#include <QCheckBox>
#include <QPushButton>

#include <memory>

#include "choose/CEditDlg.h"
#include "collection/CAssetBase.h"
#include "shell/CHelpSystem.h"

namespace {

QImage shootImageEditor(screenshots::ShotContext& context)
{
    const std::vector<CAssetBase*> items = context.items();
    if (items.empty())
        return {};
    auto help = std::make_unique<CHelpSystem>();
    g_helpSystem = help.get();
    QImage shot;
    {
        // The picture view at the size the screens open it with.
        CEditDlg editor(items.front());
        editor.show();
        if (auto* autoCorrect = editor.findChild<QCheckBox*>(QStringLiteral("1019")))
            autoCorrect->click();
        if (auto* zoom = editor.findChild<QPushButton*>(QStringLiteral("1021")))
            zoom->click();
        shot = context.capture(editor);
    }
    g_helpSystem = nullptr;
    return shot;
}

}  // namespace

QUORVANE_SCREENSHOT("image-editor", shootImageEditor);
