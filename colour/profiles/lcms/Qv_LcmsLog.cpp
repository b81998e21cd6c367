/*
 * Sends Little CMS error messages to a Qt logging category: install sets one handler for the whole
 * process, and refusal gives a scratch context a handler that also collects unique messages into a
 * QStringList.
 */
#include "colour/profiles/lcms/Qv_LcmsLog.h"

#include <QLoggingCategory>
#include <QStringList>

#include <lcms2.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcLcms, "tarvik.lcms")

static void logLcmsError(cmsContext, cmsUInt32Number code, const char* text)
{
    qCDebug(lcLcms, "Little CMS error %u: %s", unsigned(code), text ? text : "");
}

static void keepLcmsError(cmsContext context, cmsUInt32Number code, const char* text)
{
    logLcmsError(context, code, text);
    // The user data is the list refusal passed to cmsCreateContext; without one, the message is
    // only logged.
    auto* messages = static_cast<QStringList*>(cmsGetContextUserData(context));
    if (messages && text && *text && !messages->contains(QString::fromUtf8(text)))
        messages->append(QString::fromUtf8(text));
}

QString Qv_LcmsLog::refusal(const QByteArray& bytes)
{
    QStringList messages;
    cmsContext context = cmsCreateContext(nullptr, &messages);
    if (!context)
        return QString();
    cmsSetLogErrorHandlerTHR(context, keepLcmsError);
    cmsHPROFILE profile = cmsOpenProfileFromMemTHR(context, bytes.constData(), cmsUInt32Number(bytes.size()));
    if (profile) {
        cmsCloseProfile(profile);
        // Bytes that open give an empty answer, even if warnings came on the way.
        messages.clear();
    }
    cmsDeleteContext(context);
    return messages.join(QLatin1Char('\n'));
}

void Qv_LcmsLog::install()
{
    static std::once_flag once;
    // call_once registers the handler once, even when calls repeat or race.
    std::call_once(once, [] { cmsSetLogErrorHandler(logLcmsError); });
}
