#pragma once

#include <QWidget>

#include "imaging/Img32.h"

// The screen saver's preview: the screen-saver picture, scaled to fill a window the host gives (the small monitor of a screen-saver settings dialog).
class CDlgPreview : public QWidget {
public:
    explicit CDlgPreview(QWidget* parent = nullptr);
    ~CDlgPreview() override;

    const Img32& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadPicture();

    Img32 m_picture;
    bool m_loaded = false;
};
