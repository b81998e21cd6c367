#pragma once

#include <QLocale>
#include <QString>

// The user's language ("de", "en", "C") for the numbers a test types and reads, as long as the
// object lives; the language before comes back after it, also when a check fails half-way.
class UserLocale
{
public:
    explicit UserLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~UserLocale() { QLocale::setDefault(m_before); }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

private:
    const QLocale m_before;
};
