#include "windows/winLog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <filesystem>

#include "platform/BinaryStream.h"
#include "platform/Clipboard.h"
#include "platform/Frontmost.h"
#include "platform/KeyDown.h"
#include "platform/MessageDialog.h"
#include "platform/MouseEvents.h"
#include "platform/SpecialFolder.h"
#include "scanner/Libraries.h"
#include "windows/DesignSettings.h"
#include "windows/LogView.h"

namespace {
const QColor kPanelColour(0x2D, 0x2D, 0x2D);
constexpr QRgb kLinkColour = 0xDA5050;
constexpr QRgb kLinkPressedColour = 0xFFFFFF;
const QString kNoLogData = QStringLiteral("No log data yet.");
// The dark panel lets the desktop show through a little where a compositor draws the windows;
// without one the window is simply opaque.
constexpr qreal kPanelOpacity = 0.92;
// The view's bottom edge and the link's top edge, as distances from the window's bottom edge.
constexpr int kViewBottomMargin = 20;
constexpr int kLinkBottomMargin = 21;

platform::FolderItem logFile() {
    return platform::SpecialFolder::Preferences().Child(Libraries::kLogFileName);
}

}  // namespace

winLog::winLog() = default;
// Here, where LogView is complete.
winLog::~winLog() = default;

winLog& winLog::instance() {
    return platform::ImplicitInstance<winLog>();
}

void winLog::Layout() {
    setWindowTitle(QStringLiteral("TARQ Scanner Log"));
    // A utility panel that floats above the windows of every application; close button, no
    // minimise or maximise button.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowOpacity(kPanelOpacity);
    QPalette panel = palette();
    panel.setColor(QPalette::Window, kPanelColour);
    panel.setColor(QPalette::WindowText, Qt::white);
    panel.setColor(QPalette::Base, kPanelColour);
    panel.setColor(QPalette::Text, Qt::white);
    panel.setColor(QPalette::Button, kPanelColour.lighter(130));
    panel.setColor(QPalette::ButtonText, Qt::white);
    setPalette(panel);
    setAutoFillBackground(true);
    setMinimumSize(333, 64);
    setMaximumSize(32000, 32000);
    resize(374, 372);
    centreOnMainScreen();
}

void winLog::CreateControls() {
    CreateControls0();
}

void winLog::CreateControls0() {
    fldLog_ = new QPlainTextEdit(this);
    fldLog_->setObjectName(QStringLiteral("fldLog"));
    fldLog_->setGeometry(0, 0, 374, 352);
    fldLog_->setFont(platform::SmallSystemFont());
    QPalette view = fldLog_->palette();
    // The selection is hidden while the view is inactive.
    view.setColor(QPalette::Inactive, QPalette::Highlight, kPanelColour);
    view.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    fldLog_->setPalette(view);
    fldLog_->setReadOnly(true);
    // Read-only, yet with a caret and keyboard selection.
    fldLog_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    fldLog_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    fldLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fldLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fldLog_->setTabChangesFocus(true);
    logView_ = std::make_unique<LogView>(fldLog_);
    logView_->showText(kNoLogData);
    platform::ConnectKeyDown(fldLog_, [this](const QString& key) { return fldLog_KeyDown(key); });
    platform::MouseHandlers click;
    click.down = [this](int x, int y) { return fldLog_MouseDown(x, y); };
    platform::ConnectMouse(fldLog_->viewport(), click);

    StaticText1_ = new QLabel(this);
    StaticText1_->setObjectName(QStringLiteral("StaticText1"));
    StaticText1_->setGeometry(12, 351, 65, 20);
    DesignSettings::applyLabel(StaticText1_, QStringLiteral("Clear Log"), platform::SystemFont(),
                               kLinkColour, Qt::AlignLeft);
    StaticText1_->setAutoFillBackground(true);

    platform::ConnectMouse(StaticText1_,
                           {.down = [this](int x, int y) { return StaticText1_MouseDown(x, y); },
                            .up = [this](int x, int y) { StaticText1_MouseUp(x, y); },
                            .enter = [this] { StaticText1_MouseEnter(); },
                            .exit = [this] { StaticText1_MouseExit(); }});
}

void winLog::resizeEvent(QResizeEvent* event) {
    platform::Window::resizeEvent(event);
    // The view grows with the window; the link keeps to the bottom left corner.
    if (fldLog_) fldLog_->setGeometry(0, 0, width(), height() - kViewBottomMargin);
    if (StaticText1_) StaticText1_->move(12, height() - kLinkBottomMargin);
}

void winLog::Event_Open() {
    // The panel look was set up with the window (Layout); here the log is read.
    readLogFile();
}

void winLog::readLogFile() {
    const platform::FolderItem file = logFile();
    if (file.Exists()) {
        auto stream = file.OpenAsBinaryFile();
        if (!stream) return;
        logView_->showFile(stream->Read(stream->Length()));
    } else {
        logView_->showText(kNoLogData);
    }
    scrollToEnd();
}

void winLog::scrollToEnd() {
    QScrollBar* bar = fldLog_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

bool winLog::fldLog_KeyDown(const QString& key) {
    if (!platform::Keyboard::CommandKey()) return false;
    if (key == QStringLiteral("a")) {
        QTextCursor all(fldLog_->document());
        all.setPosition(0);
        all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        fldLog_->setTextCursor(all);
    } else if (key == QStringLiteral("w")) {
        Close();
    } else if (key == QStringLiteral("c")) {
        // The selection's paragraph breaks go to the clipboard as line feeds.
        QString selected = fldLog_->textCursor().selectedText();
        selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        selected.replace(QChar::LineSeparator, QLatin1Char('\n'));
        platform::Clipboard().setText(selected);
    }
    // The view goes on with its own handling of every key.
    return false;
}

bool winLog::fldLog_MouseDown(int, int) {
    platform::bringToFront(this);
    return false;
}

void winLog::StaticText1_MouseEnter() {
    StaticText1_->setCursor(Qt::PointingHandCursor);
}

bool winLog::StaticText1_MouseDown(int, int) {
    setLinkColour(kLinkPressedColour);
    return true;
}

void winLog::StaticText1_MouseExit() {
    setLinkColour(kLinkColour);
}

void winLog::StaticText1_MouseUp(int x, int y) {
    // Both edges count as inside.
    if (x < 0 || x > StaticText1_->width() || y < 0 || y > StaticText1_->height()) return;
    setLinkColour(kLinkColour);
    clearLog();
}

void winLog::clearLog() {
    platform::MessageDialog dialog;
    dialog.Message = QStringLiteral("Are you sure you want to clear the TARQ Scanner Log?");
    dialog.Explanation = QStringLiteral("Clearing this log cannot be undone.");
    dialog.ActionButton = {QStringLiteral("&Clear"), true};
    dialog.CancelButton = {QStringLiteral("Cancel"), true};
    platform::bringToFront(this);
    QPointer<winLog> self(this);
    const QString pressed = dialog.ShowModalWithin(*this).Caption;
    // The program may have quit, taking the window, while the question was up.
    if (!self) return;
    if (pressed != QStringLiteral("&Clear")) return;

    // A log that is a symbolic link stays one: the file it names goes.
    logFile().Delete();
    Libraries::theLog.clear();
    logView_->showText(kNoLogData);
    fldLog_->verticalScrollBar()->setValue(0);
    fldLog_->viewport()->update();
}

void winLog::setLinkColour(QRgb colour) {
    DesignSettings::setColour(StaticText1_, QPalette::WindowText, colour);
}
