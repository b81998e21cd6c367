/*
 * Reads a typed number in the user's locale, then in the C locale, both refusing group separators;
 * only a finite result is stored.
 */
#include "app/core/TypedNumbers.h"

#include <QLocale>

#include <cmath>

namespace TypedNumbers {

bool read(const QString& text, double& value)
{
    QLocale user;
    user.setNumberOptions(QLocale::RejectGroupSeparator);
    QLocale point = QLocale::c();
    point.setNumberOptions(QLocale::RejectGroupSeparator);
    const QString trimmed = text.trimmed();
    bool ok = false;
    double number = user.toDouble(trimmed, &ok);
    // German refuses "1.5"; the C locale then reads it as one and a half.
    if (!ok)
        number = point.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

} // namespace TypedNumbers
