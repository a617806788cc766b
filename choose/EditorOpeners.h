#pragma once

#include "shell/ScreenOpeners.h"

namespace choose {

// The editors as the screen-opener table runs them: modally over the request's owner; on OK
// the request's item takes the edited copy (edits, rank, topic and caption).
shell::EditResult runImageEditor(const shell::EditRequest& request);
// The video preview over the item's file; on OK the item holds the new rank, topic and caption.
shell::EditResult runVideoEditor(const shell::EditRequest& request);

}  // namespace choose
