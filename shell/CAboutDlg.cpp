/*
 * Builds the About box as two labels above a button box in one vertical layout, and wires its two
 * buttons: the link button calls OnMakerLink, which asks the global directory tree to open the
 * maker's About page, and OK ends the dialog with result 1.
 */
#include "shell/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "collection/CDirTree.h"
#include "imaging/Constants.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("About Quorvane"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("<b>Quorvane</b> Version 1.0"), this);
    auto* detail = new QLabel(QStringLiteral("Your photos and videos, filed, rated and shown.\n"
                                             "Copyright (C) Zentrova. All rights reserved."),
                              this);
    layout->addWidget(name);
    layout->addWidget(detail);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* link = buttons->addButton(QStringLiteral("Visit Zentrova on the web"), QDialogButtonBox::ActionRole);
    // Buttons are named by number: the link button by its class constant, OK by "1", the value its
    // click passes to done.
    link->setObjectName(QString::number(kMakerLinkButton));
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    layout->addWidget(buttons);
    connect(link, &QPushButton::clicked, this, [this] { OnMakerLink(); });
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
}

void CAboutDlg::OnMakerLink()
{
    // Without the directory tree the click does nothing.
    if (g_dirTree)
        g_dirTree->OpenDocument(g_dirTree->MakerWebPage(constants::kWebPathAbout));
}
