#pragma once

#include <QDialog>

#include <string>

// A small box of three texts (control ids 1139, 1140 and 1147) and OK: the settings dialog's
// schedule help.
class CTextDlg : public QDialog {
public:
    CTextDlg(const std::string& first, const std::string& second, const std::string& third,
             QWidget* parent = nullptr);

    // OK and closing both end the box with 1.
    void reject() override { done(1); }
};
