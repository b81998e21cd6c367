#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QtGlobal>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: one application object (FuzzSupport.cpp starts it before the
// first input), and a private folder for the readers that take a path rather than bytes.
namespace FuzzSupport {

// Messages of the code under test (refused files, engine errors) would flood the log and slow
// the run; findings come from the sanitizers, not from messages.
inline void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

inline void startApplication()
{
    qInstallMessageHandler(quiet);
    static int argc = 1;
    static char name[] = "tarvik-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

inline const QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Writes the input to `name` in the private folder and returns its path; an empty string when
// it cannot be written (the run then skips the input).
inline QString writeInput(const QString& name, const std::uint8_t* data, std::size_t size)
{
    if (!folder().isValid())
        return QString();
    const QString path = folder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    if (size && file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return QString();
    return path;
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

// Splits one input into two files' contents: the first two bytes (little-endian) give the
// length of the first part, the rest after it is the second part.
inline void split(const std::uint8_t* data, std::size_t size, QByteArray* first, QByteArray* second)
{
    if (size < 2) {
        *first = QByteArray();
        *second = QByteArray();
        return;
    }
    std::size_t n = std::size_t(data[0]) | (std::size_t(data[1]) << 8);
    if (n > size - 2)
        n = size - 2;
    *first = bytes(data + 2, n);
    *second = bytes(data + 2 + n, size - 2 - n);
}

} // namespace FuzzSupport
