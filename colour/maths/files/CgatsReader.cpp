/*
 * Turns measurement text into a set of patches in two passes: scan and classify build a Layout of
 * the columns and data rows, then fillPatch fills one patch per row through a ReadState carried
 * from row to row, and finishPatches and finishSet derive colour and the set's spaces. Each entry
 * point resets the caller's refusal, checks its arguments and ends in readSet, which gives its
 * patch array to the set only after every step has succeeded, so a refused text leaves the set as
 * it was. readSet also settles how spectral values are scaled: by the file's type, its
 * SPECTRAL_NORM, or the guess fillPatch made.
 */
#include "colour/maths/files/CgatsReader.h"

#include "colour/maths/files/CgatsLayout.h"
#include "colour/maths/files/CgatsPatches.h"
#include "colour/maths/files/CgatsValues.h"
#include "colour/maths/files/FirstWord.h"
#include "colour/maths/files/MeasurementText.h"
#include "colour/maths/files/OpenedFile.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

using namespace CgatsRead;

// The longest column name or value a refusal quotes, as a patch name holds them.
constexpr std::size_t kMaxQuoted = 63;

// The scan of measurement text, then its data rows into patches; requireData refuses a text
// without data rows. *scale (when given) says how spectral values were taken.
short readSet(std::string& text, CollectData* set, bool requireData, CgatsRefusal* refusal,
              SpectralScale* scale = nullptr)
{
    Layout layout;
    try {
        // scan's refusals come back as a status with layout.refusal filled, which is copied whole
        // so its counts reach the caller; only bad_alloc is caught.
        const short status = scan(text, &layout);
        if (status != kStatusOk) {
            *refusal = layout.refusal;
            return status;
        }
        // A format that classify rejects keeps the detail it put in layout.refusal but is always
        // reported as BadFormat.
        if (!classify(&layout)) {
            *refusal = layout.refusal;
            refusal->fault = CgatsFault::BadFormat;
            return kStatusFileError;
        }
    } catch (const std::bad_alloc&) {
        refusal->fault = CgatsFault::OutOfMemory;
        return kStatusOutOfMemory;
    }
    // Without requireData, a text with no data rows goes on to become a set of 0 patches with a
    // null array.
    if (requireData && layout.rows.empty()) {
        refusal->fault = CgatsFault::NoData;
        return kStatusFileError;
    }

    G_COLOR* patches = nullptr;
    if (!layout.rows.empty()) {
        // This allocation lies outside the try, so nothrow new turns a failure into a status
        // rather than an exception.
        patches = new (std::nothrow) G_COLOR[layout.rows.size()];
        if (!patches) {
            refusal->fault = CgatsFault::OutOfMemory;
            return kStatusOutOfMemory;
        }
    }
    // One ReadState serves every row: it carries what one data line passes to the next, and a
    // refused row's fault is read from it.
    ReadState st;
    bool hasSpectra = false;
    try {
        for (std::size_t index = 0; index < layout.rows.size(); ++index) {
            bool spectral = false;
            const int i = static_cast<int>(index);
            if (fillPatch(layout, layout.rows[index], i, patches[index], st, &spectral) != kStatusOk) {
                delete[] patches;
                refusal->fault = st.fault;
                // A value that is no number is named with its row, as a row of the wrong length is.
                if (st.fault == CgatsFault::BadFormat) {
                    *refusal = st.gridRefusal;
                    refusal->formatColumns = static_cast<int>(layout.fields.size());
                }
                if (st.fault == CgatsFault::NotANumber) {
                    // Rows are counted from 1 over the data rows: the third data row (index 2) is
                    // reported as row 3.
                    refusal->row = i + 1;
                    refusal->rowId = rowIdOf(layout, index);
                    refusal->column = std::string(st.faultColumn.substr(0, kMaxQuoted));
                    refusal->value = st.faultValue.substr(0, kMaxQuoted);
                }
                return kStatusFileError;
            }
            hasSpectra = hasSpectra || spectral;
        }
    } catch (const std::bad_alloc&) {
        delete[] patches;
        refusal->fault = CgatsFault::OutOfMemory;
        return kStatusOutOfMemory;
    }

    const int count = static_cast<int>(layout.rows.size());
    hasSpectra = hasSpectra && count > 0;
    // Argyll's targets hold their spectra in percent whatever their SPECTRAL_NORM says, as
    // Argyll's own tools read them (some write "1.0" beside values in percent). Every other file
    // is read as its SPECTRAL_NORM says, then as its type says (the program's own files), and
    // only then by the guess over its values.
    SpectralScale taken = st.spectralScale == 1.0 ? SpectralScale::GuessedPercent : SpectralScale::GuessedFraction;
    if (isArgyllTarget(text)) {
        st.spectralScale = 1.0;
        taken = SpectralScale::Percent;
    } else if (layout.spectralNorm > 0.0) {
        // The multiplier makes the stated white 100: SPECTRAL_NORM 1 gives 100, SPECTRAL_NORM 100
        // gives 1. finishPatches applies st.spectralScale, so the choice must be made before it
        // runs.
        st.spectralScale = 100.0 / layout.spectralNorm;
        taken = SpectralScale::Stated;
    } else if (isOwnReferenceFile(text)) {
        st.spectralScale = 1.0;
        taken = SpectralScale::Percent;
    }
    // finishPatches fills *refusal itself, so only the array is freed here.
    if (!finishPatches(patches, count, *set, layout, st, hasSpectra, refusal)) {
        delete[] patches;
        return kStatusFileError;
    }
    // The set takes the array only now; every earlier return frees it, leaving the set unchanged.
    set->patches = patches;
    set->count = count;
    set->customCount = static_cast<short>(set->customCount + layout.extraDeclared);
    // Only channels within kFieldNameSlots receive a stored name.
    for (const Field& f : layout.fields)
        if (f.storesSlotName && f.channel >= 0 && f.channel < kFieldNameSlots)
            std::memcpy(set->fieldNames[f.channel], f.slotName, kFieldNameSize);
    // finishSet comes after the hand-over, since it works on the patches once they are the set's.
    finishSet(set, layout, st, hasSpectra);
    if (scale)
        *scale = hasSpectra ? taken : SpectralScale::None;
    return kStatusOk;
}

} // namespace

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool isArgyllTarget(std::string_view text)
{
    text = fromFirstWord(text);
    // CTI then 1, 2 or 3, then the end or a blank: "CTI3" and "CTI2\tx" match, while "CTI4" and
    // "CTI32" do not.
    if (text.size() < 4 || text.compare(0, 3, "CTI") != 0 || text[3] < '1' || text[3] > '3')
        return false;
    return text.size() == 4 || isBlank(text[4]);
}

bool isOwnReferenceFile(std::string_view text)
{
    text = fromFirstWord(text);
    constexpr std::string_view sheet = "Reference File";
    // A text shorter than the sheet name compares unequal, so no separate length check is needed.
    if (text.compare(0, sheet.size(), sheet) != 0)
        return false;
    const std::string_view rest = text.substr(sheet.size());
    const std::size_t end = rest.find_first_of("\r\n");
    // The rest of the first line may hold only spaces and tabs: "Reference File \r\n" matches,
    // "Reference Files" does not. With no line end, find gives npos and the whole rest is checked.
    return rest.substr(0, end).find_first_not_of(" \t") == std::string_view::npos;
}

short CollectTheData(const char* path, CollectData** setPtr)
{
    return CollectTheData(path, setPtr, nullptr);
}

short CollectTheData(const char* path, CollectData** setPtr, CgatsRefusal* why)
{
    CgatsRefusal ignored;
    // refusal is either the caller's or a local one; it is reset first, so a read that succeeds
    // leaves None.
    CgatsRefusal& refusal = why ? *why : ignored;
    refusal = CgatsRefusal();
    if (!path || !setPtr || !*setPtr) {
        refusal.fault = CgatsFault::Unreadable;
        return kStatusFileError;
    }
    std::string text;
    // The file object outlives the read so that measurementTextFault can ask it why the read
    // failed.
    OpenedFile file(path);
    const short status = readMeasurementText(file, path, &text);
    if (status != kStatusOk) {
        refusal.fault = measurementTextFault(file, status);
        return status;
    }
    // Data rows are not required here, so a file with a header only gives an empty set.
    return readSet(text, *setPtr, false, &refusal);
}

CgatsFault measurementTextFault(const OpenedFile& file, short status)
{
    // TooLarge is reported whatever status the read returned.
    if (file.fault() == OpenedFile::Fault::TooLarge)
        return CgatsFault::TooLarge;
    return status == kStatusOutOfMemory ? CgatsFault::OutOfMemory : CgatsFault::Unreadable;
}

short CollectTheDataText(std::string& text, CollectData** setPtr, CgatsRefusal* why, SpectralScale* scale)
{
    CgatsRefusal ignored;
    CgatsRefusal& refusal = why ? *why : ignored;
    refusal = CgatsRefusal();
    if (text.empty() || !setPtr || !*setPtr) {
        refusal.fault = CgatsFault::Unreadable;
        return kStatusFileError;
    }
    return readSet(text, *setPtr, false, &refusal, scale);
}

short CollectTheDataBuffer(void* text, int length, CollectData** setPtr)
{
    if (!text || length <= 0 || !setPtr || !*setPtr)
        return kStatusFileError;
    std::string copy;
    try {
        // The bytes are copied because readSet takes a modifiable text, while the caller's buffer
        // is only read.
        copy.assign(static_cast<const char*>(text), static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    CgatsRefusal ignored;
    // Unlike the path reader, this one requires data rows, and it drops the refusal, giving only
    // the status.
    return readSet(copy, *setPtr, true, &ignored);
}

SPECTRUM* CreateSpectrum(const char* path)
{
    return CreateSpectrum(path, nullptr);
}

SPECTRUM* CreateSpectrum(const char* path, CgatsRefusal* why)
{
    // The set lives only within this call; raw exists because CollectTheData takes a pointer to
    // the set's pointer.
    auto set = std::make_unique<CollectData>();
    CollectData* raw = set.get();
    if (CollectTheData(path, &raw, why) != kStatusOk || set->count < 1 || !set->hasSpectra)
        return nullptr;
    // The spectrum is copied before the set goes out of scope; with nothrow new, a copy that finds
    // no memory also gives null.
    return new (std::nothrow) SPECTRUM(set->patches[0].spectrum);
}
