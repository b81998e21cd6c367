#include "QvFramework/libQvFramework/QvFramework.h"

#include "QvFramework/libQvFramework/QvFrameworkEntry.h"

#include <QCoreApplication>
#include <QMessageBox>

QvFramework* QvFramework::sInstance = nullptr;

QvFramework::QvFramework(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("QvFramework"));
}

QvFramework::~QvFramework()
{
    if (sInstance == this)
        sInstance = nullptr;
}

QvFramework* QvFramework::instance()
{
    return sInstance;
}

void QvFramework::setInstance(QvFramework* framework)
{
    sInstance = framework;
}

QString QvFramework::productName() const
{
    return QStringLiteral("Tarvik");
}

QString QvFramework::vendorName() const
{
    return QStringLiteral("Quorvel");
}

void QvFramework::aboutPanel(const QString& version)
{
    const QString shown = version.isEmpty() ? QCoreApplication::applicationVersion() : version;
    QMessageBox box(QMessageBox::Information, tr("About %1 %2", "Window title").arg(vendorName(), productName()),
                    tr("%1 %2\nVersion %3", "About panel").arg(vendorName(), productName(), shown),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("aboutPanel"));
    box.exec();
}

void QvFramework::supportPanel(const QString& version)
{
    QMessageBox box(QMessageBox::Information, tr("Support", "Window title"),
                    tr("%1 %2 %3", "Support panel").arg(vendorName(), productName(), version), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("supportPanel"));
    box.exec();
}

void QvFramework::updatePanel()
{
    QMessageBox box(QMessageBox::Information, tr("Check for Updates", "Window title"),
                    tr("%1 %2, version %3.", "Update panel")
                        .arg(vendorName(), productName(), QCoreApplication::applicationVersion()),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("updatePanel"));
    box.exec();
}

namespace {

QvFramework* framework()
{
    if (!QvFramework::instance())
        Qv_init();
    return QvFramework::instance();
}

} // namespace

bool Qv_init()
{
    if (!QvFramework::instance())
        QvFramework::setInstance(new QvFramework(QCoreApplication::instance()));
    return true;
}

void fc_aboutPanel(const char* version)
{
    framework()->aboutPanel(QString::fromUtf8(version ? version : ""));
}

void fc_supportPanel(const char* version)
{
    framework()->supportPanel(QString::fromUtf8(version ? version : ""));
}

void fc_updatePanel()
{
    framework()->updatePanel();
}
