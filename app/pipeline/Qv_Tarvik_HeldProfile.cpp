#include "app/pipeline/Qv_Tarvik_HeldProfile.h"

#include "colour/profiles/core/ProfileFile.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QByteArray>

namespace Qv_Tarvik_SetUpProfile {

HeldProfile::HeldProfile() = default;

HeldProfile::~HeldProfile() = default;

bool HeldProfile::update(const QString& path)
{
    const DcpFileCache::FileStamp now = path.isEmpty() ? DcpFileCache::FileStamp() : DcpFileCache::stampOf(path);
    // A name that leads to no file (or to a built-in profile, which never changes) stays as it
    // was until it leads to one.
    const bool same = now.known ? now.sameFile(m_stamp) && m_stamp.settled() : !m_stamp.known;
    if (m_held && path == m_path && same)
        return false;
    m_held = true;
    m_path = path;
    // Stamped before it is read: a change while it is read is found at the next update.
    m_stamp = now;
    m_profile.reset(open(path));
    return true;
}

Qv_ColorProfileIF* HeldProfile::open(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // Camera profiles keep the bytes they were made of.
    if (path.endsWith(QLatin1String(".dcp"), Qt::CaseSensitive))
        return Qv_ColorProfileIF::createProfile(path);
    // An ICC profile opened by its name reads the file again for its bytes (those embedded in a
    // result) and for every copy made of it: one replaced meanwhile would give a result whose
    // pixels are of one profile and whose embedded profile is another. Made of the bytes read
    // here, it stays the profile the file held when it was taken.
    QByteArray bytes;
    return ProfileFile::read(path, &bytes) ? Qv_ColorProfileIF::createProfile(bytes) : nullptr;
}

} // namespace Qv_Tarvik_SetUpProfile
