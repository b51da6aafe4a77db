// The status item on the tray and the dispatch of its menu choices.
#include "platform/Application.h"
#include "platform/StatusItem.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "windows/WindowAccess.h"

namespace Libraries {

namespace {
// One Unicode ellipsis character. The handler matches titles built with it, so the built titles
// and the matched titles must use the same one.
const QString kEllipsis = QStringLiteral("\u2026");

// While scanning, the title counts the domains, except that one domain reads just "Scanning Now…".
// For example, 3 gives "Scanning 3 Domains Now…". Otherwise it shows the last scan's time, with
// seconds only when the interval is counted in seconds.
QString firstItemTitle(StatusForm form, int32_t domainCount,
                       const std::optional<platform::Date>& lastScan) {
    if (form == StatusForm::Scanning) {
        if (domainCount == 1) return QStringLiteral("Scanning Now") + kEllipsis;
        return QStringLiteral("Scanning %1 Domains Now").arg(domainCount) + kEllipsis;
    }
    if (!lastScan) return QStringLiteral("Last Scan: Never");
    const bool seconds = scanIntervalModifier == QStringLiteral("Seconds");
    return QStringLiteral("Last Scan: ") + (seconds ? lastScan->LongTime() : lastScan->ShortTime());
}

// Scanning and Alert have their own images; Idle breaks out of the switch to the plain image.
QString imageName(StatusForm form) {
    switch (form) {
        case StatusForm::Scanning:
            return QStringLiteral("menuImageScanning");
        case StatusForm::Alert:
            return QStringLiteral("menuImageBlink");
        case StatusForm::Idle:
            break;
    }
    return QStringLiteral("menuImage");
}

// The item is found again by its title after it is appended; if no item is found, nothing is
// disabled.
void appendDisabled(platform::Menu& menu, const QString& title) {
    menu.Append(title);
    if (platform::MenuItem* item = menu.ItemWithTitle(title)) item->setEnabled(false);
}
}  // namespace

// Each call replaces the status item whole: any old item is removed, and a new one is built with
// its image, tooltip and menu. A call therefore never depends on the item's earlier form.
void buildStatusItem(StatusForm form, int32_t domainCount,
                     const std::optional<platform::Date>& lastScan) {
    platform::StatusBar& bar = platform::StatusBar::SystemStatusBar();
    if (myMenuIcon) bar.RemoveStatusItem(myMenuIcon);
    myMenuIcon = bar.CreateStatusItem(-1, &StatusItemHandler);
    myMenuIcon->setTitle(QString());
    myMenuIcon->setHighlightMode(true);
    myMenuIcon->setImage(platform::Image::LoadByName(imageName(form)));
    myMenuIcon->setToolTip(QStringLiteral("Tarnquill Scanner"));

    auto menu = std::make_unique<platform::Menu>();
    appendDisabled(*menu, firstItemTitle(form, domainCount, lastScan));
    menu->AppendSeparator();
    // During a scan, the scan entry is shown disabled under a different title. The handler's "Scan
    // Now" match cannot fire from it.
    if (form == StatusForm::Scanning)
        appendDisabled(*menu, QStringLiteral("Currently Scanning"));
    else
        menu->Append(QStringLiteral("Scan Now"));
    menu->Append(QStringLiteral("Show Log") + kEllipsis);
    menu->AppendSeparator();
    menu->Append(QStringLiteral("Preferences") + kEllipsis);
    menu->AppendSeparator();
    menu->Append(QStringLiteral("Quit"));
    // The status item takes the menu over; the local pointer is empty afterwards.
    myMenuIcon->setMenu(std::move(menu));
}

// Dispatches on the chosen item's title alone, so any title changed above must be changed here
// too. Disabled and unknown titles do nothing.
void StatusItemHandler(platform::MenuItem& item) {
    const QString title = item.Title();
    platform::Application* app = platform::Application::current();
    if (title == QStringLiteral("Quit")) {
        // With no current application, Quit does nothing.
        if (app) app->Quit();
    } else if (title == QStringLiteral("Preferences") + kEllipsis) {
        showPreferencesWindow();
    } else if (title == QStringLiteral("Show Log") + kEllipsis) {
        showLogWindow();
    } else if (title == QStringLiteral("Scan Now")) {
        // A menu opened before a scan began can still offer "Scan Now"; one scan at a time.
        if (theTimer && !theTimer->isScanning()) theTimer->startScanning();
    }
}

}  // namespace Libraries
