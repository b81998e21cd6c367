#pragma once

#include <QDomDocument>
#include <QString>

// Product description files: the direct child elements of the root are the entries, the tag
// name is the key and the element's whole text is the value.
class QvStyleFile
{
public:
    // Reads style.xml from the resources folder, else from the executable's folder, into a
    // document named "applicationstyle"; writes the open and parse failures to the debug output.
    static QDomDocument readStyleDocument();
    // The first non-empty text of a direct child element of the root named key, else empty.
    static QString findElement(const QDomDocument& document, const QString& key);
    // The value of key in another description file: a name without "/" lies in the resources
    // folder, a name with "/" is a path. Empty when the file or the key is missing.
    static QString findCustomElement(const QString& key, const QString& fileName);
    // The lookup of a key in style.xml, then in product_language.xml, then in product_en.xml.
    static QString findWithFallbacks(const QDomDocument& document, const QString& key,
                                     const QString& product, const QString& language);
};
