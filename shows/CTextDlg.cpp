/*
 * Builds a help box of three word-wrapped texts stacked top to bottom, each label named by its
 * control id, with an OK button at the bottom right that ends the box.
 */
#include "shows/CTextDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

CTextDlg::CTextDlg(const std::string& first, const std::string& second, const std::string& third, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Help"));
    auto* layout = new QVBoxLayout(this);
    // Each text is paired with the object name its label gets, so the labels keep the order first,
    // second, third; the pointers are used only inside this constructor.
    const std::pair<const std::string*, int> texts[] = {{&first, 1139}, {&second, 1140}, {&third, 1147}};
    for (const auto& [text, id] : texts) {
        auto* label = new QLabel(QString::fromUtf8(*text));
        label->setObjectName(QString::number(id));
        label->setWordWrap(true);
        label->setMinimumWidth(360);
        layout->addWidget(label);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    // OK ends with 1, the same result reject gives, so a caller cannot tell OK from closing the
    // box.
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    layout->addLayout(row);
}
