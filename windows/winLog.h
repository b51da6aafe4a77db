#pragma once

#include <QRgb>
#include <QString>
#include <memory>

#include "platform/Window.h"

class LogView;
class QLabel;
class QPlainTextEdit;

// The Log window: the log file in a dark, read-only view that floats above other windows,
// select all, copy and close from the keyboard, and a "Clear Log" link.
class winLog : public platform::Window {
public:
    // The implicit instance: the open Log window, or a new one, built and shown.
    static winLog& instance();

    ~winLog() override;

    QPlainTextEdit* fldLog() const { return fldLog_; }
    QLabel* StaticText1() const { return StaticText1_; }

    bool fldLog_KeyDown(const QString& key);
    bool fldLog_MouseDown(int x, int y);
    void StaticText1_MouseEnter();
    bool StaticText1_MouseDown(int x, int y);
    void StaticText1_MouseExit();
    void StaticText1_MouseUp(int x, int y);

    // Shows the log file's whole content and scrolls to its end; the view stays as it was when
    // the file cannot be read.
    void readLogFile();
    // Asks for confirmation, then deletes the log file and empties the log.
    void clearLog();
    // Brings the end of the text into view.
    void scrollToEnd();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend winLog& platform::ImplicitInstance<winLog>();
    winLog();

    void CreateControls0();
    void setLinkColour(QRgb colour);

    QPlainTextEdit* fldLog_ = nullptr;
    QLabel* StaticText1_ = nullptr;
    std::unique_ptr<LogView> logView_;
};
