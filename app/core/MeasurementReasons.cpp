/*
 * Turns a reader's refusal of a measurement file into one translated sentence, looked up in the
 * MeasurementFile context. The fault picks the wording, a format fault's second code refines it,
 * and the refusal's counts, rows, ids, columns, values and wavelengths fill its markers. The
 * bare-fault overload wraps its fault in a refusal and goes through the same switch. Wordings that
 * name a set fall back to shorter ones when the row is 0 or less or the set carries no id.
 */
#include "app/core/MeasurementReasons.h"

#include "colour/maths/files/MeasurementText.h"

#include <QCoreApplication>

// Wraps the bare fault in a refusal whose other fields keep their defaults, so it shares every
// wording of the fuller overload; where a text names rows, counts or wavelengths, those defaults
// are what gets filled in.
QString measurementFaultReason(CgatsFault fault)
{
    CgatsRefusal refusal;
    refusal.fault = fault;
    return measurementFaultReason(refusal);
}

QString measurementFaultReason(const CgatsRefusal& refusal)
{
    // Every listed case except None returns its own sentence; None breaks out of the switch.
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
        // Format faults carry a second code naming what in the data format was refused; None, or a
        // code not listed, falls through to the general sentence after this switch.
        switch (refusal.format) {
        case CgatsFormatFault::None:
            break;
        case CgatsFormatFault::SingleWavelength:
            return QCoreApplication::translate("MeasurementFile",
                                               "its data format names a single wavelength (%1 nm), which is no spectrum")
                .arg(refusal.firstWavelength);
        case CgatsFormatFault::UnevenSteps:
            return QCoreApplication::translate("MeasurementFile",
                                               "its %1 wavelengths from %2 to %3 nm do not lie at equal steps of whole "
                                               "nanometres, the only steps a spectrum can hold")
                .arg(refusal.formatWavelengths)
                .arg(refusal.firstWavelength)
                .arg(refusal.lastWavelength);
        case CgatsFormatFault::TooManyWavelengths:
            return QCoreApplication::translate("MeasurementFile",
                                               "its data format names %1 wavelengths, more than the %2 a spectrum "
                                               "can hold")
                .arg(refusal.formatWavelengths)
                .arg(refusal.spectrumLimit);
        case CgatsFormatFault::BeyondWavelengths:
            return QCoreApplication::translate("MeasurementFile",
                                               "its %1 wavelengths from %2 to %3 lie beyond the %4 nm a spectrum "
                                               "can reach (wavelengths are named in nanometres)")
                .arg(refusal.formatWavelengths)
                .arg(refusal.firstWavelength)
                .arg(refusal.lastWavelength)
                .arg(refusal.wavelengthLimit);
        case CgatsFormatFault::OutsideWeighed:
            return QCoreApplication::translate("MeasurementFile",
                                               "its %1 wavelengths from %2 to %3 nm lie outside %4 to %5 nm, "
                                               "the wavelengths colour is weighed over")
                .arg(refusal.formatWavelengths)
                .arg(refusal.firstWavelength)
                .arg(refusal.lastWavelength)
                .arg(refusal.weighedFrom)
                .arg(refusal.weighedTo);
        case CgatsFormatFault::Unweighable:
            // The file's own step is shown beside the sample count a spectrum is limited to and
            // the weighed range that was also tried alone, so the sentence gives every number the
            // refusal was decided on.
            return QCoreApplication::translate("MeasurementFile",
                                               "its %1 wavelengths from %2 to %3 nm, %4 nm apart, cannot be brought "
                                               "onto steps of 5 or 10 nm within the %5 samples a spectrum holds, even "
                                               "over %6 to %7 nm alone, the wavelengths colour is weighed over")
                .arg(refusal.formatWavelengths)
                .arg(refusal.firstWavelength)
                .arg(refusal.lastWavelength)
                .arg(refusal.wavelengthStep)
                .arg(refusal.spectrumLimit)
                .arg(refusal.weighedFrom)
                .arg(refusal.weighedTo);
        case CgatsFormatFault::TooManyColumns:
            return QCoreApplication::translate("MeasurementFile",
                                               "its data format names %1 columns, more than the %2 a set can hold")
                .arg(refusal.formatColumns)
                .arg(refusal.columnLimit);
        }
        // Reached for a format fault with no sub-code, or with one not listed above.
        return QCoreApplication::translate(
            "MeasurementFile", "its data format names no columns or wavelengths that can be read");
    case CgatsFault::ShortLine:
        // A row of 0 or less means the reader knows no set number, so the sentence names no set.
        if (refusal.row <= 0)
            return QCoreApplication::translate("MeasurementFile",
                                               "a data line holds fewer values than the data format names "
                                               "(the file may be cut short)");
        if (!refusal.rowId.empty())
            return QCoreApplication::translate("MeasurementFile",
                                               "set %1 (%2) holds %3 values where the data format names %4 "
                                               "(the file may be cut short)")
                .arg(QString::number(refusal.row), QString::fromUtf8(refusal.rowId.data(), int(refusal.rowId.size())),
                     QString::number(refusal.rowValues), QString::number(refusal.fieldCount));
        return QCoreApplication::translate("MeasurementFile",
                                           "set %1 holds %2 values where the data format names %3 "
                                           "(the file may be cut short)")
            .arg(QString::number(refusal.row), QString::number(refusal.rowValues), QString::number(refusal.fieldCount));
    case CgatsFault::LongLine:
        // A set with an id is named by both its number and its id, as in set 12 (A5).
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
    case CgatsFault::NotANumber: {
        // As for a short line, an unknown row gives a sentence naming no set, column or value.
        if (refusal.row <= 0)
            return QCoreApplication::translate("MeasurementFile",
                                               "a value is no number where the data format wants one");
        // Column and value arrive as byte ranges and are decoded as UTF-8 by their explicit size,
        // so they need no terminating zero.
        const QString column = QString::fromUtf8(refusal.column.data(), int(refusal.column.size()));
        const QString value = QString::fromUtf8(refusal.value.data(), int(refusal.value.size()));
        if (!refusal.rowId.empty())
            return QCoreApplication::translate("MeasurementFile",
                                               "set %1 (%2) holds \"%3\" in its column %4, which is no number")
                .arg(QString::number(refusal.row), QString::fromUtf8(refusal.rowId.data(), int(refusal.rowId.size())),
                     value, column);
        return QCoreApplication::translate("MeasurementFile", "set %1 holds \"%2\" in its column %3, which is no number")
            .arg(QString::number(refusal.row), value, column);
    }
    case CgatsFault::NoColour:
        return QCoreApplication::translate("MeasurementFile", "the values of a patch give no colour");
    case CgatsFault::NoData:
        return QCoreApplication::translate("MeasurementFile", "the file holds no measurements");
    case CgatsFault::CutShort:
        // When unended is false the sentence gives the found and the declared counts, e.g. 23 of
        // 96 sets; otherwise it also says that END_DATA is missing.
        if (!refusal.unended)
            return QCoreApplication::translate("MeasurementFile", "the file is cut short: %1 of %2 sets")
                .arg(refusal.setsFound)
                .arg(refusal.setsDeclared);
        // A negative declared count is taken as none given, and the sentence then names only the
        // set the data broke off after.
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
        // The set named is the brightest patch, the one absolute XYZ are read against; an X, Y or
        // Z of 0 or less cannot serve as its white.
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
    // Found and declared counts fill the sentence in that order, e.g. 30 sets where NUMBER_OF_SETS
    // gives 24.
    case CgatsFault::ExtraSets:
        return QCoreApplication::translate("MeasurementFile",
                                           "the file holds %1 sets where its NUMBER_OF_SETS gives %2")
            .arg(refusal.setsFound)
            .arg(refusal.setsDeclared);
    }
    // Reached for None and for any fault value the switch does not list, giving the empty string.
    return QString();
}
