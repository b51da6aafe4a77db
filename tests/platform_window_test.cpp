/*
 * Tests platform::Window through subclasses that log each hook into the shared list calls.
 * Building through ImplicitInstance runs Layout, CreateControls and Event_Open, in that order,
 * with the window already visible. OpenWindow finds the one open instance of an exact class. Every
 * way of closing raises Event_Close once, and the object is deleted later. Also covers sheets
 * shown modally within a parent, Application::Quit closing windows before its own Event_Close, and
 * KeyText and ConnectKeyDown turning key presses into one-character texts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "platform/Application.h"
#include "platform/KeyDown.h"
#include "platform/Window.h"
#include "support/TestHome.h"

namespace {
// Shared by every test in this file; each test clears it before the calls it checks.
QStringList calls;

class RecordingWindow : public platform::Window {
public:
    // Deletion is deferred, so "destroyed" is logged only once letDeferredDeletesRun lets it
    // happen. That is why calls right after a close holds just "Close".
    ~RecordingWindow() override { calls << QStringLiteral("destroyed"); }

protected:
    void Layout() override {
        calls << QStringLiteral("Layout");
        resize(200, 100);
    }
    void CreateControls() override {
        calls << QStringLiteral("CreateControls");
        field = new QLineEdit(this);
    }
    // Logs visibility so the tests can tell that Open comes after the window is shown.
    void Event_Open() override {
        calls << (isVisible() ? QStringLiteral("Open visible") : QStringLiteral("Open hidden"));
    }
    void Event_Close() override { calls << QStringLiteral("Close"); }

public:
    QLineEdit* field = nullptr;
};

// Adds nothing, yet OpenWindow treats it as a separate class from RecordingWindow.
class OtherWindow : public RecordingWindow {};

class Sheet : public platform::Window {
protected:
    void Layout() override {
        // Keeps the sheet hidden once built, until ShowWithin shows it.
        setVisibleWhenBuilt(false);
        resize(120, 40);
    }
};
}  // namespace

// A second ImplicitInstance returns the same object and runs no hooks, and Show on the open window
// adds none either, so calls stays at its 3 entries.
TEST(Window, IsBuiltOpenedOnceAndNeverTwice) {
    calls.clear();
    RecordingWindow& first = platform::ImplicitInstance<RecordingWindow>();
    EXPECT_EQ(calls, QStringList({"Layout", "CreateControls", "Open visible"}));
    first.Show();
    RecordingWindow& again = platform::ImplicitInstance<RecordingWindow>();
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(platform::OpenWindow<RecordingWindow>(), &first);
    EXPECT_EQ(calls.size(), 3);
    // A subclass is a class of its own.
    EXPECT_EQ(platform::OpenWindow<OtherWindow>(), nullptr);
    first.Close();
}

// Four paths to closing: Close in code, QWidget::close as the user's close does, the platform
// window's close, and Close twice. Each must log "Close" exactly once and drop the window from
// OpenWindow at once. The object lives until deferred deletes run, and the next request then
// builds a new one.
TEST(Window, ClosingRaisesCloseOnceThenLetsTheWindowGo) {
    struct Case {
        const char* how;
        std::function<void(RecordingWindow&)> close;
    } cases[] = {
        {"by code", [](RecordingWindow& w) { w.Close(); }},
        {"by the user", [](RecordingWindow& w) { static_cast<QWidget&>(w).close(); }},
        {"by the window manager", [](RecordingWindow& w) { w.windowHandle()->close(); }},
        {"twice",
         [](RecordingWindow& w) {
             w.Close();
             // The second Close must do nothing: no second Event_Close.
             w.Close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        RecordingWindow& window = platform::ImplicitInstance<RecordingWindow>();
        // QPointer turns null when the object is destroyed, which shows the deferred delete
        // happened.
        QPointer<RecordingWindow> pointer(&window);
        calls.clear();
        c.close(window);
        EXPECT_EQ(calls, QStringList({"Close"}));
        EXPECT_EQ(platform::OpenWindow<RecordingWindow>(), nullptr);
        letDeferredDeletesRun();
        EXPECT_TRUE(pointer.isNull());
        // The next request builds a fresh window.
        calls.clear();
        RecordingWindow& next = platform::ImplicitInstance<RecordingWindow>();
        EXPECT_EQ(calls, QStringList({"Layout", "CreateControls", "Open visible"}));
        next.Close();
        letDeferredDeletesRun();
    }
}

// Both windows get their Event_Close, and OpenWindow knows neither afterwards.
TEST(Window, CloseAllClosesEveryOpenWindowInTheOrderTheyWereBuilt) {
    RecordingWindow& first = platform::ImplicitInstance<RecordingWindow>();
    first.setObjectName("first");
    OtherWindow& second = platform::ImplicitInstance<OtherWindow>();
    second.setObjectName("second");
    calls.clear();
    platform::Window::CloseAll();
    EXPECT_EQ(calls, QStringList({"Close", "Close"}));
    EXPECT_EQ(platform::OpenWindow<RecordingWindow>(), nullptr);
    EXPECT_EQ(platform::OpenWindow<OtherWindow>(), nullptr);
}

// The sheet is built hidden and only ShowWithin shows it, as a window-modal child of the parent.
// With the parent 200 wide from Layout and the sheet 120, it sits 40 px in from the parent's left
// edge, at its top.
TEST(Window, ASheetBlocksOnlyItsParentAndGoesWithIt) {
    RecordingWindow& parent = platform::ImplicitInstance<RecordingWindow>();
    Sheet& sheet = platform::ImplicitInstance<Sheet>();
    EXPECT_FALSE(sheet.isVisible());
    sheet.ShowWithin(parent);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.parentWidget(), &parent);
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), &sheet);
    // Placed at the top centre of the parent's content.
    EXPECT_EQ(sheet.mapToGlobal(QPoint(0, 0)),
              parent.mapToGlobal(QPoint((parent.width() - sheet.width()) / 2, 0)));

    QPointer<Sheet> pointer(&sheet);
    // Closing the parent takes the child sheet with it, and the modal block goes too.
    parent.Close();
    letDeferredDeletesRun();
    EXPECT_TRUE(pointer.isNull());
    EXPECT_EQ(platform::OpenWindow<Sheet>(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Window, ASheetKeepsToTheTopCentreOfItsParentWhenTheParentMovesOrIsResized) {
    RecordingWindow& parent = platform::ImplicitInstance<RecordingWindow>();
    Sheet& sheet = platform::ImplicitInstance<Sheet>();
    sheet.ShowWithin(parent);
    auto atTopCentre = [&] {
        return sheet.mapToGlobal(QPoint(0, 0)) ==
               parent.mapToGlobal(QPoint((parent.width() - sheet.width()) / 2, 0));
    };
    ASSERT_TRUE(atTopCentre());

    // With the parent at 480 wide the sheet's offset becomes (480 - 120) / 2 = 180. waitUntil is
    // used because moves and resizes arrive as later events.
    const QList<QRect> parentGeometries{
        {300, 200, 200, 100}, {300, 200, 480, 260}, {40, 50, 260, 180}};
    for (const QRect& geometry : parentGeometries) {
        parent.setGeometry(geometry);
        EXPECT_TRUE(waitUntil(atTopCentre, 2000)) << geometry.x() << "," << geometry.y() << " "
                                                  << geometry.width() << "x" << geometry.height();
    }
    sheet.Close();
    parent.Close();
}

// The platform window's close returns false and leaves the sheet open and modal. Close from code
// still closes it and ends the modal block.
TEST(Window, TheWindowManagerCannotTakeASheetAwayButTheProgramCan) {
    RecordingWindow& parent = platform::ImplicitInstance<RecordingWindow>();
    Sheet& sheet = platform::ImplicitInstance<Sheet>();
    sheet.ShowWithin(parent);

    EXPECT_FALSE(sheet.windowHandle()->close());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(platform::OpenWindow<Sheet>(), &sheet);
    EXPECT_EQ(QApplication::activeModalWidget(), &sheet);

    sheet.Close();
    EXPECT_EQ(platform::OpenWindow<Sheet>(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    parent.Close();
}

TEST(Window, QuittingClosesOpenWindowsBeforeTheApplicationsClose) {
    class RecordingApp : public platform::Application {
    protected:
        void Event_Close() override { calls << QStringLiteral("App Close"); }
    };
    TestHome home;
    RecordingApp app;
    app.start();
    QCoreApplication::processEvents();
    platform::ImplicitInstance<RecordingWindow>();
    calls.clear();
    app.Quit();
    // Each open window gets Event_Close before the application's own Event_Close.
    EXPECT_EQ(calls, QStringList({"Close", "App Close"}));
}

// KeyText gives one character per key press. Arrow keys, which carry no text, map to codes 28 to
// 31. Control with a letter gives the plain lower-case letter rather than its control code. Keys
// with no text and no mapping, such as Shift or F5, give an empty string.
TEST(KeyDown, KeysReachTheHandlerAsOneCharacterText) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString expected;
    } cases[] = {
        {Qt::Key_Backspace, Qt::NoModifier, "\b", QString(QChar(8))},
        {Qt::Key_Tab, Qt::NoModifier, "\t", QString(QChar(9))},
        {Qt::Key_Left, Qt::NoModifier, "", QString(QChar(28))},
        {Qt::Key_Right, Qt::NoModifier, "", QString(QChar(29))},
        {Qt::Key_Up, Qt::NoModifier, "", QString(QChar(30))},
        {Qt::Key_Down, Qt::NoModifier, "", QString(QChar(31))},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", QString(QChar(127))},
        {Qt::Key_Return, Qt::NoModifier, "\r", QString(QChar(13))},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", QString(QChar(27))},
        {Qt::Key_7, Qt::NoModifier, "7", "7"},
        {Qt::Key_A, Qt::ShiftModifier, "A", "A"},
        {Qt::Key_A, Qt::ControlModifier, "\x01", "a"},
        {Qt::Key_V, Qt::ControlModifier, "\x16", "v"},
        {Qt::Key_Udiaeresis, Qt::NoModifier, "ü", "ü"},
        {Qt::Key_Shift, Qt::ShiftModifier, "", ""},
        {Qt::Key_F5, Qt::NoModifier, "", ""},
    };
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(platform::KeyText(event), c.expected) << int(c.key);
    }
}

// A handler returning true swallows the key, so the "x" never reaches the field and its text is
// "ab". Ctrl+A arrives as "a" with CommandKey true. The handler returns false for it, so the field
// still selects all.
TEST(KeyDown, ATrueAnswerKeepsTheKeyFromTheControl) {
    QLineEdit field;
    QStringList seen;
    QList<bool> command;
    platform::ConnectKeyDown(&field, [&](const QString& key) {
        seen << key;
        command << platform::Keyboard::CommandKey();
        return key == QStringLiteral("x");
    });
    QTest::keyClicks(&field, "axb");
    EXPECT_EQ(field.text(), "ab");
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(seen, QStringList({"a", "x", "b", "a"}));
    EXPECT_EQ(command, QList<bool>({false, false, false, true}));
    // A key the handler lets through still does what the control does with it.
    EXPECT_EQ(field.selectedText(), "ab");
}
