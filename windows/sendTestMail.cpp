/*
 * Relays the socket's sent, server-error and error events as same-named signals with the same
 * arguments, so the Preferences window can connect to them.
 */
#include "windows/sendTestMail.h"

sendTestMail::sendTestMail(QObject* parent) : platform::SMTPSocket(parent) {}

void sendTestMail::Event_MessageSent(const platform::EmailMessage& message) {
    emit MessageSent(message);
}

void sendTestMail::Event_ServerError(int code, const QString& reply,
                                     const platform::EmailMessage& message) {
    emit ServerError(code, reply, message);
}

void sendTestMail::Event_Error(const QString& description) {
    emit Error(description);
}
