/*
 * Declares the gamut checker, which owns a Lab profile, a copy of the checked profile and the two
 * colour matches built between them. Copying is deleted so each owned pointer has one owner.
 */
#pragma once

#include "colour/profiles/match/Qv_GamutCheckerIF.h"

class Qv_ColorMatchIF;

class Qv_GamutChecker : public Qv_GamutCheckerIF
{
public:
    Qv_GamutChecker(const Qv_ColorProfileIF& profile, double threshold);
    ~Qv_GamutChecker() override;
    Qv_GamutChecker(const Qv_GamutChecker&) = delete;
    Qv_GamutChecker& operator=(const Qv_GamutChecker&) = delete;

    bool isInited() const override;
    bool isInGamut(const Qv_ColorimetryIF::LabColor& lab) const override;
    bool isInGamut(double* lab) const override;
    bool isInGamut(double L, double a, double b) const override;
    QVector<bool> isInGamut(const QVector<Qv_ColorimetryIF::LabColor>& labs) const override;
    void isInGamut(const QVector<Qv_ColorimetryIF::LabColor>& labs, QVector<bool>& result) const override;
    double threshDeltaE() const override { return m_threshold; }
    void setThreshDeltaE(double threshold) override;

    void init();
    void clear();

private:
    bool roundTrip(const Qv_ColorimetryIF::LabColor* labs, Qv_ColorimetryIF::LabColor* back, int count) const;

    /* Both profiles are owned and freed in the destructor. */
    Qv_ColorProfileIF* m_labProfile = nullptr;
    Qv_ColorProfileIF* m_profile = nullptr;
    /* Has no default; the constructor always sets it. */
    double m_threshold;
    /* Owned and null until init succeeds; isInited needs both matches. */
    Qv_ColorMatchIF* m_toDevice = nullptr;
    Qv_ColorMatchIF* m_toLab = nullptr;
};
