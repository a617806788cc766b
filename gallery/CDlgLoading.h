#pragma once

#include <QDialog>

class QLabel;
class QPainter;
class QWindow;

// The window that stands in front while the gallery loads: a picture filling it and, centred,
// the progress text that the scene file gives (control 1008). It has no caption and is shown
// modeless over the gallery's window; the load lets it paint between its steps, and every new
// text is painted at once. Escape or a close does not hide it: it asks the load to stop, which
// ends the gallery.
class CDlgLoading : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTextControl = 1008;

    explicit CDlgLoading(QWidget* parent = nullptr);

    // Shows it, kept above the owner (it is placed as every dialog is).
    void ShowOver(QWindow* owner);
    void SetProgressText(const QString& text);
    QString progressText() const;

    // Whether it has painted since it was shown.
    bool hasPainted() const { return m_painted; }
    // Whether Escape or a close asked the load to stop.
    bool stopAsked() const { return m_stopAsked; }

public slots:
    void reject() override;

signals:
    void firstPainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void paintGround(QPainter& p);

    QLabel* m_text = nullptr;
    bool m_painted = false;
    bool m_stopAsked = false;
};
