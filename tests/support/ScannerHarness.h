#pragma once

#include <QStringList>
#include <memory>

#include "scanner/App.h"

// Settings, in the field order of the settings file.
struct StoredSettings {
    bool askOnQuit = false;
    double scanInterval = 600000;
    QByteArray scanIntervalModifier = "Minutes";
    bool playSounds = false;
    bool sendEmail = false;
    QByteArray email;
    bool sendSMS = false;
    QByteArray carrier;
    QByteArray smsEmail;

    QByteArray bytes() const;
};

// Brings the scanner up as the program does (App, Open) inside the test process.
class ScannerHarness {
public:
    ScannerHarness();
    ~ScannerHarness();

    // Raises Open and waits until it has run.
    void open();
    App& app() { return *app_; }

    // Starts a scan as "Scan Now" does and waits until it has ended.
    bool scanNow(int timeoutMs = 10000);
    bool scanning() const;

private:
    std::unique_ptr<App> app_;
};

// The titles of the current status item's menu, "-" for a separator.
QStringList statusMenuTitles();
// The titles of its enabled items.
QStringList enabledStatusMenuTitles();
QString statusImageName();

// Presses the button with this caption in the next modal dialog, from a queued timer; returns
// at once. The text of the dialog is kept for the caller. With a scope, it stops waiting when the
// scope goes.
struct DialogAnswer {
    QString message;
    QString explanation;
    QStringList buttons;
    bool shown = false;
};
std::shared_ptr<DialogAnswer> answerNextDialog(const QString& caption, QObject* scope = nullptr);
