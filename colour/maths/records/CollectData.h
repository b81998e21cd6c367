#pragma once

#include "colour/maths/records/ColourRecords.h"
#include "colour/maths/records/GColor.h"
#include "colour/maths/records/KLevels.h"

#include <cstdint>

class Curves;

constexpr int kFieldNameSlots = 18;
constexpr int kFieldNameSize = 64;

// A measurement set: an array of measured patches with the colour-space codes that say what
// the patches hold. All members are public; methods return a measurement status (0 = success)
// unless stated otherwise. The set owns its patch array and gamut table, so it cannot be copied
// by accident: copying a set is an explicit operation.
class CollectData
{
public:
    CollectData();
    ~CollectData();
    CollectData(const CollectData&) = delete;
    CollectData& operator=(const CollectData&) = delete;

    // Resets the members to those of an empty set; frees nothing.
    void mInit();
    // Releases the patch array and the gamut table; the set stays usable (and empty of both).
    void mDispose();

    // Replaces the patch array by n uninitialised records.
    short mAllocate(int n);
    // Resizes the patch array to n records, keeping the first min(n, count). Added records of a
    // set with spectra take the first record's spectral sampling.
    short mAppend(int n);
    // Removes patch i, moving the later ones down. Returns the new count (unchanged for a bad i).
    int mDeleteEntry(int i);
    short mCopy_Entry(int from, int to);

    short mLAB_Entry(int i, LABCol* out) const;
    short mXYZ_Entry(int i, XYZCol* out) const;
    short mPut_LAB_Entry(int i, LABCol* lab);
    short mPut_RGB_Entry(int i, RGBCol* rgb);
    short mPut_CMYK_Entry(int i, CMYKCol* cmyk);

    // Whole sets (colour/maths/records/SetCopying.cpp).
    // Makes dst a deep copy of this set (patches, codes, K levels, extra-column names); when
    // this set has a gamut table, dst's is recomputed and that status is the result. -108 when
    // the patches cannot be allocated (dst is then empty).
    short mCopy(CollectData* dst) const;
    // Appends other's patches (other may be this set). The set keeps hasSpectra only when both
    // have spectra; appended spectra are re-gridded to the first patch's sampling. Codes, gamut
    // table and K levels stay as they were. -108 when the patches cannot be allocated.
    short mAppend(const CollectData* other);

    // Patch classification (colour/maths/records/SetQueries.cpp). A channel is a slot of
    // channels below channelCount; K is channel 3. Device values compare exactly unless a
    // tolerance is named. A bad patch index gives -32764 (false for the bool forms).
    // *n = the patches not marked ignored (control starting with 'I').
    short mCountPatches(int* n) const;
    // No channel above 0.
    short mIsWhite(int i, bool* white) const;
    // At most one channel above 0; *channel = the last channel above 0, or -1.
    short mIsSingleColor(int i, bool* single, short* channel) const;
    // As mIsSingleColor over the channels other than K; *isK when that leaves at most one
    // channel and K is above 0.
    short mIsSingleKColor(int i, bool* isK, short* channel) const;
    // An RGB set whose every patch has R = G = B.
    bool mIsGrayscale() const;
    bool mIsEqual(G_COLOR* p, int i) const;
    // The first patch whose channels equal p's.
    bool mExists(G_COLOR* p, int* index) const;
    // Some patch within 0.01 of the RGB values in channels 0 to 2.
    bool mRGBexists(RGBCol* rgb) const;
    // Patches whose control starts with "BK" ("LC").
    int mNumBlacks() const;
    int mNumLC() const;

    // Ramps and grids. A ramp of channel ch: a paper patch, the solid of ch alone and a patch
    // with only ch (if anything) above 0; the K form looks only at patches of that K and leaves
    // K out of the conditions.
    short mHaveRamp(short ch, bool* found) const;
    short mHaveKRamp(short ch, float k, bool* found) const;
    // Removes duplicates, then finds the step d at which the RGB patches form a full grid of
    // 0, d, 2d, ... 255 in all three channels (within 0.01); *levels = its number of levels, or
    // -1 when there is none.
    short mFind3DGrid(int* levels);

    // Editing (colour/maths/records/SetEditing.cpp).
    short mDeleteIgnoredEntries();
    // Removes every later patch whose channels equal an earlier one's.
    short mRemoveDuplicates();
    // Removes the selected patches (flags bit 0) and numbers the rest 0, 1, 2, ...
    short mClearSelection();
    // Reorders rows x cols patches from row order to column order; -32756 unless the set holds
    // exactly rows x cols patches.
    short mTranspose(int rows, int cols);
    // Inserts a white control patch ("W", no ink, L* 100) at every index that is a multiple of
    // interval, and with withBlack a black one ("K", all ink, L* 0) just before it, up to the
    // last patch; the set grows by the patches placed. -32761 for an empty set, -32756 for an
    // interval below 2 (below 3 with black patches, which would leave no room for the patches).
    short mAddBW_ControlPatches(unsigned interval, bool withBlack);

    // Colorimetry of all patches (colour/maths/records/SetColorimetry.cpp), D50 and the 2°
    // observer unless an illuminant spectrum and observer entry are given.
    short mLabToXYZ();
    short mXYZToLab();
    // From the spectra; the set then holds XYZ (in measSpace, or in deviceSpace when it had no
    // measurement code). -32765 for a step other than 5 or 10 nm (from that patch on, in the
    // D50 form), or for an observer entry that does not exist.
    short mSpectralToXYZ();
    short mSpectralToXYZ(SPECTRUM* illuminant);
    short mSpectralToXYZ(SPECTRUM* illuminant, short observer);
    // Re-grids every spectrum to start..end at step, or (start < 1) to the range all spectra
    // share at the coarsest step among them. -32765 without spectra or for steps outside 5..10.
    short mSpectralAlign(int start, int end, int step);

    // K levels of a CMYK chart (colour/maths/records/KLevelAnalysis.cpp): fills kLevels from
    // levels of rising K whose first patch is paper (C = M = Y = 0) or solid (all 100), and the
    // C, M and Y runs of each level's first patch into its work[0..2], the patches up to the next
    // level into work[3]. -32761 for an empty set, -32758 when the first patch is neither paper
    // nor solid, -32760 for more than 100 levels.
    short mGetKLevels();

    // Media white and black (colour/maths/records/MediaNormalisation.cpp). Lab of a patch comes
    // from its stored values as mLAB_Entry takes them.
    // White: the lightest RGB patch, or the (last) patch without ink; black: the darkest RGB
    // patch, the CMY patch of most ink, or the darkest patch of other device spaces, whose
    // device values go to blackDevice. whiteLab.L stays -1 when no patch is white, blackLab.L
    // 999 when none is black. -32761 for an empty set, -32766 without colorimetry, -32765 for
    // device spaces other than RGB, CMY, CMYK and 4CLR to 8CLR.
    short mGetMediaWhiteBlack(XYZCol* white, XYZCol* black, LABCol* whiteLab, LABCol* blackLab, CMYKCol* blackDevice);
    // Scales every patch's XYZ (and spectrum, by the Y factor) so that the media white becomes
    // D50; averaged blends the X and Z factors with the Y factor. -32761 when the set has no
    // white patch.
    short mNormalizeToWhite(bool averaged);
    // The D50 neutral of the media black's luminance relative to the media white.
    short mGetBlackOffset(XYZCol* offset);
    // Maps black to 0 and D50 to itself, channel by channel; -32756 for a black at or beyond
    // the white.
    short mExpandBlack(XYZCol black);
    // Remaps L* of every patch through the inverse of curve (L* 0..100 on the curve's input).
    short mTranslateL(Curves* curve);

    // Gamut table (colour/maths/records/GamutTable.cpp): 21 rows of HSL lightness (5 % apart)
    // by 51 columns of hue (2 % of the circle apart; columns 0 and 50 are the same hue), each
    // entry the saturation in whole percent or -1 where nothing is known.
    // Builds the table from the device values of an RGB or CMYK set: -32761 for an empty set,
    // -32765 for other device spaces, -108 when the table cannot be allocated.
    short mComputeGamut();
    // How far an RGB colour (0..255) lies beyond the table, in saturation / 100: 0 inside,
    // -1 without a table.
    float mOutOfGamut(RGBCol* rgb) const;
    // Replaces this set's table by a copy of other's; -32761 when other has none, -108 when the
    // table cannot be allocated.
    short mAddGamut(CollectData* other);
    // CMY percent to RGB 0..255 and back; -32765 unless the set is CMY (RGB).
    short mCMYtoRGB();
    short mRGBtoCMY();

    // Measurement-file writers (colour/maths/files/CgatsWriters.cpp). Each replaces the file
    // atomically and returns 0, -1 when it cannot be written, -32761 for a set without patches.
    // Every writer writes only what the measurement reader reads back: -32756 for spectra on a
    // grid the reader refuses (spectrumGridRefusal(), for the first patch's grid, which every
    // patch is written on), -32757 for more columns than the reader takes (kMaxMeasurementColumns,
    // every column named counted), before anything is written.
    // General writer: the columns chosen by flags; columns >= 1 is written as a comment block;
    // text (may be null) as a free line.
    short mSave(const char* path, int flags, int columns, const char* text);
    // Fixed CMYK layout (with spectra when the first patch has one: 13 columns beside them);
    // fills empty controls with N.
    short mSave(const char* path, bool withSpectra);
    // Fixed RGB, or XYZ and Lab, layout; -32765 for a set that holds neither.
    short mSave(const char* path);
    // Comma-separated RGB, Lab and LCh list.
    short mSaveForVelmoColorWeb(const char* path);
    // Named Lab list; '^' in names becomes a blank, in the set too.
    short mSaveNamedColorsForGS(const char* path);

    int count;
    std::uint32_t deviceSpace;
    short channelCount;
    std::uint32_t measSpace;
    short pcsCount;
    bool hasSpectra;
    G_COLOR* patches;
    float* gamut; // malloc'ed
    KLevels kLevels;
    short customCount;
    char fieldNames[kFieldNameSlots][kFieldNameSize];

private:
    bool validIndex(int i) const { return patches != nullptr && i >= 0 && i < count; }
};
