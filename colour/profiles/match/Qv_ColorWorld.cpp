/*
 * The interface's static entry points forward to Qv_ColorWorld, which builds each world with the
 * Little CMS engine and offers no choice of CMM. createMatchWorld hands back either a world that
 * reports itself valid, owned by the caller, or null. enumCMMs and selectCMM change nothing, and
 * mutex gives no lock.
 */
#include "colour/profiles/match/Qv_ColorWorld.h"

#include "colour/profiles/lcms/Qv_ColorWorld_LCMS.h"

const QString Qv_ColorWorldIF::cAdobeCMM = QStringLiteral("ADBE");
// Never assigned in this file, so selectedCMM always returns the default-constructed string.
const QString Qv_ColorWorld::sSelectedCMM;

Qv_ColorWorldIF* Qv_ColorWorldIF::createMatchWorld(const Qv_ColorProfileIF* src, const Qv_ColorProfileIF* dst,
                                                   eRenderingIntent intent)
{
    return Qv_ColorWorld::createMatchWorld(src, dst, intent);
}

bool Qv_ColorWorldIF::enumCMMs(QStringList* names, QStringList* ids)
{
    return Qv_ColorWorld::enumCMMs(names, ids);
}

bool Qv_ColorWorldIF::selectCMM(const QString& id)
{
    return Qv_ColorWorld::selectCMM(id);
}

QString Qv_ColorWorldIF::selectedCMM()
{
    return Qv_ColorWorld::selectedCMM();
}

QMutex* Qv_ColorWorldIF::mutex()
{
    return Qv_ColorWorld::mutex();
}

Qv_ColorWorldIF* Qv_ColorWorld::createMatchWorld(const Qv_ColorProfileIF* src, const Qv_ColorProfileIF* dst,
                                                 eRenderingIntent intent)
{
    // Black point compensation is left to the colour match, so a world refuses this intent
    // outright.
    if (intent == relativeColorimetricBPC)
        return nullptr;
    auto* world = new Qv_ColorWorld_LCMS(src, dst, intent);
    // The engine's constructor can fail on a profile pair; deleting here means a caller never
    // holds an invalid world.
    if (!world->isValid()) {
        delete world;
        return nullptr;
    }
    return world;
}

bool Qv_ColorWorld::enumCMMs(QStringList*, QStringList*)
{
    return false;
}

bool Qv_ColorWorld::selectCMM(const QString&)
{
    return false;
}

QString Qv_ColorWorld::selectedCMM()
{
    return sSelectedCMM;
}

QMutex* Qv_ColorWorld::mutex()
{
    return nullptr;
}
