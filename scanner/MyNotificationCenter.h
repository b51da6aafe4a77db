#pragma once

#include "platform/UserNotification.h"

// The scanner's notification center: its messages show also while the program is in front.
class MyNotificationCenter : public platform::UserNotificationCenter {
public:
    using platform::UserNotificationCenter::UserNotificationCenter;

protected:
    bool Event_ShouldPresentNotificationInForeground(const platform::UserNotification&) override {
        return true;
    }
};
