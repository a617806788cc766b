#pragma once

class CInterModeDlg;
class QWidget;

namespace choose {

// The CHOOSE screen as the mode loop opens it: modally over the owner, the inter-mode window
// hidden once the screen shows its own progress. On return the judged items are filed and, for
// a new show, the hand-off list is written. Returns the dialog's result.
int runChooseScreen(QWidget* owner, CInterModeDlg* interMode);

}  // namespace choose
