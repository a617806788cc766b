/*
 * Builds the "How to play file" box, in which the caller reads choice after exec. Each radio
 * button's object name is its control id, which is how button() finds it, and a click on a button
 * stores that button's Choice value in choice. Slide show starts checked. The mosaic button is
 * disabled below kMosaicItems items, so a count of -1 (no database) disables it too.
 */
#include "standalone/CHowToPlayDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CHowToPlayDlg::CHowToPlayDlg(int collectionItems, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("How to play file"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(addChoice(kIdMosaic, "Play file as a Photo Mosaic", kPhotoMosaic));
    layout->addWidget(addChoice(kIdTileGame, "Play file as a Tile Game", kTileGame));
    layout->addWidget(addChoice(kIdSlideShow, "Play file as a Slideshow", kSlideShow));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(kIdOk));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(1); });
    layout->addWidget(buttons);

    // Checking a button from code does not emit clicked, so choice is set by hand to match.
    button(kIdSlideShow)->setChecked(true);
    choice = kSlideShow;
    button(kIdMosaic)->setEnabled(collectionItems >= kMosaicItems);
    // The buttons alone make a narrow box whose title the window manager cuts short.
    setMinimumWidth(TitleBarWidth(windowTitle()));
}

int CHowToPlayDlg::TitleBarWidth(const QString& title)
{
    QFont font = QApplication::font();
    // Bold, as the width is measured for a title bar's font.
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The room is kTitleBarRoom (8) line heights beyond the title's own advance, for the icon and
    // the buttons.
    return metrics.horizontalAdvance(title) + kTitleBarRoom * metrics.height();
}

QRadioButton* CHowToPlayDlg::addChoice(int id, const char* text, Choice value)
{
    auto* radio = new QRadioButton(QString::fromUtf8(text), this);
    radio->setObjectName(QString::number(id));
    connect(radio, &QRadioButton::clicked, this, [this, value] { choice = value; });
    return radio;
}

QRadioButton* CHowToPlayDlg::button(int id) const { return findChild<QRadioButton*>(QString::number(id)); }
