#pragma once

#include <QByteArray>
#include <QString>

class QSettings;

// The proxy password. It is kept for the running session only and never written to the
// preference store: a scrambled copy on disk would be the password in the clear to anyone who
// reads the file. A copy that an older program left scrambled under "ppassword" is taken into
// the session the first time it is read and removed from the store at once.
class QvProxyPassword
{
public:
    // The password for this session, else the one the store holds scrambled (which then becomes
    // the session's and leaves the store), else empty.
    static QString read(QSettings& store);
    // Keeps the password for this session and removes any stored copy.
    static void keep(QSettings& store, const QString& password);
    // Forgets the session's password (the session ends).
    static void forget();

    // The stored form: base64 of the UTF-8 bytes, each XOR-ed with byte (i mod 8) of the key.
    static QString unscramble(const QByteArray& stored);
    static const char* scrambleKey();
};
