#pragma once

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

// The one implementation of the colorimetry interface; no operation needs an object.
class Qv_Colorimetry : public Qv_ColorimetryIF
{
public:
    Qv_Colorimetry();
    ~Qv_Colorimetry() override;
};
