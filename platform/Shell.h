#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace platform {

// Runs one command at a time without blocking. In Mode 2, Execute returns at once and Completed
// is raised once on the main event loop when the command has ended, whatever the way it ended
// (its own exit, a kill, or a program that could not be started). ReadAll gives everything the
// command wrote, the error stream merged in. A new Execute may be issued from within Completed.
// The program is started directly with its arguments; no command interpreter is involved.
class Shell : public QObject {
public:
    explicit Shell(QObject* parent = nullptr);
    ~Shell() override;

    int Mode = 2;
    // Variables set on top of the program's own environment for every command.
    QProcessEnvironment extraEnvironment;

    void Execute(const QString& program, const QStringList& arguments);
    QByteArray ReadAll();
    bool IsRunning() const;
    // Ends the running command; Completed follows for it as usual.
    void Kill();
    // Ends the running command without raising Completed for it.
    void Close();

protected:
    virtual void Event_Completed() {}

private:
    void finish(QProcess* process);

    QPointer<QProcess> process_;
    QByteArray output_;
};

}  // namespace platform
