#pragma once

#include "platform/Application.h"

// The application object: brings the scanner up in Open and down in CancelClose and Close.
class App : public platform::Application {
public:
    App();

    // The one application object of the process.
    static App* instance();

protected:
    void Event_Open() override;
    bool Event_CancelClose() override;
    void Event_Close() override;
};
