/*
 * Reads the product description XML files and looks up values by tag name. readStyleDocument()
 * loads style.xml from the resources folder, else from the executable's folder. findElement()
 * scans only the root's direct children. findCustomElement() loads another file by bare name or by
 * path and searches it the same way. findWithFallbacks() chains these lookups through style.xml, a
 * language file and an English file, and stops at the first non-empty value.
 */
#include "QvFramework/libQvFramework/QvStyleFile.h"

#include "QvFramework/libQvFramework/QvFrameworkPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString documentTypeName()
{
    return QStringLiteral("applicationstyle");
}

} // namespace

QDomDocument QvStyleFile::readStyleDocument()
{
    QDomDocument document(documentTypeName());
    QString path = QvFrameworkPaths::resourcesPath() + QStringLiteral("/style.xml");
    QFile file(path);
    // The executable's folder is tried only when the resources copy cannot be opened. The path
    // reported afterwards is the last one tried.
    if (!file.open(QIODevice::ReadOnly)) {
        path = QvFrameworkPaths::executableDirPath() + QStringLiteral("/style.xml");
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            qDebug("failed to open %s", path.toUtf8().constData());
    }
    // An unopened file fails to parse, which is reported too, and leaves the document empty.
    if (!document.setContent(&file, false)) {
        qDebug("failed to parse %s", path.toUtf8().constData());
        // What a broken file held up to its fault is no description.
        document = QDomDocument(documentTypeName());
    }
    file.close();
    return document;
}

QString QvStyleFile::findElement(const QDomDocument& document, const QString& key)
{
    const QDomElement root = document.documentElement();
    // An element with the right name but empty text is passed over, so a later element of the same
    // name can still give the value.
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement element = node.toElement();
        if (element.tagName() != key)
            continue;
        const QString text = element.text();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QString QvStyleFile::findCustomElement(const QString& key, const QString& fileName)
{
    const QString name = QDir::fromNativeSeparators(fileName);
    // Separators become "/" first, so a native path with backslashes counts as a path. For
    // example, "pro_de.xml" is looked up in the resources folder, while "C:\x\pro.xml" is used as
    // "C:/x/pro.xml".
    const QString path = name.contains(QLatin1Char('/'))
                             ? name
                             : QvFrameworkPaths::resourcesPath() + QLatin1Char('/') + name;
    // A missing file is an ordinary miss and is not reported, unlike a file that exists but cannot
    // be opened or parsed.
    if (!QFileInfo::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("failed to open %s", path.toUtf8().constData());
        return QString();
    }
    QDomDocument document(documentTypeName());
    if (!document.setContent(&file, false)) {
        qDebug("failed to parse %s", path.toUtf8().constData());
        file.close();
        return QString();
    }
    file.close();
    return findElement(document, key);
}

QString QvStyleFile::findWithFallbacks(const QDomDocument& document, const QString& key,
                                       const QString& product, const QString& language)
{
    QString value = findElement(document, key);
    if (!value.isEmpty())
        return value;
    // For example, product "pro" and language "de" try "pro_de.xml" and then "pro_en.xml". With
    // language "en" the same file is read twice.
    value = findCustomElement(key, product + QLatin1Char('_') + language + QStringLiteral(".xml"));
    if (!value.isEmpty())
        return value;
    return findCustomElement(key, product + QStringLiteral("_en.xml"));
}
