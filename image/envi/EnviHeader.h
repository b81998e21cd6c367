#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

// The "key = value" lines of a hyperspectral image's text header, as its format lays them out:
// blanks around "=" are free, a key is matched in any case and with its inner blanks taken as
// one, a value in braces is a list that runs over as many lines as it takes (braces do not nest:
// the first "}" closes it), and a line starting with ";" is a comment. Only the values of the
// keys asked for are kept, so that a large header costs no more than its text; a key given twice
// keeps its first value.
class EnviHeader
{
public:
    // keys: in small letters, with one blank between words ("data type").
    explicit EnviHeader(QVector<QByteArray> keys);

    // False, with the reason in why(), when a list's brace is never closed.
    bool parse(const QByteArray& text);
    const QString& why() const { return m_why; }
    // Whether the text held any "key = value" line at all.
    bool hasKeys() const { return m_hasKeys; }

    bool has(const QByteArray& key) const { return m_values.contains(key); }
    // The value as written, trimmed; a list without its braces.
    QByteArray value(const QByteArray& key) const { return m_values.value(key); }

private:
    QVector<QByteArray> m_keys;
    QHash<QByteArray, QByteArray> m_values;
    bool m_hasKeys = false;
    QString m_why;
};
