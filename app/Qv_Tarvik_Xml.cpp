#include "app/Qv_Tarvik_Xml.h"

#include <QSettings>

Qv_Tarvik_Xml::Qv_Tarvik_Xml()
    : settings(new QSettings())
{
}

Qv_Tarvik_Xml::~Qv_Tarvik_Xml()
{
    delete settings;
}

QVariant Qv_Tarvik_Xml::value(const QString& key, const QVariant& defaultValue) const
{
    return settings->value(key, defaultValue);
}

void Qv_Tarvik_Xml::setValue(const QString& key, const QVariant& value)
{
    settings->setValue(key, value);
}

int Qv_Tarvik_Xml::beginReadArray(const QString& prefix)
{
    return settings->beginReadArray(prefix);
}

void Qv_Tarvik_Xml::beginWriteArray(const QString& prefix, int size)
{
    settings->beginWriteArray(prefix, size);
}

void Qv_Tarvik_Xml::setArrayIndex(int i)
{
    settings->setArrayIndex(i);
}

void Qv_Tarvik_Xml::endArray()
{
    settings->endArray();
}

void Qv_Tarvik_Xml::beginGroup(const QString& prefix)
{
    settings->beginGroup(prefix);
}

void Qv_Tarvik_Xml::endGroup()
{
    settings->endGroup();
}

QString Qv_Tarvik_Xml::group() const
{
    return settings->group();
}

void Qv_Tarvik_Xml::remove(const QString& key)
{
    settings->remove(key);
}
