/*
 * Builds a small modal dialog with two wrapped texts at the left and Cancel above OK at the right.
 * OK accepts and Cancel rejects, so exec returns QDialog::Accepted or QDialog::Rejected.
 */
#include "shows/CDlgAddSShowToDB.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CDlgAddSShowToDB::CDlgAddSShowToDB(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(kTitle));
    // 193 x 71 dialog units: the texts at the left, Cancel above OK at the right.
    auto* items = new QLabel(QString::fromUtf8(kItemsText));
    auto* topic = new QLabel(QString::fromUtf8(kTopicText));
    for (QLabel* label : {items, topic}) {
        label->setWordWrap(true);
        // A width of forty average characters makes the texts wrap into lines instead of widening
        // the dialog.
        label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 40);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("2"));
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(22, 22, 18, 18);
    layout->setHorizontalSpacing(24);
    layout->setVerticalSpacing(16);
    layout->addWidget(items, 0, 0);
    layout->addWidget(topic, 1, 0);
    layout->addWidget(cancel, 0, 1, Qt::AlignBottom);
    layout->addWidget(ok, 1, 1, Qt::AlignBottom);
    // Column 0 takes all the extra width, so the buttons keep their size at the right.
    layout->setColumnStretch(0, 1);
    // OK starts with focus and is the default button, so Enter accepts the dialog.
    ok->setFocus();
}
