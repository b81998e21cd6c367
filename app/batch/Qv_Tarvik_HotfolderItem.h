#pragma once

#include "app/Qv_Tarvik_ImageParameter.h"

#include <QString>

// One hot folder: the folder it watches, where processed files and their results go, its name
// and the image parameter record applied to every file that arrives.
class Qv_Tarvik_HotfolderItem
{
public:
    Qv_Tarvik_HotfolderItem(const Qv_Tarvik_ImageParameter& imageParameter, const QString& inputFolderPath,
                            const QString& processedFolderPath, const QString& doneFolderPath,
                            const QString& errorFolderPath, const QString& name);

    const Qv_Tarvik_ImageParameter& imageParameter() const { return m_imageParameter; }
    const QString& inputFolderPath() const { return m_inputFolderPath; }
    const QString& processedFolderPath() const { return m_processedFolderPath; }
    const QString& doneFolderPath() const { return m_doneFolderPath; }
    const QString& errorFolderPath() const { return m_errorFolderPath; }
    const QString& name() const { return m_name; }
    bool isActive() const { return m_active; }

private:
    Qv_Tarvik_ImageParameter m_imageParameter;
    QString m_inputFolderPath;
    QString m_processedFolderPath;
    QString m_doneFolderPath;
    QString m_errorFolderPath;
    QString m_name;
    bool m_active = false;
};
