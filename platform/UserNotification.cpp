#include "platform/UserNotification.h"

namespace platform {

UserNotificationCenter::UserNotificationCenter(QObject* parent) : QObject(parent) {}

void UserNotificationCenter::DeliverNotification(const UserNotification&) {}

}  // namespace platform
