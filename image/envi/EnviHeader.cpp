#include "image/envi/EnviHeader.h"

#include <QCoreApplication>
#include <cstring>
#include <utility>

namespace {

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The first line end at or after `from`, or the end of the text.
int lineEnd(const QByteArray& text, int from)
{
    while (from < text.size() && !isLineEnd(text.at(from)))
        ++from;
    return from;
}

int skipBlanks(const QByteArray& text, int from, int end)
{
    while (from < end && (text.at(from) == ' ' || text.at(from) == '\t'))
        ++from;
    return from;
}

} // namespace

EnviHeader::EnviHeader(QVector<QByteArray> keys)
    : m_keys(std::move(keys))
{
}

bool EnviHeader::parse(const QByteArray& text)
{
    m_values.clear();
    m_hasKeys = false;
    m_why.clear();
    const char* const data = text.constData();
    int at = 0;
    while (at < text.size()) {
        int end = lineEnd(text, at);
        const int first = skipBlanks(text, at, end);
        // The equals sign is looked for within the line alone: every byte is looked at a
        // bounded number of times, however the text is laid out.
        const void* sign = first < end && text.at(first) != ';'
                               ? std::memchr(data + first, '=', std::size_t(end - first))
                               : nullptr;
        if (!sign) {
            at = end + 1;
            continue;
        }
        const int equals = int(static_cast<const char*>(sign) - data);
        const QByteArray written = text.mid(first, equals - first).simplified();
        const QByteArray key = written.toLower();
        const int start = skipBlanks(text, equals + 1, end);
        QByteArray value;
        if (start < end && text.at(start) == '{') {
            const int close = text.indexOf('}', start + 1);
            if (close < 0) {
                m_why = QCoreApplication::translate("Image", "the hyperspectral header's \"%1\" list has no closing brace")
                            .arg(QString::fromUtf8(written.left(40)));
                return false;
            }
            value = text.mid(start + 1, close - start - 1).trimmed();
            // Whatever follows the closing brace on its line belongs to no key.
            end = lineEnd(text, close);
        } else {
            value = text.mid(start, end - start).trimmed();
        }
        if (!key.isEmpty()) {
            m_hasKeys = true;
            if (m_keys.contains(key) && !m_values.contains(key))
                m_values.insert(key, value);
        }
        at = end + 1;
    }
    return true;
}
