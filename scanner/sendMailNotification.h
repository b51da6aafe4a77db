#pragma once

#include "platform/SMTPSocket.h"

// The alert mail's socket: one per alert; it frees itself when its exchange is over. A failure
// changes nothing for the alerts, but leaves one line on standard error, so that a user reading
// the session's journal learns why no mail came.
class sendMailNotification : public platform::SMTPSocket {
public:
    using platform::SMTPSocket::SMTPSocket;

protected:
    void Event_ServerError(int code, const QString& reply,
                           const platform::EmailMessage& message) override;
    void Event_Error(const QString& description) override;

private:
    void report(const QString& reason);

    bool reported_ = false;
};
