/*
 * Connects an item's edit list to the CXForm family. Cloning and reading pass through
 * CreateXForm's type check. Writing and dumping hand off to the edit's own Save and Dump.
 */
#include "collection/AssetEdits.h"

#include "imaging/XForm.h"
#include "platform/ByteStream.h"

namespace assetedits {

std::unique_ptr<CXFormBase> clone(const CXFormBase& edit)
{
    // A type that CreateXForm cannot make yields null, and CopyEditsFrom then skips that edit.
    if (!CreateXForm(edit.GetType()))
        return nullptr;
    return edit.Clone();
}

void readList(platform::ByteReader& in, int32_t count, std::vector<std::unique_ptr<CXFormBase>>& edits)
{
    // The count is checked before any record is read, so a bad count fails the reader instead of
    // being read as edits.
    if (count > kMaxEditsPerItem) {
        in.fail("more edits than an item may carry");
        return;
    }
    if (count < 0) {
        in.fail("a negative edit count");
        return;
    }
    for (int32_t i = 0; i < count && in.ok(); ++i) {
        // An id that names no edit stands for nothing: the next word is the next edit's id.
        auto edit = CreateXForm(in.i32());
        // An edit whose Load fails, or that leaves the reader failed, is dropped; the loop then
        // stops on the reader's state.
        if (edit && edit->Load(in) && in.ok())
            edits.push_back(std::move(edit));
    }
}

void write(const CXFormBase& edit, platform::ByteWriter& out) { edit.Save(out); }

void dump(const CXFormBase& edit, std::string& line)
{
    line += ' ';
    line += XFormDumpName(edit.GetType());
    edit.Dump(line);
}

}  // namespace assetedits
