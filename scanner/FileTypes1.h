#pragma once

#include <QString>

// The file type of the settings file.
struct FileType {
    QString Name;
    QString Extensions;
    QString MacType;
    QString MacCreator;
};

namespace FileTypes1 {
const FileType& ptarqmbdata();
}
