/*
 * Builds the small notice window: frameless, kept above other windows, painted with the screens'
 * panel and text colours, and holding one centred, bold, word-wrapped label inside a margin of
 * three grid steps. showInFront puts it up on request.
 */
#include "shell/CInterModeDlg.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/Look.h"

CInterModeDlg::CInterModeDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("162"));
    setModal(false);
    // 152 x 96 dialog units.
    setFixedSize(228, 156);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, look::qColour(look::kPanel));
    palette.setColor(QPalette::WindowText, look::qColour(look::kText));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* text = new QLabel(QString::fromLatin1(kText), this);
    QFont font(QString::fromLatin1(look::kTypeface));
    font.setPixelSize(look::kTextTitle - 2);
    font.setBold(true);
    text->setFont(font);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(look::kGrid * 3, look::kGrid * 3, look::kGrid * 3, look::kGrid * 3);
    layout->addWidget(text);
}

// repaint() paints synchronously, unlike update(), which only queues a paint event; raise() comes
// first so the window is on top when it paints.
void CInterModeDlg::showInFront()
{
    show();
    raise();
    repaint();
}
