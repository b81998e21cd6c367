#include "QvFramework/libQvFramework/QvFramework.h"

#include "QvFramework/libQvFramework/UpdateDialog.h"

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

void QvFramework::QvUpdatePanel(QWidget* parent, bool forced)
{
    UpdateDialog dialog(parent, this);
    QString version = QvFindStyleElement(QStringLiteral("pkgversion"));
    if (version.isEmpty())
        version = QvFindStyleElement(QStringLiteral("version"));
    dialog.setParameters(vendor, QvFindStyleElement(QStringLiteral("product")), version,
                         QvFindStyleElement(QStringLiteral("productid")), forced);
}
