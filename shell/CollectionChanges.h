#pragma once

#include <QObject>

namespace shell {

// The news that the collection's items moved or went while a screen stood open: the options
// dialog's clean, import and unprocessing change the collection under the screens that opened
// it and under the main window hidden behind them. Whoever changed it announces it once its
// work is over; every screen that shows collection items listens and builds what it shows anew
// from the collection (the database and the files on disk), so that no screen keeps an item
// whose file is gone.
//
//     connect(&shell::collectionChanges(), &shell::CollectionChanges::changed, this,
//             [this] { RebuildFromCollection(); }, Qt::QueuedConnection);
//
// Listen queued: the news comes while the dialog that caused it is closing, and a rebuild
// that loads or pumps events belongs to the screen's own turn of its event loop.
class CollectionChanges final : public QObject {
    Q_OBJECT

public:
    // Tells every listener; each announcement is one changed() signal.
    void announce();
    // How many times the collection was announced changed in this run.
    int announcements() const { return m_count; }

signals:
    void changed();

private:
    int m_count = 0;
};

// The process-wide announcer.
CollectionChanges& collectionChanges();

}  // namespace shell
