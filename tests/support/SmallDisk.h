#pragma once

#include <QString>

// A small tmpfs mounted on a folder for as long as the object lives, to fill up like a real
// disk. Mounting needs root: isMounted() says whether it worked, and tests skip without it.
class SmallDisk {
public:
    SmallDisk(const QString& folder, int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return mounted_; }
    // Fills what space is left with a file of this name; returns how many bytes it took.
    qint64 fill(const QString& name) const;
    // Space returns.
    void empty(const QString& name) const;

private:
    QString folder_;
    bool mounted_ = false;
};
