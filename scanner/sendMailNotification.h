#pragma once

#include "platform/SMTPSocket.h"

// The alert mail's socket: one per alert, acting on none of its events; it frees itself when
// its exchange is over.
class sendMailNotification : public platform::SMTPSocket {
public:
    using platform::SMTPSocket::SMTPSocket;
};
