#pragma once

#include "platform/SMTPSocket.h"

// The Preferences window's own SMTP socket, which sends the test SMS. It hands the events the
// window handles on as signals, so the window connects them like any control's.
class sendTestMail : public platform::SMTPSocket {
    Q_OBJECT

public:
    explicit sendTestMail(QObject* parent = nullptr);

signals:
    void MessageSent(const platform::EmailMessage& message);
    void ServerError(int code, const QString& reply, const platform::EmailMessage& message);
    void Error(const QString& description);

protected:
    void Event_MessageSent(const platform::EmailMessage& message) override;
    void Event_ServerError(int code, const QString& reply,
                           const platform::EmailMessage& message) override;
    void Event_Error(const QString& description) override;
};
