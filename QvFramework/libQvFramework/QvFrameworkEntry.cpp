/*
 * Implements the C entry points by forwarding to the process-wide framework object, which
 * framework() makes and registers on the first call. Text arguments arrive as UTF-8, and each
 * panel opens without a parent window.
 */
#include "QvFramework/libQvFramework/QvFrameworkEntry.h"

#include "QvFramework/libQvFramework/QvFramework.h"

#include <QString>

namespace {

QvFramework* framework()
{
    if (!QvFramework::instance())
        QvFramework::setInstance(new QvFramework());
    return QvFramework::instance();
}

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

bool Qv_init()
{
    framework();
    return true;
}

void fc_aboutPanel(const char* profilerVersion)
{
    Qv_aboutPanel(profilerVersion);
}

void fc_supportPanel(const char* profilerVersion)
{
    Qv_showSupport(profilerVersion);
}

void fc_updatePanel()
{
    Qv_searchUpdate();
}

void Qv_aboutPanel(const char* profilerVersion)
{
    framework()->QvAboutPanel(nullptr, text(profilerVersion));
}

void Qv_showSupport(const char* profilerVersion)
{
    framework()->QvSupportPanel(nullptr, text(profilerVersion));
}

// From this entry point the update panel is always opened as a forced check.
void Qv_searchUpdate()
{
    framework()->QvUpdatePanel(nullptr, true);
}
