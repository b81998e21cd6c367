#include "colour/profiles/lcms/Qv_LcmsLog.h"

#include <QLoggingCategory>

#include <lcms2.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcLcms, "tarvik.lcms")

static void logLcmsError(cmsContext, cmsUInt32Number code, const char* text)
{
    qCDebug(lcLcms, "Little CMS error %u: %s", unsigned(code), text ? text : "");
}

void Qv_LcmsLog::install()
{
    static std::once_flag once;
    std::call_once(once, [] { cmsSetLogErrorHandler(logLcmsError); });
}
