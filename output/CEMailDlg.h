#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QPlainTextEdit;

// "Email Slideshows": asks for the recipients, the subject and the message of an e-mail whose
// attachments are already saved. Every control's object name is its control id.
//
//     CEMailDlg dialog(parent);
//     if (dialog.DoModal() == 1) mail.SendMail(dialog.recipients, dialog.subject, ...);
class CEMailDlg : public QDialog {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;

    explicit CEMailDlg(QWidget* parent = nullptr);

    // 1 after "Send" (the strings then hold the fields' texts), 2 after "Cancel".
    int DoModal();
    void OnHelp();

    void accept() override;
    void reject() override { done(kResultCancel); }

    std::string recipients;
    std::string subject;
    std::string message;

private:
    void DoDataExchange();

    QPlainTextEdit* m_recipients = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_message = nullptr;
};
