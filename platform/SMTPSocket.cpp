#include "platform/SMTPSocket.h"

namespace platform {

SMTPSocket::SMTPSocket(QObject* parent) : QObject(parent) {}
SMTPSocket::~SMTPSocket() = default;

void SMTPSocket::SendMail() {}
bool SMTPSocket::IsSending() const { return false; }
void SMTPSocket::releaseWhenDone() {
    releaseWhenDone_ = true;
    deleteLater();
}

}  // namespace platform
