#pragma once

#include <QString>

// The maker-only filter of the profile lists: true when the path lies inside a folder named
// "Quorvel Profiles" (any case, any separator style).
bool isMakerProfilePath(const QString& path);
