#pragma once

#include "colour/maths/files/CgatsReader.h"

#include <QString>

// Why a measurement file (a chart, a spot list) cannot be read, in the user's words: what the
// reader met, so that a refusal names its cause rather than only the file. Empty for None.
QString measurementFaultReason(CgatsFault fault);
// The same with the counts of a file cut short ("the file is cut short: 2 of 24 sets").
QString measurementFaultReason(const CgatsRefusal& refusal);
