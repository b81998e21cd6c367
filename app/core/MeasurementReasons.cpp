#include "app/core/MeasurementReasons.h"

#include <QCoreApplication>

QString measurementFaultReason(CgatsFault fault)
{
    switch (fault) {
    case CgatsFault::None:
        break;
    case CgatsFault::Unreadable:
        return QCoreApplication::translate("MeasurementFile", "the file cannot be read, or it is empty");
    case CgatsFault::OutOfMemory:
        return QCoreApplication::translate("MeasurementFile", "there is not enough memory to read the file");
    case CgatsFault::TooManyPatches:
        return QCoreApplication::translate("MeasurementFile", "the file holds more than %1 patches")
            .arg(kMaxMeasurementPatches);
    case CgatsFault::BadFormat:
        return QCoreApplication::translate(
            "MeasurementFile", "its data format names no columns or wavelengths that can be read");
    case CgatsFault::ShortLine:
        return QCoreApplication::translate("MeasurementFile",
                                           "a data line holds fewer values than the data format names "
                                           "(the file may be cut short)");
    case CgatsFault::DecimalComma:
        return QCoreApplication::translate("MeasurementFile",
                                           "its numbers are written with a decimal comma; measurement "
                                           "files take a decimal point");
    case CgatsFault::NotANumber:
        return QCoreApplication::translate("MeasurementFile",
                                           "a value is no number where the data format wants one");
    case CgatsFault::NoColour:
        return QCoreApplication::translate("MeasurementFile", "the values of a patch give no colour");
    case CgatsFault::NoData:
        return QCoreApplication::translate("MeasurementFile", "the file holds no measurements");
    }
    return QString();
}
