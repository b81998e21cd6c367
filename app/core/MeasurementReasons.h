#pragma once

#include "colour/maths/files/CgatsReader.h"

#include <QString>

// Why a measurement file (a chart, a spot list) cannot be read, in the user's words: what the
// reader met, so that a refusal names its cause rather than only the file. Empty for None.
QString measurementFaultReason(CgatsFault fault);
