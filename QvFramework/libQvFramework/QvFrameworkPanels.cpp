#include "QvFramework/libQvFramework/QvFramework.h"

#include <QMessageBox>

void QvFramework::QvAboutPanel(QWidget* parent, const QString& version)
{
    profilerVersion = version.isEmpty() ? QvFindStyleElement(QStringLiteral("libversion")) : version;
    QMessageBox box(QMessageBox::Information, tr("About"),
                    vendor + QLatin1Char(' ') + product + QLatin1Char(' ') + QvFindStyleElement(QStringLiteral("version")),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("aboutPanel"));
    box.exec();
}

int QvFramework::QvSupportPanel(QWidget* parent, const QString& version)
{
    profilerVersion = version.isEmpty() ? QvFindStyleElement(QStringLiteral("libversion")) : version;
    QMessageBox box(QMessageBox::Information, tr("Support"),
                    vendor + QLatin1Char(' ') + product + QLatin1Char(' ') + profilerVersion, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("supportPanel"));
    return box.exec();
}

void QvFramework::QvUpdatePanel(QWidget* parent, bool)
{
    QMessageBox box(QMessageBox::Information, tr("Update"),
                    vendor + QLatin1Char(' ') + product + QLatin1Char(' ') + QvFindStyleElement(QStringLiteral("version")),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("updatePanel"));
    box.exec();
}
