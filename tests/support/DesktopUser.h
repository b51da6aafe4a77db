#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

// A user at an X display: input goes through the server as from a keyboard and a mouse
// (xdotool), and what the desktop shows is read back from it (xprop, xwininfo). Window ids are
// those of the program's own windows, not of the frames around them.
class DesktopUser {
public:
    explicit DesktopUser(QString display) : display_(std::move(display)) {}

    // Whether xdotool and the X utilities are installed.
    static bool isAvailable();

    // The shown window of process `pid` whose title is `title`, 0 when there is none.
    quint64 findWindow(qint64 pid, const QString& title) const;
    // The window the desktop has made active (_NET_ACTIVE_WINDOW), 0 when none.
    quint64 activeWindow() const;
    bool windowManagerIsUp() const;
    // The window's content on the screen.
    QRect geometry(quint64 window) const;

    // A left click at `at` in the window's content.
    void click(quint64 window, QPoint at) const;
    // Keys as typed on the keyboard, into whatever has the keyboard.
    void type(const QString& text) const;
    // A key by its X name ("Escape", "Return").
    void key(const QString& name) const;
    // Presses the left button at `from`, moves the mouse in steps and lets go at `to` (screen
    // coordinates), as a user drags a window by its title bar.
    void drag(QPoint from, QPoint to) const;

private:
    QString run(const QString& program, const QStringList& arguments) const;

    QString display_;
};
