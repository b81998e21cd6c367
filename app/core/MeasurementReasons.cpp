#include "app/core/MeasurementReasons.h"

#include "colour/maths/files/MeasurementText.h"

#include <QCoreApplication>

QString measurementFaultReason(CgatsFault fault)
{
    CgatsRefusal refusal;
    refusal.fault = fault;
    return measurementFaultReason(refusal);
}

QString measurementFaultReason(const CgatsRefusal& refusal)
{
    const CgatsFault fault = refusal.fault;
    switch (fault) {
    case CgatsFault::None:
        break;
    case CgatsFault::Unreadable:
        return QCoreApplication::translate("MeasurementFile", "the file cannot be read, or it is empty");
    case CgatsFault::TooLarge:
        return QCoreApplication::translate("MeasurementFile",
                                           "the file is larger than any measurement file (more than %1 MB)")
            .arg(kMaxMeasurementBytes >> 20);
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
    case CgatsFault::LongLine:
        if (!refusal.rowId.empty())
            return QCoreApplication::translate("MeasurementFile",
                                               "set %1 (%2) holds %3 values where the data format names %4")
                .arg(refusal.row)
                .arg(QString::fromUtf8(refusal.rowId.data(), int(refusal.rowId.size())))
                .arg(refusal.rowValues)
                .arg(refusal.fieldCount);
        return QCoreApplication::translate("MeasurementFile", "set %1 holds %2 values where the data format names %3")
            .arg(refusal.row)
            .arg(refusal.rowValues)
            .arg(refusal.fieldCount);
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
    case CgatsFault::CutShort:
        if (!refusal.unended)
            return QCoreApplication::translate("MeasurementFile", "the file is cut short: %1 of %2 sets")
                .arg(refusal.setsFound)
                .arg(refusal.setsDeclared);
        if (refusal.setsDeclared >= 0)
            return QCoreApplication::translate("MeasurementFile",
                                               "the file is cut short: its data breaks off after set %1 of %2, "
                                               "without END_DATA")
                .arg(refusal.setsFound)
                .arg(refusal.setsDeclared);
        return QCoreApplication::translate("MeasurementFile",
                                           "the file is cut short: its data breaks off after set %1, without END_DATA")
            .arg(refusal.setsFound);
    case CgatsFault::NoWhite:
        if (!refusal.rowId.empty())
            return QCoreApplication::translate("MeasurementFile",
                                               "its XYZ are absolute and read against their brightest patch, but "
                                               "that patch, set %1 (%2), has an X, Y or Z of 0 or less: it is no white")
                .arg(refusal.row)
                .arg(QString::fromUtf8(refusal.rowId.data(), int(refusal.rowId.size())));
        return QCoreApplication::translate("MeasurementFile",
                                           "its XYZ are absolute and read against their brightest patch, but that "
                                           "patch, set %1, has an X, Y or Z of 0 or less: it is no white")
            .arg(refusal.row);
    case CgatsFault::ExtraSets:
        return QCoreApplication::translate("MeasurementFile",
                                           "the file holds %1 sets where its NUMBER_OF_SETS gives %2")
            .arg(refusal.setsFound)
            .arg(refusal.setsDeclared);
    }
    return QString();
}
