/*
 * Opens the image or video editor for a request's item and reports the dialog's result and
 * copy-only choice.
 */
#include "choose/EditorOpeners.h"

#include "choose/CEditDlg.h"
#include "choose/CVidEditDlg.h"
#include "collection/CAssetBase.h"

namespace choose {

shell::EditResult runImageEditor(const shell::EditRequest& request)
{
    shell::EditResult out;
    // Without an item no dialog opens and the default result comes back.
    if (!request.item)
        return out;
    CEditDlg editor(request.item, request.owner);
    editor.SetCopyOnlyRequest(request.copyOnlyRequest);
    out.result = editor.exec();
    if (out.result == CEditDlg::kResultOk) {
        // The image editor's edited item is copied into the request's item only on OK and only
        // when one exists; the video dialog writes the item itself.
        if (const CAssetBase* edited = editor.GetEditedItem())
            request.item->CopyFrom(*edited);
        out.copyOnly = editor.CopyOnlyResult();
    }
    return out;
}

shell::EditResult runVideoEditor(const shell::EditRequest& request)
{
    shell::EditResult out;
    if (!request.item)
        return out;
    CVidEditDlg preview(request.item, request.item->path, request.owner);
    preview.SetCopyOnlyRequest(request.copyOnlyRequest);
    out.result = preview.exec();
    if (out.result == CVidEditDlg::kResultOk)
        out.copyOnly = preview.CopyOnlyResult();
    return out;
}

}  // namespace choose
