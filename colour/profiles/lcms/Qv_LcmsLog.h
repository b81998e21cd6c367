#pragma once

#include <QByteArray>
#include <QString>

// Routes Little CMS's error messages to Qt's debug output (category "tarvik.lcms").
// Installed once per process; every code that opens profiles or builds transforms calls it.
class Qv_LcmsLog
{
public:
    static void install();

    // Why Little CMS does not open bytes as a profile, in its own words (its messages, one a
    // line): the bytes are opened once more in a context of their own that keeps them. Empty
    // when they open, or when it refuses them without a word.
    static QString refusal(const QByteArray& bytes);
};
