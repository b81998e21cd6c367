#include "app/batch/Qv_Tarvik_HotfolderItem.h"

Qv_Tarvik_HotfolderItem::Qv_Tarvik_HotfolderItem(const Qv_Tarvik_ImageParameter& imageParameter,
                                                 const QString& inputFolderPath,
                                                 const QString& processedFolderPath,
                                                 const QString& doneFolderPath, const QString& errorFolderPath,
                                                 const QString& name)
    : m_imageParameter(imageParameter),
      m_inputFolderPath(inputFolderPath),
      m_processedFolderPath(processedFolderPath),
      m_doneFolderPath(doneFolderPath),
      m_errorFolderPath(errorFolderPath),
      m_name(name)
{
}
