#include "platform/Shell.h"

#include <QTimer>

namespace platform {

Shell::Shell(QObject* parent) : QObject(parent) {}

Shell::~Shell() {
    Close();
}

void Shell::Execute(const QString& program, const QStringList& arguments) {
    Close();
    output_.clear();
    // A fresh process object per command, so a new Execute from inside Completed never reuses
    // the object that is still delivering its finished signal.
    auto* process = new QProcess(this);
    process_ = process;
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (!extraEnvironment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extraEnvironment);
        process->setProcessEnvironment(env);
    }
    connect(process, &QProcess::readyRead, this, [this, process] {
        if (process == process_) output_.append(process->readAll());
    });
    connect(process, &QProcess::finished, this, [this, process] { finish(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // A program that never started raises no finished signal; deliver Completed from the
        // loop all the same, never from inside Execute.
        if (error == QProcess::FailedToStart)
            QTimer::singleShot(0, this, [this, process] { finish(process); });
    });
    process->start(program, arguments, QIODevice::ReadOnly);
}

void Shell::finish(QProcess* process) {
    if (process != process_) return;  // closed, or already finished
    output_.append(process->readAll());
    process_ = nullptr;
    process->deleteLater();
    Event_Completed();
}

QByteArray Shell::ReadAll() {
    QByteArray out = output_;
    output_.clear();
    return out;
}

bool Shell::IsRunning() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

void Shell::Kill() {
    if (process_) process_->kill();
}

void Shell::Close() {
    QProcess* process = process_;
    if (!process) return;
    process_ = nullptr;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
    }
    process->deleteLater();
}

}  // namespace platform
