#pragma once

class CBucketDisplay;
class QWidget;

namespace output {

// Runs the save-and-share dialog over the work area, for shell::screenOpeners().saveAndShare:
// 1 after "Done", 2 when it was closed otherwise.
int runSaveAndShare(CBucketDisplay* workArea, QWidget* owner);

}  // namespace output
