#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

class QIODevice;

// Settings stored as nested XML elements through the ordinary QSettings interface: the
// "xml" settings format and a small wrapper that opens one file in it.
//
// Each key segment is one element (an integer segment n becomes "arrayElement_n"); a value is
// the text of its innermost element. Values carry no type: they read back as strings.
class Qv_XmlFile
{
public:
    explicit Qv_XmlFile(const QString& path);
    virtual ~Qv_XmlFile();

    Qv_XmlFile(const Qv_XmlFile&) = delete;
    Qv_XmlFile& operator=(const Qv_XmlFile&) = delete;

    // The handle of the "xml" format, registered with QSettings on the first call (from any
    // thread); every later call returns the same handle.
    static QSettings::Format xmlFormat();

    // Deepest nesting and longest key (segments joined by '/') the reader takes: the files of
    // the program nest about 8 deep with keys of under 100 characters.
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxKeyLength = 256;
    // Largest document read or written: every key and value of a document is held in memory at
    // once, several times over while it is written, and the program's largest files (a
    // collection of the most images it holds) take a few megabytes.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // The format's read and write functions. The reader adds the document's keys to the map
    // and returns false on an XML error, a document larger than kMaxFileBytes (before reading
    // any of it) or nested deeper than kMaxDepth or with a key longer than kMaxKeyLength. The
    // writer refuses, returning false and writing nothing, a document larger than
    // kMaxFileBytes and a map that would not read back: keys under several first segments, a segment
    // that is neither an integer nor an XML name, text with characters XML cannot carry,
    // or a value whose text would not convert back to the same value (binary bytes, lists of
    // several entries, rectangles and the like). Empty and blank values are written but do
    // not come back: callers read them as absent.
    static bool readXmlFile(QIODevice& device, QSettings::SettingsMap& map);
    static bool writeXmlFile(QIODevice& device, const QSettings::SettingsMap& map);

    void beginGroup(const QString& prefix);
    void endGroup();
    QString group() const;
    int beginReadArray(const QString& prefix);
    void beginWriteArray(const QString& prefix, int size = -1);
    void endArray();
    void setArrayIndex(int i);
    void setValue(const QString& key, const QVariant& value);
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;

    // Writes pending changes now; status() then tells whether the file could be written.
    void sync();
    QSettings::Status status() const;

private:
    QSettings* mSettings;
};
