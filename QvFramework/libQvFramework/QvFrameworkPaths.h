#pragma once

#include <QString>

// Where the framework finds its files. The program lies in <content>/bin (installed) or
// <content>/app (build tree); its resources are <content>/share/tarvik or <content>/resources,
// and the environment variable TARVIK_RESOURCES names another folder instead.
class QvFrameworkPaths
{
public:
    // Absolute path of the folder above the folder that holds the executable.
    static QString contentPath();
    // The folder of the executable: the second place where the product description may lie.
    static QString executableDirPath();
    // The resources folder.
    static QString resourcesPath();
    // The first candidate below the resources folder that exists, else the last one.
    static QString firstExisting(const QStringList& relativeCandidates);
};
