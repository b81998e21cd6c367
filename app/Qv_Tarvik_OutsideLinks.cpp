#include "app/Qv_Tarvik_OutsideLinks.h"

#include "app/core/Qv_Tarvik_RunFolder.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace {

const char* const kSchemes[] = {"http", "https", "mailto"};

} // namespace

Qv_Tarvik_OutsideLinks::Qv_Tarvik_OutsideLinks()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
}

Qv_Tarvik_OutsideLinks::~Qv_Tarvik_OutsideLinks()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void Qv_Tarvik_OutsideLinks::open(const QUrl& url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Qt's own way, which finds the desktop's opener otherwise.
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        QDesktopServices::openUrl(url);
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
        return;
    }
    QProcess process;
    process.setProgram(opener);
    process.setArguments({QString::fromLatin1(url.toEncoded())});
    process.setProcessEnvironment(Qv_Tarvik_RunFolder::outsideEnvironment());
    process.startDetached();
}
