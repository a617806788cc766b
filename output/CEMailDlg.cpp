/*
 * Builds the e-mail dialog's controls and hands their texts out as plain strings. The constructor
 * lays out the hint, the three fields and the button row, and wires Send to accept, Cancel to
 * reject and Help to OnHelp. accept copies the fields into the public strings before ending with
 * kResultOk, so those strings hold the typed text only after Send.
 */
#include "output/CEMailDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "collection/CDirTree.h"
#include "shell/DialogControls.h"

namespace {

constexpr const char* kTitle = "Email Slideshows";
constexpr const char* kHint =
    "Your selection will be automatically saved and attached.\nType the exact e-mail addresses.";

using shell::named;

}  // namespace

CEMailDlg::CEMailDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* hint = named(new QLabel(QString::fromUtf8(kHint)), 1113);
    hint->setWordWrap(true);
    m_recipients = named(new QPlainTextEdit, 1025);
    m_recipients->setTabChangesFocus(true);
    m_recipients->setMinimumWidth(360);
    // Three text lines plus 12 pixels of frame: at a line spacing of 16 the field stands 60 pixels
    // high, so several recipients show before it scrolls.
    m_recipients->setFixedHeight(m_recipients->fontMetrics().lineSpacing() * 3 + 12);
    m_subject = named(new QLineEdit, 1072);
    m_message = named(new QPlainTextEdit, 1111);
    m_message->setTabChangesFocus(true);
    m_message->setMinimumHeight(m_message->fontMetrics().lineSpacing() * 8);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("To:"), m_recipients);
    fields->addRow(QStringLiteral("Subject:"), m_subject);
    fields->addRow(QStringLiteral("Message:"), m_message);

    auto* send = named(new QPushButton(QStringLiteral("Send")), 1);
    send->setDefault(true);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel")), 2);
    auto* help = named(new QPushButton(QStringLiteral("Help...")), 1101);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(send, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    buttons->addButton(help, QDialogButtonBox::HelpRole);
    // Send carries AcceptRole, so a click or Enter on the default button reaches accept and the
    // strings get filled; Cancel goes through reject, which leaves them as they were.
    connect(buttons, &QDialogButtonBox::accepted, this, &CEMailDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEMailDlg::reject);
    connect(help, &QPushButton::clicked, this, &CEMailDlg::OnHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    m_recipients->setFocus();
}

int CEMailDlg::DoModal() { return exec(); }

void CEMailDlg::DoDataExchange()
{
    // toStdString gives UTF-8; a To field typed over several lines keeps its line breaks, which
    // SendMail splits on like ";".
    recipients = m_recipients->toPlainText().toStdString();
    subject = m_subject->text().toStdString();
    message = m_message->toPlainText().toStdString();
}

void CEMailDlg::accept()
{
    DoDataExchange();
    done(kResultOk);
}

void CEMailDlg::OnHelp()
{
    // Without the folder-and-settings object the button does nothing.
    if (g_dirTree)
        g_dirTree->ShowHelpFile();
}
