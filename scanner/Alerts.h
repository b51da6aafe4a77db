#pragma once

#include "platform/UserNotification.h"

// The alert steps at the end of a scan with offline domains.
void playAlertSound();
void postNotification(const platform::UserNotification& message);
