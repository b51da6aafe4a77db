#include "platform/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <algorithm>
#include <vector>

namespace platform {

namespace {
// The windows built and not yet closed, oldest first.
std::vector<QPointer<Window>>& openWindows() {
    static std::vector<QPointer<Window>> windows;
    return windows;
}
}  // namespace

Window::Window(QWidget* parent) : QWidget(parent, Qt::Window) {}

Window::~Window() = default;

void Window::Build() {
    Layout();
    CreateControls();
    auto& windows = openWindows();
    std::erase_if(windows, [](const QPointer<Window>& w) { return !w || w->closed_; });
    windows.emplace_back(this);
    if (visibleWhenBuilt_) show();
    Event_Open();
}

void Window::Show() {
    if (closed_) return;
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void Window::ShowWithin(Window& parent) {
    if (closed_) return;
    // A sheet belongs to its parent: it goes when the parent goes, and blocks only that window.
    setParent(&parent, Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    // Window managers move a transient window with nothing: the sheet follows its parent itself.
    parent.installEventFilter(this);
    placeOnParent();
    show();
    raise();
    activateWindow();
}

void Window::placeOnParent() {
    const QWidget* parent = parentWidget();
    move(parent->mapToGlobal(QPoint((parent->width() - width()) / 2, 0)));
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && !closed_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeOnParent();
    return QWidget::eventFilter(watched, event);
}

void Window::Close() {
    if (closed_) return;
    closed_ = true;
    Event_Close();
    hide();
    deleteLater();
}

// Closes from outside the program: the title bar's button, the window manager's keys.
void Window::closeEvent(QCloseEvent* event) {
    // A sheet goes only when its program closes it: were the window manager to take it away, its
    // parent would take input again while the task the sheet stands for is still under way.
    if (parentWidget()) {
        event->ignore();
        return;
    }
    event->accept();
    Close();
}

void Window::CloseAll() {
    // Close handlers may open or close windows; walk a copy.
    const std::vector<QPointer<Window>> windows = openWindows();
    openWindows().clear();
    for (const QPointer<Window>& window : windows)
        if (window) window->Close();
}

void Window::centreOnMainScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect content(QPoint(), size());
    content.moveCenter(screen->availableGeometry().center());
    // The content is centred; the window manager adds its frame around it.
    setGeometry(content);
}

QFont SystemFont() {
    return QApplication::font();
}

QFont SmallSystemFont() {
    // The small system font is the system font two points smaller, as desktop toolkits draw
    // secondary text; never below a readable size.
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(font.pointSizeF() - 2, 7.0));
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(font.pixelSize() - 2, 9));
    return font;
}

}  // namespace platform
