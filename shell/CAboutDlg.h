#pragma once

#include <QDialog>

// The program's About box: the product's name, version and maker, an OK button and a button
// that opens the maker's About page in the browser (button 1007). Shared by the main screen and
// the gallery.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMakerLinkButton = 1007;

    explicit CAboutDlg(QWidget* parent = nullptr);

    // Opens the maker's About web page (an address from the settings).
    void OnMakerLink();
};
