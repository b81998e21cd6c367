/*
 * Keeps the proxy password in one process-wide slot for the session and moves any scrambled copy
 * out of the settings store into that slot on first read. read() prefers the slot; otherwise it
 * unscrambles the stored value, hands it to keep(), which fills the slot and removes the key, and
 * syncs the store. forget() empties the slot.
 */
#include "QvFramework/libQvFramework/QvProxyPassword.h"

#include <QSettings>

namespace {

struct SessionPassword {
    bool set = false;
    QString value;
};

SessionPassword& session()
{
    // A function-local static: one slot shared by every caller, made on first use and kept until
    // the process ends.
    static SessionPassword password;
    return password;
}

const QString& storeKey()
{
    static const QString key = QStringLiteral("ppassword");
    return key;
}

} // namespace

const char* QvProxyPassword::scrambleKey()
{
    return "Qv#pr0xy";
}

QString QvProxyPassword::unscramble(const QByteArray& stored)
{
    QByteArray bytes = QByteArray::fromBase64(stored);
    const char* key = scrambleKey();
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes.at(i) ^ key[i % 8]);
    // The unscrambled text stops at its first zero byte; whatever follows it is dropped.
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromUtf8(bytes);
}

QString QvProxyPassword::read(QSettings& store)
{
    if (session().set)
        return session().value;
    if (!store.contains(storeKey()))
        return QString();
    const QString stored = unscramble(store.value(storeKey()).toByteArray());
    keep(store, stored);
    // Writes the removal now, so the scrambled copy leaves the file at once.
    store.sync();
    return stored;
}

void QvProxyPassword::keep(QSettings& store, const QString& password)
{
    session().set = true;
    session().value = password;
    store.remove(storeKey());
}

void QvProxyPassword::forget()
{
    session() = SessionPassword();
}
