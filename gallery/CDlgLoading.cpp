/*
 * Draws the loading window and keeps it up. paintGround fills a gradient, outlines the edge, draws
 * a row of four small frames (the second one filled) and two centred lines of text, while a label
 * made in the constructor carries the progress text above that ground. ShowOver ties the window to
 * its owner and clears the painted flag, so paintEvent emits firstPainted once per showing. reject
 * and closeEvent only set the stop flag, so the dialog never hides itself on Escape or a close.
 */
#include "gallery/CDlgLoading.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The template's 400 x 158 dialog units.
constexpr int kWidth = 600;
constexpr int kHeight = 257;

}  // namespace

CDlgLoading::CDlgLoading(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("130"));
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    // Three parts of stretch above the label and one below put the progress text well under the
    // middle, below the painted title lines.
    layout->addStretch(3);
    m_text = new QLabel(QStringLiteral("50%"), this);
    m_text->setObjectName(QString::number(kTextControl));
    m_text->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(22);
    m_text->setFont(font);
    m_text->setStyleSheet(QStringLiteral("color: #D8DCE1; background: transparent;"));
    layout->addWidget(m_text);
    layout->addStretch(1);
}

void CDlgLoading::ShowOver(QWindow* owner)
{
    if (owner) {
        // winId() creates the native window; without it windowHandle() is null and the transient
        // parent cannot be set.
        winId();
        if (QWindow* own = windowHandle())
            own->setTransientParent(owner);
    }
    m_painted = false;
    show();
}

void CDlgLoading::reject() { m_stopAsked = true; }

void CDlgLoading::closeEvent(QCloseEvent* event)
{
    m_stopAsked = true;
    event->ignore();
}

void CDlgLoading::SetProgressText(const QString& text)
{
    m_text->setText(text);
    // repaint rather than update: the new text is painted at once, even while the caller keeps the
    // event loop busy with its load.
    if (isVisible())
        repaint();
}

QString CDlgLoading::progressText() const { return m_text->text(); }

void CDlgLoading::paintEvent(QPaintEvent*)
{
    {
        // The painter lives in its own scope and ends before the signal, so no slot of
        // firstPainted runs while it is still active on the widget.
        QPainter p(this);
        paintGround(p);
    }
    if (!m_painted) {
        m_painted = true;
        emit firstPainted();
    }
}

void CDlgLoading::paintGround(QPainter& p)
{
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0.0, QColor(0x2A, 0x2F, 0x36));
    ground.setColorAt(1.0, QColor(0x1F, 0x23, 0x29));
    p.fillRect(rect(), ground);
    p.setPen(QColor(0x3A, 0x40, 0x48));
    // The -1 adjustment keeps the one-pixel outline's right and bottom edges inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // A row of small frames, the gallery's sign.
    p.setRenderHint(QPainter::Antialiasing);
    const int frameWidth = 70;
    const int gap = 24;
    // Four 70-pixel frames and three 24-pixel gaps take 352 pixels; on the 600-pixel width the row
    // starts at (600 - 352) / 2 = 124.
    const int left = (width() - (4 * frameWidth + 3 * gap)) / 2;
    for (int i = 0; i < 4; ++i) {
        const QRectF frame(left + i * (frameWidth + gap), 40, frameWidth, 52);
        p.setPen(QPen(QColor(0x9A, 0xA3, 0xAD), 2));
        p.setBrush(i == 1 ? QColor(0x3D, 0x8B, 0xFD) : QColor(0x2A, 0x2F, 0x36));
        p.drawRoundedRect(frame, 3, 3);
    }
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0xD8, 0xDC, 0xE1));
    p.drawText(QRect(0, 110, width(), 40), Qt::AlignCenter, QStringLiteral("Quorvane Gallery"));
    QFont line(QStringLiteral("Liberation Sans"));
    line.setPixelSize(14);
    p.setFont(line);
    p.setPen(QColor(0x9A, 0xA3, 0xAD));
    p.drawText(QRect(0, 146, width(), 24), Qt::AlignCenter, QStringLiteral("Hanging the pictures..."));
}
