#pragma once

#include <QDialog>

class QRadioButton;

// "How to play file": the stand-alone player asks how a show file plays. Each control's object
// name is its control id: radio buttons 1000 (photo mosaic), 1001 (tile game), 1002 (slide
// show, chosen at the start) and OK 1. The mosaic needs the collection's pictures and is
// offered only when the collection holds at least kMosaicItems items.
//
// The choice is whatever button was clicked last, however the dialog is closed.
class CHowToPlayDlg : public QDialog {
public:
    enum Choice : int { kPhotoMosaic = 1, kTileGame = 2, kSlideShow = 3 };
    static constexpr int kMosaicItems = 10;
    static constexpr int kIdMosaic = 1000;
    static constexpr int kIdTileGame = 1001;
    static constexpr int kIdSlideShow = 1002;
    static constexpr int kIdOk = 1;

    // collectionItems: the collection database's items, or -1 when there is no database.
    explicit CHowToPlayDlg(int collectionItems, QWidget* parent = nullptr);

    int choice = kSlideShow;

    QRadioButton* button(int id) const;

    // How wide a window must be for a window manager to write the whole title in its title bar
    // (bold, beside the window's icon and buttons): the title and kTitleBarRoom lines' height.
    static constexpr int kTitleBarRoom = 8;
    static int TitleBarWidth(const QString& title);

private:
    QRadioButton* addChoice(int id, const char* text, Choice value);
};
