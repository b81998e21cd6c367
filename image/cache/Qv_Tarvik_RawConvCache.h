#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

// A folder of decoded raw images in the byte form of RawImage, each file named by the SHA-1
// digest of the raw file it came from. Every file operation holds the cache's mutex.
class Qv_Tarvik_RawConvCache : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 cPreferredMaxCacheSize = 500000000;

    // The folder of the process-wide cache, handed down by the application before the first raw
    // load. Taken only while no process-wide cache exists; false otherwise.
    static bool setDirPath(const QString& dirPath);
    // The process-wide cache over that folder; null while no folder was handed down (raw files
    // are then decoded without a cache).
    static Qv_Tarvik_RawConvCache* instance();
    static bool hasInstance();
    static void destroyInstance();

    // A cache over another folder (tests, tools).
    explicit Qv_Tarvik_RawConvCache(const QString& dirPath);
    ~Qv_Tarvik_RawConvCache() override = default;

    QString dirPath() const { return _dirPath; }

    // The SHA-1 digest of a file's whole content, empty when it cannot be read.
    static QByteArray digestOfFile(const QString& path);

    // The cache content for a raw file or digest; empty when there is none, or when the file is
    // larger than any image the byte form can describe.
    QByteArray get(const QString& rawPath);
    QByteArray get(const QByteArray& digest);
    bool add(const QString& rawPath, const QByteArray& bytes);
    bool add(const QByteArray& digest, const QByteArray& bytes);
    qint64 accumulatedFileSize();
    qint64 preferredMaxCacheSize() const { return cPreferredMaxCacheSize; }

public slots:
    void cleanupOldestByFileSize();
    void clear();

private:
    bool ensureFolder() const;
    bool folderExists() const;
    QString filePath(const QByteArray& digest) const;

    QString _dirPath;
    QMutex _mutex;

    static Qv_Tarvik_RawConvCache* sInstance;
    static QString sDirPath;
    static QMutex sMutexInstance;
};
