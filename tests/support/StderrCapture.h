#pragma once

#include <QByteArray>
#include <QString>

// Standard error, caught in a file for as long as this object lives (or until finish).
class StderrCapture {
public:
    explicit StderrCapture(const QString& path);
    ~StderrCapture() { finish(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Gives standard error back and returns what was written to it meanwhile.
    QByteArray finish();

private:
    QString path_;
    int saved_ = -1;
};
