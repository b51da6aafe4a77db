#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <memory>

#include "platform/UserNotification.h"
#include "scanner/Libraries.h"
#include "scanner/MyNotificationCenter.h"
#include "support/NotificationListener.h"
#include "support/TestHome.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");

class AnsweringCenter : public platform::UserNotificationCenter {
public:
    explicit AnsweringCenter(bool answer) : answer_(answer) {}

protected:
    bool Event_ShouldPresentNotificationInForeground(const platform::UserNotification&) override {
        return answer_;
    }

private:
    bool answer_;
};

QStringList summaries(const NotificationListener& listener) {
    QStringList out;
    for (const auto& notification : listener.notifications()) out << notification.summary;
    return out;
}
}  // namespace

TEST(Notification, DeliveredMessageReachesTheServer) {
    // The names are the program's, as it set them: the platform layer names nothing itself.
    QCoreApplication::setApplicationName("Some Program");
    QGuiApplication::setDesktopFileName("some-program");
    NotificationListener listener;
    ASSERT_TRUE(listener.isListening());
    MyNotificationCenter center;
    center.DeliverNotification(Libraries::CreateMessage(
        QStringLiteral("2 Domains Offline"), QStringLiteral("Check the log for details")));
    // The server answers from the event loop, which has not run: the call did not wait for it.
    EXPECT_TRUE(listener.notifications().isEmpty());

    ASSERT_TRUE(listener.waitForNotifications(1));
    const auto& received = listener.notifications().first();
    EXPECT_EQ(received.appName, "Some Program");
    EXPECT_EQ(received.appIcon, "some-program");
    EXPECT_EQ(received.hints.value("desktop-entry").toString(), "some-program");
    EXPECT_EQ(received.summary, "Tarnquill Scanner");
    EXPECT_EQ(received.body, "2 Domains Offline\nCheck the log for details");
    EXPECT_EQ(received.expireTimeout, -1);
    EXPECT_EQ(received.replacesId, 0u);
    // No picture of that name among the resources: the name alone.
    EXPECT_FALSE(received.hints.contains("image-path"));
}

// Run from where it was built, no icon theme knows the program's icon name: the picture's file
// stands in for it, also in the icon itself, which some servers read alone. Once installed into
// a theme, the name.
struct IconCase {
    const char* name;
    // Where an icon of the program's name lies, under a data folder; nowhere when empty.
    const char* installedAs;
    bool byName;
};

void PrintTo(const IconCase& c, std::ostream* os) {
    *os << c.name;
}

class NotificationIcon : public testing::TestWithParam<IconCase> {};

TEST_P(NotificationIcon, IsTheIconsFileUnlessAThemeKnowsItsName) {
    const IconCase& c = GetParam();
    TestHome home;
    const QString userData = home.home() + "/.local/share";
    const QString systemData = home.home() + "/usr/share";
    qputenv("XDG_DATA_HOME", userData.toUtf8());
    qputenv("XDG_DATA_DIRS", systemData.toUtf8());
    if (*c.installedAs)
        writeFile(home.home() + "/" + c.installedAs,
                  readFile(TARQ_BUILD_DIR "/resources/tarq-scanner.png"));

    QGuiApplication::setDesktopFileName("tarq-scanner");
    NotificationListener listener;
    ASSERT_TRUE(listener.isListening());
    MyNotificationCenter().DeliverNotification({QStringLiteral("with icon"), {}, {}});
    ASSERT_TRUE(listener.waitForNotifications(1));
    const auto& received = listener.notifications().first();

    const QString file =
        QFileInfo(TARQ_BUILD_DIR "/resources/tarq-scanner.png").canonicalFilePath();
    const QUrl image(received.hints.value("image-path").toString());
    ASSERT_TRUE(image.isLocalFile()) << image.toString().toStdString();
    EXPECT_TRUE(QFileInfo(image.toLocalFile()).isAbsolute());
    EXPECT_EQ(QFileInfo(image.toLocalFile()).canonicalFilePath(), file);
    if (c.byName) {
        EXPECT_EQ(received.appIcon, "tarq-scanner");
    } else {
        const QUrl icon(received.appIcon);
        ASSERT_TRUE(icon.isLocalFile()) << received.appIcon.toStdString();
        EXPECT_EQ(icon, image);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationIcon,
    testing::Values(IconCase{"NotInstalled", "", false},
                    IconCase{"InAnotherTheme",
                             "usr/share/icons/Adwaita/64x64/apps/tarq-scanner.png", false},
                    IconCase{"AnotherName", "usr/share/icons/hicolor/64x64/apps/tarq.png", false},
                    IconCase{"InstalledForTheSystem",
                             "usr/share/icons/hicolor/64x64/apps/tarq-scanner.png", true},
                    IconCase{"InstalledForTheUser",
                             ".local/share/icons/hicolor/scalable/apps/tarq-scanner.svg", true}),
    [](const testing::TestParamInfo<IconCase>& info) { return info.param.name; });

// Each message takes the place of the center's previous one while the server shows it; once
// the server says it closed, or the server itself goes, the next message stands alone.
TEST(Notification, AMessageReplacesThePreviousOneStillOnScreen) {
    auto listener = std::make_unique<NotificationListener>();
    ASSERT_TRUE(listener->isListening());
    MyNotificationCenter center;
    auto deliver = [&](const char* summary) {
        center.DeliverNotification({QString::fromLatin1(summary), {}, {}});
    };
    auto last = [&] { return listener->notifications().last(); };

    // Two in a row, before any reply: the second cannot know the first's id yet.
    deliver("first");
    deliver("second");
    ASSERT_TRUE(listener->waitForNotifications(2));
    EXPECT_EQ(listener->notifications()[0].replacesId, 0u);
    EXPECT_EQ(listener->notifications()[1].replacesId, 0u);
    ASSERT_TRUE(waitUntil([&] { return center.shownNotificationId() == last().id; }));

    deliver("third");
    ASSERT_TRUE(listener->waitForNotifications(3));
    EXPECT_EQ(last().replacesId, listener->notifications()[1].id);
    ASSERT_TRUE(waitUntil([&] { return center.shownNotificationId() == last().id; }));

    listener->close(last().id);
    ASSERT_TRUE(waitUntil([&] { return center.shownNotificationId() == 0; }));
    deliver("after closing");
    ASSERT_TRUE(listener->waitForNotifications(4));
    EXPECT_EQ(last().replacesId, 0u);
    ASSERT_TRUE(waitUntil([&] { return center.shownNotificationId() == last().id; }));

    // A new server knows nothing of the old one's ids.
    listener.reset();
    listener = std::make_unique<NotificationListener>();
    ASSERT_TRUE(listener->isListening());
    ASSERT_TRUE(waitUntil([&] { return center.shownNotificationId() == 0; }));
    deliver("new server");
    ASSERT_TRUE(listener->waitForNotifications(1));
    EXPECT_EQ(last().replacesId, 0u);
}

struct ForegroundCase {
    const char* name;
    bool answer;
    bool appActive;
    bool posted;
};

void PrintTo(const ForegroundCase& c, std::ostream* os) {
    *os << c.name;
}

class NotificationInForeground : public testing::TestWithParam<ForegroundCase> {};

TEST_P(NotificationInForeground, AnswerDecidesOnlyWhileTheProgramIsActive) {
    const ForegroundCase& c = GetParam();
    NotificationListener listener;
    ASSERT_TRUE(listener.isListening());
    // The program becomes the active application as it does for a user: its window comes first.
    QWidget window;
    if (c.appActive) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ASSERT_EQ(QGuiApplication::applicationState() == Qt::ApplicationActive, c.appActive);

    AnsweringCenter(c.answer).DeliverNotification({QStringLiteral("probe"), {}, {}});
    // Always posted, after the probe on the same connection: once it is in, so is the probe if
    // it was sent at all.
    MyNotificationCenter().DeliverNotification({QStringLiteral("marker"), {}, {}});

    const QStringList expected = c.posted ? QStringList{"probe", "marker"} : QStringList{"marker"};
    ASSERT_TRUE(listener.waitForNotifications(expected.size()));
    EXPECT_EQ(summaries(listener), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotificationInForeground,
                         testing::Values(ForegroundCase{"YesWhileActive", true, true, true},
                                         ForegroundCase{"NoWhileActive", false, true, false},
                                         ForegroundCase{"NoWhileInactive", false, false, true}),
                         [](const testing::TestParamInfo<ForegroundCase>& info) {
                             return info.param.name;
                         });

TEST(Notification, MessageWithNoServerIsDroppedAndLaterOnesArrive) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    ASSERT_FALSE(bus.interface()->activatableServiceNames().value().contains(kService))
        << "this bus starts a notification server on demand";

    MyNotificationCenter center;
    center.DeliverNotification({QStringLiteral("lost"), {}, {}});
    // A round trip on the program's own connection: when it is back, the bus has routed the
    // message above, to nobody.
    EXPECT_FALSE(bus.interface()->isServiceRegistered(kService).value());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());

    NotificationListener listener;
    ASSERT_TRUE(listener.isListening());
    center.DeliverNotification({QStringLiteral("found"), {}, {}});
    ASSERT_TRUE(listener.waitForNotifications(1));
    EXPECT_EQ(summaries(listener), QStringList{"found"});
}

TEST(Notification, NoSessionBusIsSilent) {
    TestHome home;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Nor the per-user bus socket, nor a bus started through the X server.
    qputenv("XDG_RUNTIME_DIR", home.home().toUtf8());
    qunsetenv("DISPLAY");
    ASSERT_FALSE(QDBusConnection::sessionBus().isConnected())
        << "the session bus was in use before this test; run it in a process of its own";

    MyNotificationCenter().DeliverNotification(
        Libraries::CreateMessage(QStringLiteral("1 Domain Offline"), QStringLiteral("text")));
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}
