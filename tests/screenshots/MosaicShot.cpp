// The photo mosaic of the collection's first picture, built to the end on screen.

#include "Screenshots.h"

#include <memory>

#include "collection/CAssetBase.h"
#include "platform/Services.h"
#include "shows/CEffectDlg.h"

namespace {

// The mosaic warns about a small collection; the shot answers the box and goes on.
class AnswerOk final : public platform::MessageBoxService {
public:
    platform::Answer show(QWidget*, const std::string&, const std::string&, platform::Buttons,
                          platform::Icon) override
    {
        return platform::Answer::Ok;
    }
};

QImage shootMosaic(screenshots::ShotContext& context)
{
    const CAssetBase* target = nullptr;
    for (CAssetBase* item : context.items()) {
        if (item->GetType() == CAssetBase::kTypeImage) {
            target = item;
            break;
        }
    }
    platform::Services::setMessageBox(std::make_unique<AnswerOk>());
    CEffectDlg mosaic(nullptr, CEffectDlg::Variant::Main);
    mosaic.SetTargetPicture(target);
    mosaic.show();
    context.settle(50);
    mosaic.Start();
    while (mosaic.building())
        mosaic.StepFrame();
    QImage shot = context.capture(mosaic);
    platform::Services::setMessageBox(nullptr);
    mosaic.reject();
    return shot;
}

}  // namespace

QUORVANE_SCREENSHOT("mosaic", shootMosaic);
