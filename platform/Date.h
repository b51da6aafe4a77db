#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// A moment in local time, with the system locale's date and time texts.
class Date {
public:
    Date();  // now
    explicit Date(const QDateTime& moment) : moment_(moment) {}

    QString ShortDate() const;
    QString ShortTime() const;
    QString LongTime() const;  // with seconds, without a time-zone name

    Date addDays(int days) const { return Date(moment_.addDays(days)); }

    const QDateTime& moment() const { return moment_; }
    bool operator==(const Date& other) const { return moment_ == other.moment_; }

private:
    QDateTime moment_;
};

}  // namespace platform
