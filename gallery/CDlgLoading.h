#pragma once

#include <QDialog>

class QLabel;

// The window that stands in front while the gallery loads: a picture filling it and, centred,
// the progress text that the scene file gives (control 1008). It has no caption and is shown
// modeless; every new text is painted at once, as loading runs on the interface thread.
class CDlgLoading : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTextControl = 1008;

    explicit CDlgLoading(QWidget* parent = nullptr);

    void SetProgressText(const QString& text);
    QString progressText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text = nullptr;
};
