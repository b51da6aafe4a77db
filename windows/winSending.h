#pragma once

#include "platform/Window.h"

class QLabel;
class QProgressBar;

// The sheet the Preferences window shows while a test message goes out: a busy bar and a line
// saying what is happening. It waits hidden until it is shown within its parent.
class winSending : public platform::Window {
public:
    // The open Sending sheet, or a new one (not yet shown); never two.
    static winSending& instance();

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();

    QProgressBar* ProgressBar1() const { return ProgressBar1_; }
    QLabel* StaticText1() const { return StaticText1_; }

private:
    friend winSending& platform::ImplicitInstance<winSending>();
    winSending();

    QProgressBar* ProgressBar1_ = nullptr;
    QLabel* StaticText1_ = nullptr;
};
