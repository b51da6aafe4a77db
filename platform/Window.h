#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

namespace platform {

// A window built from design data. Build() applies the window's settings (Layout), makes its
// controls (CreateControls), shows it when it is visible from the start, and raises Open once,
// all before control returns to the event loop, so the user never works in a window whose Open
// has not run. Closing it, by the user or by code, raises Close once and then lets it go.
class Window : public QWidget {
public:
    // Shows the window and brings it forward.
    void Show();
    // Shows the window attached to `parent` as a sheet: centred at the top of the parent's
    // content, where it stays when the parent moves or is resized, the parent taking no clicks or
    // keys while it is up. Only Close takes it away, not the window manager.
    void ShowWithin(Window& parent);
    // Closes the window: Close is raised and the window is let go. Nothing when already closed.
    void Close();

    bool isClosed() const { return closed_; }

    // Closes every window that is still open, in the order they were built; the application
    // does this before its own Close when it quits.
    static void CloseAll();

protected:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    virtual void Layout() {}
    virtual void CreateControls() {}
    virtual void Event_Open() {}
    virtual void Event_Close() {}

    // For Layout: whether Build shows the window (a sheet waits for ShowWithin).
    void setVisibleWhenBuilt(bool visible) { visibleWhenBuilt_ = visible; }
    // Centres the window's content on the primary screen.
    void centreOnMainScreen();

    void closeEvent(QCloseEvent* event) override;
    // A sheet follows its parent's moves and resizes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class W>
    friend W& ImplicitInstance();

    void Build();
    void placeOnParent();

    bool closed_ = false;
    bool visibleWhenBuilt_ = true;
};

namespace detail {
template <class W>
QPointer<W>& instanceSlot() {
    static QPointer<W> slot;
    return slot;
}
}  // namespace detail

// The implicit instance of window class W: the open one, or a new one, built and (unless it is a
// sheet) shown. There is never a second open window of one class.
template <class W>
W& ImplicitInstance() {
    QPointer<W>& slot = detail::instanceSlot<W>();
    if (slot && !slot->isClosed()) return *slot;
    slot = new W();
    slot->Build();
    return *slot;
}

// The open window of class W, if there is one; never makes one.
template <class W>
W* OpenWindow() {
    QPointer<W>& slot = detail::instanceSlot<W>();
    return slot && !slot->isClosed() ? slot.data() : nullptr;
}

// The toolkit's fonts standing for the framework's "System" and "SmallSystem".
QFont SystemFont();
QFont SmallSystemFont();

}  // namespace platform
