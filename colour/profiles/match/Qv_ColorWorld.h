#pragma once

#include "colour/profiles/match/Qv_ColorWorldIF.h"

// Engine-independent base of the colour worlds; carries the statics of the interface.
class Qv_ColorWorld : public Qv_ColorWorldIF
{
public:
    ~Qv_ColorWorld() override = default;

    static Qv_ColorWorldIF* createMatchWorld(const Qv_ColorProfileIF* src, const Qv_ColorProfileIF* dst,
                                             eRenderingIntent intent);
    static bool enumCMMs(QStringList* names, QStringList* ids);
    static bool selectCMM(const QString& id);
    static QString selectedCMM();
    static QMutex* mutex();

private:
    static const QString sSelectedCMM;
};
