#pragma once

#include <QPoint>

#include <memory>

namespace platform {

// What a pump loop does with input while it runs.
enum class PumpPolicy {
    Plain,        // every event goes where it would go anyway
    NoteEscape,   // Escape pressed is noted; the key still reaches its window
    SwallowKeys,  // a key press is noted and taken away from the windows
    EndOnInput,   // a screen-saver show: any key down or up, or the pointer moving past the
                  // limit from where it was, asks the show to end; those events are taken away
};

// A loop that runs inside a handler and pumps the event queue itself between its steps.
// The scope counts how deeply loops nest on this thread (dialogs then end only through their
// close code) and, for its policy, watches the input of the whole application, except the
// input of a dialog that runs its own event loop from inside this one.
//
//     PumpScope scope(PumpPolicy::NoteEscape);
//     while (!finished() && dialog.closeCode() == 0 && !scope.escapeSeen()) {
//         step();
//         scope.pumpOnce();
//     }
class PumpScope {
public:
    // moveLimit: for EndOnInput, a pointer move ends the show when it goes more than this many
    // pixels from the origin in x or in y. The origin is where the pointer is now.
    explicit PumpScope(PumpPolicy policy = PumpPolicy::Plain, int moveLimit = 4);
    ~PumpScope();
    PumpScope(const PumpScope&) = delete;
    PumpScope& operator=(const PumpScope&) = delete;

    // Delivers what is queued without waiting for more. Does nothing while a window paints:
    // no loop runs inside a paint.
    void pumpOnce();

    PumpPolicy policy() const { return m_policy; }
    bool escapeSeen() const;
    bool keySeen() const;
    // The virtual-key code of the last key taken away (SwallowKeys), 0 for none.
    int lastKey() const;
    bool endRequested() const;
    // Forgets what was noted.
    void clearInput();
    // Where pointer moves are measured from (EndOnInput).
    void setPointerOrigin(QPoint globalPosition);

    // Loops running on this thread now.
    static int depth();

private:
    class Filter;
    PumpPolicy m_policy;
    std::unique_ptr<Filter> m_filter;  // installed on the application while the scope lives
};

}  // namespace platform
