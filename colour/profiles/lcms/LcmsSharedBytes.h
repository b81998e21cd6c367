#pragma once

#include <QByteArray>

#include <lcms2.h>

// A Little CMS profile that reads its header and tags from the caller's bytes themselves, kept
// alive by Qt's implicit sharing until the profile is closed, instead of from a copy Little CMS
// makes of them. Tags are read when first asked for, so the bytes are needed as long as the
// profile is open; a large table profile opened for every panel and worker would otherwise be
// copied into fresh memory each time. Reads are bounded by the bytes as Little CMS's own memory
// reader bounds them. Null when the header cannot be read.
cmsHPROFILE openLcmsProfileSharing(const QByteArray& bytes);
