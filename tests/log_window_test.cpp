/*
 * Tests the log window: its layout, loading the log file into its read-only view, its key
 * commands, the Clear Log link with its confirming dialog, and how writes to the log update a
 * window that is already open. Every test reaches its window through winLog::instance(), and the
 * fixture closes all windows afterwards, so the next test's call gets a window that reads the file
 * again. The helpers compare the view's raw document with the one a fresh LogView gives after
 * loading the same bytes in one go. This shows that updating only what changed leaves exactly the
 * document a whole reload would.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "platform/StatusItem.h"
#include "scanner/Libraries.h"
#include "support/ScannerHarness.h"
#include "support/TestHome.h"
#include "windows/LogView.h"
#include "windows/WindowAccess.h"
#include "windows/winLog.h"

using Libraries::kLogFileName;

namespace {
// The view shows this when there is no log file at all, and again after the log is cleared.
const QString kNoLogData = "No log data yet.";

class LogWindow : public ::testing::Test {
protected:
    // theLog is shared state in Libraries, so it is emptied here to keep one test's entries out of
    // the next test's writes.
    LogWindow() { Libraries::theLog.clear(); }
    ~LogWindow() override { platform::Window::CloseAll(); }

    QString logPath() const { return home.preferencesFile(kLogFileName); }
    void writeLog(const QByteArray& bytes) const { writeFile(logPath(), bytes); }

    TestHome home;
};

// toPlainText turns the document's paragraph separators into line feeds, so expected texts can be
// written with '\n'.
QString shown(const winLog& window) {
    return window.fldLog()->toPlainText();
}

bool scrolledToEnd(const winLog& window) {
    // Two checks must both pass: the bar is at its maximum, and the caret rectangle at the
    // document's end lies within the viewport's height, so the last line is really on screen.
    const QScrollBar* bar = window.fldLog()->verticalScrollBar();
    if (bar->value() != bar->maximum()) return false;
    QTextCursor end(window.fldLog()->document());
    end.movePosition(QTextCursor::End);
    const QRect caret = window.fldLog()->cursorRect(end);
    return caret.top() >= 0 && caret.bottom() <= window.fldLog()->viewport()->height();
}

int openLogWindows() {
    // Every top-level winLog that is not closed is counted, so a second window created beside the
    // one OpenWindow returns would give 2.
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<winLog*>(widget); window && !window->isClosed()) ++count;
    return count;
}

// The document a view holds after loading these bytes in one go.
QString freshlyLoaded(const QByteArray& bytes) {
    QPlainTextEdit view;
    LogView(&view).showFile(bytes);
    // toRawText keeps the document's own paragraph separators instead of converting them as
    // toPlainText does, so comparing raw texts catches differences that the plain text hides.
    return view.document()->toRawText();
}

// The view's selection, with its line breaks as line feeds.
QString selection(const QPlainTextEdit& view) {
    QString text = view.textCursor().selectedText();
    // selectedText separates paragraphs with U+2029 and breaks within a paragraph with U+2028;
    // both become line feeds here.
    text.replace(QChar::ParagraphSeparator, '\n');
    text.replace(QChar::LineSeparator, '\n');
    return text;
}

QByteArray manyLines(int count, const char* lineEnd) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes += "line " + QByteArray::number(i) + lineEnd;
    return bytes;
}
}  // namespace

TEST_F(LogWindow, IsADarkFloatingPanelWithTheViewAndTheLink) {
    winLog& window = winLog::instance();
    EXPECT_EQ(window.windowTitle(), "TARQ Scanner Log");
    EXPECT_EQ(window.size(), QSize(374, 372));
    EXPECT_EQ(window.minimumSize(), QSize(333, 64));
    EXPECT_TRUE(window.isVisible());
    // Centred on the primary screen's available area, not on its whole geometry.
    EXPECT_EQ(window.geometry().center(),
              QGuiApplication::primaryScreen()->availableGeometry().center());
    const Qt::WindowFlags flags = window.windowFlags();
    // The mask keeps only the window type and drops the hint bits, which are checked one by one
    // below.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0x2D, 0x2D, 0x2D));

    QPlainTextEdit* view = window.fldLog();
    EXPECT_EQ(view->objectName(), "fldLog");
    EXPECT_EQ(view->geometry(), QRect(0, 0, 374, 352));
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(view->palette().color(QPalette::Base), QColor(0x2D, 0x2D, 0x2D));
    EXPECT_EQ(view->font(), platform::SmallSystemFont());
    EXPECT_EQ(view->document()->defaultFont(), platform::SmallSystemFont());

    QLabel* link = window.StaticText1();
    EXPECT_EQ(link->objectName(), "StaticText1");
    EXPECT_EQ(link->text(), "Clear Log");
    EXPECT_EQ(link->geometry(), QRect(12, 351, 65, 20));
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0xDA, 0x50, 0x50));
    EXPECT_EQ(link->font(), platform::SystemFont());

    // The view grows with the window; the link keeps to the bottom left corner.
    window.resize(500, 600);
    // The link's top stays 21 pixels above the bottom edge: 372 - 351 = 21 at first, so a
    // 600-pixel window puts it at 579, and the view gets the remaining 580.
    EXPECT_EQ(view->geometry(), QRect(0, 0, 500, 580));
    EXPECT_EQ(link->geometry(), QRect(12, 579, 65, 20));
}

TEST_F(LogWindow, OpeningShowsTheWholeFileAsPlainTextScrolledToItsEnd) {
    struct Case {
        const char* what;
        // nullopt means no file at all and gives kNoLogData; an empty file gives an empty view
        // instead.
        std::optional<QByteArray> file;
        QString expected;
    } cases[] = {
        {"no log file", std::nullopt, kNoLogData},
        {"an empty log file", QByteArray(), ""},
        {"CR, LF and CRLF line ends", "\rfirst\rsecond\r\nthird\nfourth\r\r\n",
         "\nfirst\nsecond\nthird\nfourth\n\n"},
        {"invalid UTF-8", "caf\xc3\xa9 \xff ok\n\xe2\x82",
         QString("caf\u00e9 \uFFFD ok\n\uFFFD\uFFFD")},
        {"markup", "<b>bold</b> &amp; <br>\n", "<b>bold</b> &amp; <br>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case runs in the same home, so the previous case's file is removed first.
        QFile::remove(logPath());
        if (c.file) writeLog(*c.file);
        winLog& window = winLog::instance();
        EXPECT_EQ(shown(window), c.expected);
        EXPECT_TRUE(scrolledToEnd(window));
        // Closed so that the next case's instance() loads the file anew.
        window.Close();
    }
}

TEST_F(LogWindow, ALargeLogIsShownWholeAndScrolledToItsEnd) {
    // Mixes CR and CRLF line ends in one large file, and the last line has no line end.
    const QByteArray log = manyLines(20000, "\r") + manyLines(20000, "\r\n") + "last";
    writeLog(log);
    winLog& window = winLog::instance();
    EXPECT_EQ(shown(window), QString(manyLines(20000, "\n") + manyLines(20000, "\n") + "last"));
    EXPECT_TRUE(scrolledToEnd(window));
}

TEST_F(LogWindow, ALogThatCannotBeReadLeavesTheViewAsItWas) {
    // Something that exists under the log's name but cannot be opened as a file.
    QDir().mkpath(logPath());
    // With a folder under the log's name, a new window shows the no-data text and sits at the top.
    winLog& fresh = winLog::instance();
    EXPECT_EQ(shown(fresh), kNoLogData);
    EXPECT_EQ(fresh.fldLog()->verticalScrollBar()->value(), 0);
    fresh.Close();

    QDir(logPath()).removeRecursively();
    writeLog(manyLines(500, "\n"));
    winLog& window = winLog::instance();
    window.fldLog()->verticalScrollBar()->setValue(40);
    QFile::remove(logPath());
    QDir().mkpath(logPath());
    // Called directly on an open window: a read that fails keeps both the text and the scroll
    // position of 40, rather than clearing the view or jumping to the end.
    window.readLogFile();
    EXPECT_EQ(shown(window), QString(manyLines(500, "\n")));
    EXPECT_EQ(window.fldLog()->verticalScrollBar()->value(), 40);
}

TEST_F(LogWindow, KeyCommandsSelectAllCopyAndCloseAndEveryKeyGoesOnToTheView) {
    const QString text = "one\ntwo\nthree";
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool selectFirstWordBefore;
        QString selectedAfter;   // the view's selection afterwards
        // The clipboard is set to "untouched" before every key, so each expectation sees only that
        // key's effect.
        QString clipboardAfter;  // "untouched" when the clipboard keeps what it held
        bool open;
    } cases[] = {
        {"Control-A selects all", Qt::Key_A, Qt::ControlModifier, false, "one\ntwo\nthree",
         "untouched", true},
        {"Control-C copies the selection", Qt::Key_C, Qt::ControlModifier, true, "one", "one",
         true},
        {"Control-C with no selection copies nothing", Qt::Key_C, Qt::ControlModifier, false, "",
         "", true},
        {"Control-W closes", Qt::Key_W, Qt::ControlModifier, false, "", "untouched", false},
        {"Control with another key", Qt::Key_X, Qt::ControlModifier, true, "one", "untouched",
         true},
        {"A without Control", Qt::Key_A, Qt::NoModifier, false, "", "untouched", true},
        {"C without Control", Qt::Key_C, Qt::NoModifier, true, "one", "untouched", true},
        {"W without Control", Qt::Key_W, Qt::NoModifier, false, "", "untouched", true},
        // Keys the handler leaves alone reach the view, which moves or extends the selection.
        {"Shift-End", Qt::Key_End, Qt::ShiftModifier, false, "one", "untouched", true},
        {"Control-Shift-End", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, false,
         "one\ntwo\nthree", "untouched", true},
    };
    writeLog(text.toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winLog& window = winLog::instance();
        QPlainTextEdit* view = window.fldLog();
        QTextCursor cursor(view->document());
        if (c.selectFirstWordBefore) cursor.select(QTextCursor::WordUnderCursor);
        view->setTextCursor(cursor);
        QGuiApplication::clipboard()->setText("untouched");

        QTest::keyClick(view, c.key, c.modifiers);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboardAfter);
        // Control-W is the only case that closes the window. Its deferred deletion is then let run
        // so that the next case's instance() gets a new window.
        EXPECT_EQ(platform::OpenWindow<winLog>() != nullptr, c.open);
        if (c.open)
            EXPECT_EQ(selection(*view), c.selectedAfter);
        else
            letDeferredDeletesRun();
    }
}

TEST_F(LogWindow, CopyTurnsTheSelectionsLineBreaksIntoLineFeeds) {
    // The final CRLF leaves an empty last paragraph, so the selection ends with a separator and
    // the clipboard text ends with '\n', exactly like manyLines(40, "\n").
    writeLog(manyLines(40, "\r\n"));
    winLog& window = winLog::instance();
    QTest::keyClick(window.fldLog(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.fldLog(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(manyLines(40, "\n")));
}

TEST_F(LogWindow, AClickInTheTextStillPlacesTheCaret) {
    writeLog("first line\nsecond line\n");
    winLog& window = winLog::instance();
    QPlainTextEdit* view = window.fldLog();
    QTextCursor secondLine(view->document());
    secondLine.setPosition(QString("first line\n").size());
    // "first line\n" has 11 characters, so the caret starts line two at 11. Clicking 20 pixels to
    // its right must land strictly between 11 and 22, the end of "second line".
    const QPoint onSecondLine = view->cursorRect(secondLine).center() + QPoint(20, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onSecondLine);
    EXPECT_GT(view->textCursor().position(), secondLine.position());
    EXPECT_LT(view->textCursor().position(), QString("first line\nsecond line").size());
}

// The press at (5,5) turns the link white. A release at exactly the width or the height still
// counts as inside, while one pixel beyond either edge, or at -1, does not.
TEST_F(LogWindow, TheLinkAsksOnlyForAReleaseInsideItWithBothEdgesIncluded) {
    winLog& window = winLog::instance();
    QLabel* link = window.StaticText1();
    const int w = link->width(), h = link->height();
    struct Case {
        QPoint release;
        bool asks;
    } cases[] = {
        {{w, h}, true},   {{w, 1}, true},      {{1, h}, true},      {{w / 2, h / 2}, true},
        {{-1, 5}, false}, {{w + 1, 5}, false}, {{5, h + 1}, false}, {{5, -1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.release.x()).arg(c.release.y()).toStdString());
        QObject row;
        // Cancel is the answer, so even the releases that ask leave the log untouched.
        const auto answer = answerNextDialog("Cancel", &row);
        QTest::mousePress(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::white));
        QTest::mouseRelease(link, Qt::LeftButton, Qt::NoModifier, c.release);
        EXPECT_EQ(answer->shown, c.asks);
        // Released inside it takes its rest colour; outside it stays white while over it.
        EXPECT_EQ(link->palette().color(QPalette::WindowText),
                  c.asks ? QColor(0xDA, 0x50, 0x50) : QColor(Qt::white));
        // The pointer leaving the link gives it its rest colour back.
        QEvent leave(QEvent::Leave);
        // Sent directly, as the pointer leaving, which restores the red rest colour whether or not
        // the dialog was asked for.
        QApplication::sendEvent(link, &leave);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0xDA, 0x50, 0x50));
    }
}

TEST_F(LogWindow, ThePointerOverTheLinkIsAPointingHand) {
    winLog& window = winLog::instance();
    // The local, scene and global positions are all (3,3), inside the link.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(window.StaticText1(), &enter);
    EXPECT_EQ(window.StaticText1()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(LogWindow, ClearAsksThenDeletesTheLogAndEmptiesTheView) {
    writeLog(manyLines(200, "\n"));
    Libraries::theLog = "in memory";
    winLog& window = winLog::instance();
    // The answer is set up before clearLog, because the dialog only returns once a button is
    // chosen.
    const auto answer = answerNextDialog("&Clear");
    window.clearLog();
    EXPECT_EQ(answer->message, "Are you sure you want to clear the TARQ Scanner Log?");
    EXPECT_EQ(answer->explanation, "Clearing this log cannot be undone.");
    QStringList buttons = answer->buttons;
    // Sorted so the test does not depend on the order of the buttons.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"&Clear", "Cancel"}));

    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_TRUE(Libraries::theLog.isEmpty());
    EXPECT_EQ(shown(window), kNoLogData);
    EXPECT_EQ(window.fldLog()->verticalScrollBar()->value(), 0);

    // With no log file there is nothing to delete; the rest is the same.
    Libraries::theLog = "again";
    // The second clear runs with no file on disk and still empties both the in-memory log and the
    // view.
    answerNextDialog("&Clear");
    window.clearLog();
    EXPECT_TRUE(Libraries::theLog.isEmpty());
    EXPECT_EQ(shown(window), kNoLogData);
}

// A log that is a symbolic link stays one: clearing deletes the file it names, and the next
// write makes that file anew.
TEST_F(LogWindow, ClearingALinkedLogDeletesTheFileItNamesAndKeepsTheLink) {
    const QString target = home.home() + "/elsewhere/scanner.log";
    writeFile(target, "\rold entry\n");
    // The log's name becomes a link to a file in another folder. Clearing must remove the target,
    // not the link, and the next write creates the target again through the link.
    ASSERT_TRUE(QFile::link(target, logPath()));
    Libraries::readLog();
    winLog& window = winLog::instance();
    answerNextDialog("&Clear");
    window.clearLog();
    EXPECT_TRUE(QFileInfo(logPath()).isSymLink());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(Libraries::theLog.isEmpty());

    Libraries::writeToLogFile("new entry");
    EXPECT_TRUE(QFileInfo(logPath()).isSymLink());
    EXPECT_EQ(readFile(target), "\rnew entry\n");
}

TEST_F(LogWindow, CancelChangesNothing) {
    writeLog("\rentry\n");
    Libraries::theLog = "\rentry";
    winLog& window = winLog::instance();
    const auto answer = answerNextDialog("Cancel");
    window.clearLog();
    EXPECT_TRUE(answer->shown);
    EXPECT_EQ(readFile(logPath()), "\rentry\n");
    EXPECT_EQ(Libraries::theLog, "\rentry");
    // The entry's leading CR shows as a line break, so the view reads "\nentry\n".
    EXPECT_EQ(shown(window), "\nentry\n");
}

TEST_F(LogWindow, AWriteWhileTheQuestionIsUpShowsAndIsClearedWithTheRest) {
    winLog& window = winLog::instance();
    QString shownMeanwhile;
    // clearLog waits inside its modal dialog, so this timer, firing every 10 ms, is what finds the
    // box. It stops itself, writes an entry, records what the view shows, and then clicks Clear.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll->stop();
        Libraries::writeToLogFile("written meanwhile");
        shownMeanwhile = shown(window);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == "&Clear") button->click();
    });
    poll->start(10);
    window.clearLog();
    // The write made during the question showed up at once and was then removed by the clear along
    // with the rest.
    EXPECT_EQ(shownMeanwhile, "\nwritten meanwhile\n");
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_TRUE(Libraries::theLog.isEmpty());
    EXPECT_EQ(shown(window), kNoLogData);
}

TEST_F(LogWindow, EveryWriteShowsTheWholeFileInAnOpenWindowScrolledToItsEnd) {
    writeLog(manyLines(300, "\n"));
    Libraries::readLog();
    winLog& window = winLog::instance();
    // Scrolled to the top first, so every write must bring the view back to the end by itself.
    window.fldLog()->verticalScrollBar()->setValue(0);
    for (int i = 0; i < 40; ++i) {
        // Each entry mixes CR and LF with a non-ASCII character, so the partial updates must
        // handle line ends and UTF-8 across writes.
        Libraries::writeToLogFile("\r\r====OFFLINE====\rentry " + QString::number(i) +
                                  " \u00e9\n\nPING output\n");
        const QByteArray file = readFile(logPath());
        ASSERT_EQ(shown(window), LogView::viewText(file)) << i;
        // Showing only what changed gives the very document a whole reload gives.
        ASSERT_EQ(window.fldLog()->document()->toRawText(), freshlyLoaded(file)) << i;
        ASSERT_TRUE(scrolledToEnd(window)) << i;
    }

    // A file rewritten other than at its end is shown whole.
    writeLog("\rreplaced\n");
    // The file no longer extends what the view shows, so the next write must reload it whole:
    // "\rreplaced\rnext\n" shows as "\nreplaced\nnext\n".
    Libraries::theLog = "\rreplaced";
    Libraries::writeToLogFile("next");
    EXPECT_EQ(shown(window), "\nreplaced\nnext\n");

    // An empty entry writes nothing and reloads nothing.
    writeLog("changed behind its back\n");
    // An empty entry writes nothing, so the view keeps its text even though the file changed
    // underneath.
    Libraries::writeToLogFile("");
    EXPECT_EQ(shown(window), "\nreplaced\nnext\n");
}

TEST_F(LogWindow, AWriteOpensNoWindow) {
    Libraries::writeToLogFile("entry");
    EXPECT_EQ(platform::OpenWindow<winLog>(), nullptr);
    EXPECT_EQ(openLogWindows(), 0);

    // A closed window stays closed, and later writes do not reopen it.
    winLog::instance().Close();
    Libraries::writeToLogFile("another");
    EXPECT_EQ(platform::OpenWindow<winLog>(), nullptr);
    EXPECT_EQ(openLogWindows(), 0);
}

TEST_F(LogWindow, ShowLogTwiceGivesOneWindowAndAfterClosingANewOneReadsTheFileAgain) {
    Libraries::buildStatusItem(Libraries::StatusForm::Idle, 0, std::nullopt);
    const auto chooseShowLog = [] {
        // The menu is built by buildStatusItem above, so the item exists before it is chosen.
        Libraries::myMenuIcon->menu()->ItemWithTitle("Show Log\u2026")->choose();
    };
    writeLog("\rfirst\n");
    chooseShowLog();
    winLog* first = platform::OpenWindow<winLog>();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    writeLog("\rfirst\rsecond\n");
    chooseShowLog();
    EXPECT_EQ(platform::OpenWindow<winLog>(), first);
    EXPECT_EQ(openLogWindows(), 1);
    // Raised as it was, not read again.
    EXPECT_EQ(shown(*first), "\nfirst\n");

    first->Close();
    chooseShowLog();
    winLog* second = platform::OpenWindow<winLog>();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(openLogWindows(), 1);
    EXPECT_EQ(shown(*second), "\nfirst\nsecond\n");
}

TEST(LogViewText, ShowingOnlyWhatChangedGivesTheDocumentOfAWholeLoad) {
    // Each step is a file content shown after the one before it.
    const QByteArray lines = manyLines(37, "\n");
    struct Case {
        const char* what;
        QList<QByteArray> steps;
    } cases[] = {
        {"appends", {"a\n", "a\nb\n", "a\nb\n" + lines, "a\nb\n" + lines + lines}},
        {"the final line end gives way to an entry",
         {"\rone\n", "\rone\rtwo\n", "\rone\rtwo\r3\n"}},
        {"a carriage return then a line feed", {"x\r", "x\r\ny\n"}},
        {"a character split between writes", {"caf\xc3", "caf\xc3\xa9\n"}},
        {"a byte order mark after the start", {"a\n", QByteArray("a\n\xef\xbb\xbf") + "b\n"}},
        {"a byte order mark at the start", {"", QByteArray("\xef\xbb\xbf") + "a\n"}},
        {"invalid bytes in what is added", {"a\n", "a\nb\xff\xe2\x82", "a\nb\xff\xe2\x82\xacz\n"}},
        {"shrinks", {lines, lines.left(100), "\n"}},
        {"unchanged", {lines, lines}},
        {"rewritten", {"first\n", "second\n"}},
        {"from empty", {"", lines}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPlainTextEdit view;
        LogView log(&view);
        // Each step is shown in the same LogView after the previous one. Its raw document must
        // match a one-shot load of that step, and its plain text must match viewText.
        for (const QByteArray& step : c.steps) {
            log.showFile(step);
            EXPECT_EQ(view.document()->toRawText(), freshlyLoaded(step));
            EXPECT_EQ(view.toPlainText(), LogView::viewText(step));
        }
    }
}
