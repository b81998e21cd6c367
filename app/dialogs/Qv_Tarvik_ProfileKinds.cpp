/*
 * Holds every profile kind as a row of one static table and answers each question about kinds by
 * scanning it: which kinds a dialog offers and with which radio buttons, which one is checked,
 * which kind a colour space starts from, and the row of an id. A row then lists its profiles,
 * through the DCP folder walk for camera kinds and through kindProfileList for ICC kinds. It reads
 * and writes its default through member pointers into the settings instance. The rows are static,
 * so the row pointers handed out in a Choice and by of() stay valid for the program's run.
 */
#include "app/dialogs/Qv_Tarvik_ProfileKinds.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/dialogs/Qv_Tarvik_ProfileEntries.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"

#include <QRadioButton>

namespace {
using CS = Qv_ColorProfileIF;
using S = Qv_Tarvik_Settings;
using K = ProfileKind;

// Returns the table and writes its row count into *count. Each lookup below walks the rows in
// order, so where several rows match, the row order decides which one wins.
const ProfileKind* kinds(int* count)
{
    // Built once, on the first call, and shared by all callers. Each row's fields follow
    // ProfileKind's declaration order: id, dialog, button, isCamera, classes, spaces, ownSpace,
    // stored, store, shipped. Button names may repeat across dialogs ("rdbRGBSpace",
    // "rdbMonitor"), because choices also matches on the dialog.
    static const ProfileKind table[] = {
        // The colour spaces come before the input profiles of the same space: an image of that
        // space starts from their defaults (shippedAs).
        {K::imageColorSpace,
         K::imageDialog,
         "rdbRGBSpace",
         false,
         {CS::pcColorSpace, CS::pcDisplay},
         {CS::csRGB},
         false,
         &S::defaultImgRGBProfilePath,
         &S::setDefaultImgRGBProfilePath,
         CS::csRGB},
        {K::imageInput,
         K::imageDialog,
         "rdbICCInput",
         false,
         {CS::pcInput},
         {CS::csRGB},
         false,
         &S::defaultImgRGBProfilePath,
         &S::setDefaultImgRGBProfilePath,
         CS::csRGB},
        {K::imageCMYK,
         K::imageDialog,
         "rdbCMYK",
         false,
         {CS::pcOutput},
         {CS::csCMYK},
         false,
         &S::defaultImgCMYKProfilePath,
         &S::setDefaultImgCMYKProfilePath,
         CS::csCMYK},
        {K::imageMultiChannel,
         K::imageDialog,
         "rdbMultiCh",
         false,
         {CS::pcInput, CS::pcColorSpace, CS::pcOutput},
         {},
         true,
         &S::defaultImgMultiChProfilePath,
         &S::setDefaultImgMultiChProfilePath,
         CS::csNone},
        {K::camera,
         K::imageDialog,
         "rdbDCP",
         true,
         {},
         {CS::csRGB},
         false,
         &S::defaultDCPProfilePath,
         &S::setDefaultDCPProfilePath,
         CS::csNone},
        {K::cameraMono, K::imageDialog, "rdbDCPMono", true, {}, {CS::cs1CLR}, false, nullptr, nullptr, CS::csNone},
        {K::cameraAny,
         K::noDialog,
         nullptr,
         true,
         {},
         {},
         false,
         &S::defaultDCPProfilePath,
         &S::setDefaultDCPProfilePath,
         CS::csNone},
        {K::workDisplay, K::workDialog, "rdbMonitor", false, {CS::pcDisplay}, {CS::csRGB}, false, nullptr, nullptr, CS::csRGB},
        {K::workRGB, K::workDialog, "rdbRGBSpace", false, {CS::pcColorSpace}, {CS::csRGB}, false, nullptr, nullptr, CS::csRGB},
        {K::workLab,
         K::workDialog,
         "rdbLabSpace",
         false,
         {CS::pcColorSpace, CS::pcDisplay},
         {CS::csLab},
         false,
         nullptr,
         nullptr,
         CS::csLab},
        {K::outputRGBPrinter, K::outputDialog, "rdbRGBPrinter", false, {CS::pcOutput}, {CS::csRGB}, false, nullptr, nullptr, CS::csNone},
        {K::outputCMYKPrinter, K::outputDialog, "rdbCMYKPrinter", false, {CS::pcOutput}, {CS::csCMYK}, false, nullptr, nullptr, CS::csCMYK},
        {K::outputMultiChannelPrinter,
         K::outputDialog,
         "rdbMultiChPrinter",
         false,
         {CS::pcOutput},
         {CS::cs4CLR, CS::cs5CLR, CS::cs6CLR, CS::cs7CLR, CS::cs8CLR},
         false,
         nullptr,
         nullptr,
         CS::csNone},
        {K::outputMonitor, K::outputDialog, "rdbMonitor", false, {CS::pcDisplay}, {CS::csRGB}, false, nullptr, nullptr, CS::csNone},
    };
    *count = int(sizeof table / sizeof table[0]);
    // Derived from the array size, so adding a row needs no other change; with the rows above it
    // is 14.
    return table;
}
} // namespace

std::vector<ProfileKind::Choice> ProfileKind::choices(Dialog dialog, const QWidget& form)
{
    int count = 0;
    const ProfileKind* table = kinds(&count);
    std::vector<Choice> out;
    for (int i = 0; i < count; ++i) {
        // Asking for noDialog gives an empty vector, so cameraAny's null button name never reaches
        // findChild. A name missing from the form gives a null button, and checked skips it.
        if (table[i].dialog == dialog && dialog != noDialog)
            out.push_back({form.findChild<QRadioButton*>(QLatin1String(table[i].button)), &table[i]});
    }
    return out;
}

const ProfileKind* ProfileKind::checked(const std::vector<Choice>& choices)
{
    for (const Choice& c : choices) {
        // Returns the first checked button in table order; an unchecked or missing button is
        // passed over.
        if (c.button && c.button->isChecked())
            return c.kind;
    }
    return nullptr;
}

const ProfileKind* ProfileKind::shippedAs(Dialog dialog, Qv_ColorProfileIF::eColorSpace space)
{
    int count = 0;
    const ProfileKind* table = kinds(&count);
    for (int i = 0; i < count; ++i) {
        // Example: shippedAs(imageDialog, csRGB) returns imageColorSpace, because that row comes
        // before imageInput and both ship csRGB; csCMYK gives imageCMYK. csNone always gives null,
        // even though many rows hold it.
        if (table[i].dialog == dialog && !table[i].isCamera && table[i].shipped == space && space != CS::csNone)
            return &table[i];
    }
    return nullptr;
}

const ProfileKind& ProfileKind::of(Id id)
{
    int count = 0;
    const ProfileKind* table = kinds(&count);
    for (int i = 0; i < count; ++i) {
        if (table[i].id == id)
            return table[i];
    }
    // The assertion only fires in debug builds; a release build falls back to the first row.
    Q_ASSERT_X(false, "ProfileKind::of", "a kind without its row");
    return table[0];
}

Qv_ColorProfileIF::ProfileList ProfileKind::list(const QString& inUse,
                                                 Qv_ColorProfileIF::eColorSpace imageSpace) const
{
    // Camera kinds ignore inUse and take their list from the same folder walk as cameraProfiles.
    if (isCamera)
        return DcpProfileFolder::byName(cameraProfiles(imageSpace));
    // Only imageMultiChannel sets ownSpace. For an image of cs6CLR, it lists the input, colour
    // space and output classes of cs6CLR alone.
    return kindProfileList(classes, ownSpace ? CS::ColorSpaceSet{imageSpace} : spaces, inUse);
}

QList<DcpProfileFolder::Entry> ProfileKind::cameraProfiles(Qv_ColorProfileIF::eColorSpace imageSpace) const
{
    if (!isCamera)
        return {};
    // Makes the same choice of colour spaces as list, so both views of a kind agree.
    const CS::ColorSpaceSet listed = ownSpace ? CS::ColorSpaceSet{imageSpace} : spaces;
    return DcpProfileFolder::sortedByName(
        DcpProfileFolder::walk(Qv_ColorProfileDCPIF::dcpProfileSearchFolders(), listed));
}

QString ProfileKind::storedDefault() const
{
    const Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    // Both the member pointer and the settings instance must exist. For example, workRGB has no
    // getter and yields an empty string.
    return stored && settings ? (settings->*stored)() : QString();
}

QString ProfileKind::unsetDefault() const
{
    // Calls defaultProfilePath with false as its second argument, where defaultPaths also asks
    // with true.
    return shipped == CS::csNone ? QString() : Qv_Tarvik_ApplicationPaths::defaultProfilePath(shipped, false);
}

void ProfileKind::storeDefault(const QString& path) const
{
    // Does nothing for kinds without a setter (cameraMono, the work and output kinds) or when
    // there is no settings instance.
    if (Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance(); settings && store)
        (settings->*store)(path);
}

QStringList ProfileKind::defaultPaths() const
{
    QStringList paths;
    const QString mine = storedDefault();
    // The user's path comes first, then the shipped one. Example: imageCMYK with nothing stored
    // gives defaultProfilePath(csCMYK, false) followed by defaultProfilePath(csCMYK, true). Equal
    // paths are kept here; appendDefaultEntries skips a path the box already holds. A camera kind
    // ships csNone, so it gives only its stored path, or nothing.
    for (const QString& path :
         {mine.isEmpty() ? unsetDefault() : mine,
          shipped == CS::csNone ? QString()
                                : Qv_Tarvik_ApplicationPaths::defaultProfilePath(shipped, true)}) {
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}
