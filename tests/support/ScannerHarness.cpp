/*
 * Runs the scanner inside the test process and reads its state back. StoredSettings writes
 * settings to a binary stream in the settings file's field order. ScannerHarness starts the App
 * and then works through the Libraries globals that the program's startup fills in. The free
 * functions read the status item's menu and answer modal dialogs by polling. The menu readers
 * dereference Libraries::myMenuIcon without checking it, so they need that startup to have made
 * the status item.
 */
#include "ScannerHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "TestHome.h"
#include "platform/BinaryStream.h"
#include "platform/StatusItem.h"
#include "scanner/Libraries.h"
#include "scanner/myPing.h"
#include "scanner/tmrScan.h"

// Fields are written in declaration order with no tags, so swapping two writes makes the program
// read one setting's bytes as another's.
QByteArray StoredSettings::bytes() const {
    platform::BinaryStream out;
    out.WriteBoolean(askOnQuit);
    out.WriteDouble(scanInterval);
    out.WritePString(scanIntervalModifier);
    out.WriteBoolean(playSounds);
    out.WriteBoolean(sendEmail);
    out.WritePString(email);
    out.WriteBoolean(sendSMS);
    out.WritePString(carrier);
    out.WritePString(smsEmail);
    return out.bytes();
}

ScannerHarness::ScannerHarness() : app_(std::make_unique<App>()) {}
ScannerHarness::~ScannerHarness() = default;

void ScannerHarness::open() {
    app_->start();
    // Open counts as having run once Libraries::thePingShell is set.
    waitUntil([] { return Libraries::thePingShell != nullptr; });
}

bool ScannerHarness::scanning() const {
    // Before Open has made the timer, theTimer is null and this reports not scanning.
    return Libraries::theTimer && Libraries::theTimer->isScanning();
}

bool ScannerHarness::scanNow(int timeoutMs) {
    // Returns false at once when the menu has no item with exactly this title; otherwise the
    // result is that of waiting for scanning() to turn false.
    platform::MenuItem* item = Libraries::myMenuIcon->menu()->ItemWithTitle("Scan Now");
    if (!item) return false;
    item->choose();
    return waitUntil([this] { return !scanning(); }, timeoutMs);
}

// Titles come in the menu's own order, so tests can compare whole layouts, separators included as
// "-".
QStringList statusMenuTitles() {
    QStringList titles;
    for (const auto& item : Libraries::myMenuIcon->menu()->items())
        titles.append(item->isSeparator() ? QStringLiteral("-") : item->Title());
    return titles;
}

QStringList enabledStatusMenuTitles() {
    QStringList titles;
    for (const auto& item : Libraries::myMenuIcon->menu()->items())
        if (!item->isSeparator() && item->Enabled()) titles.append(item->Title());
    return titles;
}

QString statusImageName() {
    return Libraries::myMenuIcon->imageName();
}

std::shared_ptr<DialogAnswer> answerNextDialog(const QString& caption, QObject* scope) {
    auto answer = std::make_shared<DialogAnswer>();
    auto* poll = new QTimer(scope);
    // Each tick checks the active modal widget and ignores any that is not a QMessageBox. The
    // first box found ends the polling whether or not a button matches. Every button text is
    // recorded before the click, so a caller can see what was offered even when the caption
    // matched nothing.
    QObject::connect(poll, &QTimer::timeout, [poll, answer, caption] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll->stop();
        poll->deleteLater();
        answer->shown = true;
        answer->message = box->text();
        answer->explanation = box->informativeText();
        for (QAbstractButton* button : box->buttons()) answer->buttons.append(button->text());
        for (QAbstractButton* button : box->buttons())
            if (button->text() == caption) button->click();
    });
    // Polls every 10 ms until a message box shows.
    poll->start(10);
    return answer;
}
