#include "colour/profiles/match/Qv_TransformCache.h"

#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/lcms/Qv_ColorProfile_LCMS.h"
#include "colour/profiles/lcms/Qv_ColorWorld_LCMS.h"
#include "colour/profiles/lcms/Qv_LcmsImageRows.h"
#include "colour/profiles/lcms/Qv_LcmsWorldContext.h"
#include "colour/profiles/match/Qv_ColorMatch.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Intent = Qv_ColorWorldIF::eRenderingIntent;

constexpr int kDefaultCapacity = 32;
constexpr std::uint32_t kDerivedKind = 0x80000000u;
// Rows per band of a threaded conversion: small enough that a cancel is seen soon and the
// threads share the work evenly, large enough that picking a band costs nothing.
constexpr int kBandRows = 16;

using Future = std::shared_future<std::shared_ptr<const void>>;

struct Entry
{
    Future future;
    std::uint64_t lastUse = 0;
};

const Qv_ColorProfile_LCMS* iccProfile(const Qv_ColorProfileIF* profile)
{
    const auto* icc = dynamic_cast<const Qv_ColorProfile_LCMS*>(profile);
    return icc && !icc->isDCP() && icc->lcmsProfile() ? icc : nullptr;
}

// The chains built without a key are checked here: the builders take every link for granted.
bool allIcc(const std::vector<Qv_ChainLink>& chain)
{
    for (const Qv_ChainLink& link : chain)
        if (!iccProfile(link.profile))
            return false;
    return true;
}

bool isPcsSpace(cmsColorSpaceSignature space)
{
    return space == cmsSigLabData || space == cmsSigXYZData;
}

// Negative black points all mean "estimate".
double blackKey(double y)
{
    return y >= 0.0 ? y : -1.0;
}

// What tells one set-up from another, laid out in a fixed array: a readout asks the cache
// several times per pixel, so a key costs no allocation and is hashed once. A profile is
// its identity's 16 bytes.
class Key
{
public:
    static constexpr int cMaxLinks = 8;

    // Empty (isValid() false) for a chain that is too long or holds a profile without an identity.
    Key(const std::vector<Qv_ChainLink>& chain, cmsUInt32Number inputFormat, cmsUInt32Number outputFormat,
        std::uint32_t kind)
    {
        if (chain.size() > std::size_t(cMaxLinks))
            return;
        append(quint32(inputFormat));
        append(quint32(outputFormat));
        append(kind);
        append(quint32(chain.size()));
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const Qv_ChainLink& link = chain[i];
            if (!appendIdentity(link.profile))
                return;
            if (i == 0)
                continue;
            append(qint32(link.intent));
            if (link.intent == Qv_ColorWorldIF::relativeColorimetricBPC) {
                append(blackKey(link.sourceBlackY));
                append(blackKey(link.destinationBlackY));
            }
            if (link.intent == Qv_ColorWorldIF::absoluteColorimetric && link.whiteFrom &&
                !appendIdentity(link.whiteFrom))
                return;
        }
        m_valid = true;
        m_hash = qHashBits(m_bytes.data(), std::size_t(m_size));
    }

    bool isValid() const { return m_valid; }
    std::size_t hash() const { return m_hash; }
    bool operator==(const Key& other) const
    {
        return m_size == other.m_size && std::memcmp(m_bytes.data(), other.m_bytes.data(), std::size_t(m_size)) == 0;
    }

private:
    static constexpr int cIdentityBytes = 16;
    // Formats and kind, then per link the identity, intent, two black points and a white's identity.
    static constexpr int cCapacity = 16 + cMaxLinks * (cIdentityBytes + 4 + 16 + cIdentityBytes);

    template <typename T>
    void append(T value)
    {
        std::memcpy(m_bytes.data() + m_size, &value, sizeof value);
        m_size += int(sizeof value);
    }
    bool appendIdentity(const Qv_ColorProfileIF* profile)
    {
        const Qv_ColorProfile_LCMS* icc = iccProfile(profile);
        QByteArray identity = icc ? icc->identity() : QByteArray();
        if (identity.isEmpty())
            return false;
        if (identity.size() != cIdentityBytes)
            identity = QCryptographicHash::hash(identity, QCryptographicHash::Md5);
        std::memcpy(m_bytes.data() + m_size, identity.constData(), cIdentityBytes);
        m_size += cIdentityBytes;
        return true;
    }

    std::array<unsigned char, cCapacity> m_bytes; // only the first m_size bytes count
    int m_size = 0;
    std::size_t m_hash = 0;
    bool m_valid = false;
};

uint qHash(const Key& key, uint seed)
{
    return uint(key.hash()) ^ seed;
}

struct Cache
{
    std::mutex mutex;
    QHash<Key, Entry> entries;
    std::uint64_t clock = 0;
    int capacity = kDefaultCapacity;
    std::atomic<std::uint64_t> built{0};

    // Drops the least recently used entries beyond the capacity (called with the mutex held).
    void trim()
    {
        while (entries.size() > capacity) {
            auto oldest = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->lastUse < oldest->lastUse)
                    oldest = it;
            entries.erase(oldest);
        }
    }

    // The entry of the key, made once by `make` (in the calling thread; others asking for
    // the same key meanwhile wait for it). A failure is not kept: the next request tries again.
    std::shared_ptr<const void> find(const Key& key, const std::function<std::shared_ptr<const void>()>& make)
    {
        std::promise<std::shared_ptr<const void>> promise;
        Future future;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = entries.find(key);
            if (it != entries.end()) {
                it->lastUse = ++clock;
                future = it->future;
            } else {
                Entry entry;
                entry.future = promise.get_future().share();
                entry.lastUse = ++clock;
                entries.insert(key, entry);
                trim();
            }
        }
        if (future.valid())
            return future.get();
        std::shared_ptr<const void> made;
        try {
            made = make();
        } catch (...) {
            made = nullptr;
        }
        promise.set_value(made);
        if (!made) {
            std::lock_guard<std::mutex> lock(mutex);
            entries.remove(key);
        }
        return made;
    }
};

Cache& cache()
{
    static Cache c;
    return c;
}

// An abstract profile that leaves device values of the space as they are within 0..1 and
// clips them outside: Little CMS's 16-bit curves clip what they read.
cmsHPROFILE createClipLink(cmsColorSpaceSignature space)
{
    cmsContext context = Qv_LcmsWorldContext::context();
    const cmsUInt32Number channels = cmsChannelsOf(space);
    if (!context || channels < 1 || channels > cmsMAXCHANNELS)
        return nullptr;
    const cmsUInt16Number ends[2] = {0, 65535};
    cmsToneCurve* line = cmsBuildTabulatedToneCurve16(context, 2, ends);
    if (!line)
        return nullptr;
    std::vector<cmsToneCurve*> curves(channels, line);
    cmsPipeline* lut = cmsPipelineAlloc(context, channels, channels);
    cmsStage* stage = lut ? cmsStageAllocToneCurves(context, channels, curves.data()) : nullptr;
    cmsFreeToneCurve(line);
    const bool inserted = stage && cmsPipelineInsertStage(lut, cmsAT_BEGIN, stage);
    if (stage && !inserted)
        cmsStageFree(stage);
    cmsHPROFILE profile = inserted ? cmsCreateProfilePlaceholder(context) : nullptr;
    bool ok = profile != nullptr;
    if (ok) {
        cmsSetProfileVersion(profile, 4.3);
        cmsSetDeviceClass(profile, cmsSigLinkClass);
        cmsSetColorSpace(profile, space);
        cmsSetPCS(profile, space);
        ok = cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    }
    if (lut)
        cmsPipelineFree(lut);
    if (!ok && profile) {
        cmsCloseProfile(profile);
        profile = nullptr;
    }
    return profile;
}

// The compensation scale between two profiles, a black point that is not given estimated as
// a colour match does; -1 when there is none.
double compensationScale(const Qv_ChainLink& from, const Qv_ChainLink& to)
{
    double sY = to.sourceBlackY, dY = to.destinationBlackY;
    if (sY < 0.0 || dY < 0.0) {
        // The estimate needs none of the match's profiles or worlds. It is made on a fresh
        // copy, as a colour match made for the pair would: a parsed profile that transforms
        // have read is written out a little differently.
        const Qv_ColorMatch estimator(nullptr, nullptr, Qv_ColorWorldIF::relativeColorimetricBPC, -1.0, -1.0);
        auto estimate = [&](const Qv_ColorProfileIF* profile) {
            const std::unique_ptr<Qv_ColorProfileIF> copy(Qv_ColorProfileIF::createProfile(*profile));
            return copy ? estimator.estimateBlackPoint(*copy) : -1.0;
        };
        if (sY < 0.0)
            sY = estimate(from.profile);
        if (dY < 0.0)
            dY = estimate(to.profile);
    }
    if (!(sY >= 0.0 && sY < 100.0 && dY >= 0.0 && dY < 100.0))
        return -1.0;
    return (1.0 - dY / 100.0) / (1.0 - sY / 100.0);
}

// The profiles Little CMS links, each with its intent, and those the build made itself.
class LinkList
{
public:
    ~LinkList()
    {
        for (cmsHPROFILE p : m_made)
            cmsCloseProfile(p);
    }
    void add(cmsHPROFILE profile, cmsUInt32Number intent)
    {
        m_profiles.push_back(profile);
        m_intents.push_back(intent);
    }
    // A profile of the chain; a Lab identity profile links as the exact Lab connection, as in
    // the colour worlds, so that Lab values are neither clipped nor quantised.
    bool addLink(const Qv_ColorProfile_LCMS* icc, cmsUInt32Number intent)
    {
        if (cmsHPROFILE exact = Qv_LcmsWorldContext::exactLabInPlaceOf(icc->lcmsProfile(), icc->identity()))
            return addMade(exact, intent);
        add(icc->lcmsProfile(), intent);
        return true;
    }
    bool addMade(cmsHPROFILE profile, cmsUInt32Number intent)
    {
        if (!profile)
            return false;
        m_made.push_back(profile);
        add(profile, intent);
        return true;
    }
    cmsHTRANSFORM create(cmsContext context, cmsUInt32Number inputFormat, cmsUInt32Number outputFormat,
                         cmsUInt32Number flags)
    {
        const std::size_t n = m_profiles.size();
        std::vector<cmsBool> bpc(n, FALSE);
        std::vector<cmsFloat64Number> adaptation(n, 1.0);
        return cmsCreateExtendedTransform(context, cmsUInt32Number(n),
                                          m_profiles.data(), bpc.data(), m_intents.data(), adaptation.data(),
                                          nullptr, 0, inputFormat, outputFormat, flags);
    }

private:
    std::vector<cmsHPROFILE> m_profiles;
    std::vector<cmsUInt32Number> m_intents;
    std::vector<cmsHPROFILE> m_made;
};

cmsHTRANSFORM create(const std::vector<Qv_ChainLink>& chain, cmsUInt32Number inputFormat,
                     cmsUInt32Number outputFormat, Qv_TransformCache::Precision precision, cmsContext context,
                     cmsUInt32Number dropFlags)
{
    // Each link's intent as Little CMS takes it, and the connection-space step it needs.
    const std::size_t n = chain.size();
    std::vector<cmsUInt32Number> intents(n, INTENT_RELATIVE_COLORIMETRIC);
    std::vector<std::unique_ptr<Qv_ColorWorld_LCMS::PcsStep>> steps(n);
    for (std::size_t i = 1; i < n; ++i) {
        const Intent intent = chain[i].intent;
        if (intent == Qv_ColorWorldIF::absoluteColorimetric) {
            Qv_ColorWorld_LCMS::PcsStep step{};
            if (Qv_ColorWorld_LCMS::absoluteStep(
                    chain[i].whiteFrom ? chain[i].whiteFrom : chain[i - 1].profile, chain[i].profile, &step))
                steps[i].reset(new Qv_ColorWorld_LCMS::PcsStep(step));
        } else if (intent == Qv_ColorWorldIF::relativeColorimetricBPC) {
            const double c = compensationScale(chain[i - 1], chain[i]);
            if (!(c > 0.0))
                return nullptr;
            steps[i].reset(new Qv_ColorWorld_LCMS::PcsStep(Qv_ColorWorld_LCMS::blackPointStep(c)));
        } else {
            intents[i] = Qv_ColorWorld_LCMS::convertRenderingIntent(intent);
        }
    }

    LinkList links;
    if (!links.addLink(iccProfile(chain[0].profile), intents[1]))
        return nullptr;
    for (std::size_t i = 1; i < n; ++i) {
        if (steps[i] &&
            !links.addMade(Qv_LcmsWorldContext::createPcsStepProfile(steps[i]->scale, steps[i]->offset),
                           INTENT_RELATIVE_COLORIMETRIC))
            return nullptr;
        const Qv_ColorProfile_LCMS* icc = iccProfile(chain[i].profile);
        if (!links.addLink(icc, intents[i]))
            return nullptr;
        const cmsColorSpaceSignature space = cmsGetColorSpace(icc->lcmsProfile());
        // A device profile in the middle is entered once as output and once as input, with
        // its values clipped between, as the 16-bit image of the older per-step chain was;
        // a profile whose data are connection-space colours passes them straight on.
        if (i + 1 < n && !isPcsSpace(space)) {
            if (!links.addMade(createClipLink(space), intents[i + 1]) || !links.addLink(icc, intents[i + 1]))
                return nullptr;
        }
    }

    // Exact transforms of integer pixels would otherwise get Little CMS's default table.
    cmsUInt32Number flags = cmsFLAGS_NOCACHE;
    flags |= precision == Qv_TransformCache::Precision::precalculated ? cmsFLAGS_HIGHRESPRECALC
                                                                      : cmsFLAGS_NOOPTIMIZE;
    for (std::size_t i = 1; i < n; ++i)
        flags |= Qv_ColorWorld_LCMS::whiteFixupFlags(chain[i].intent == Qv_ColorWorldIF::absoluteColorimetric);
    return links.create(context, inputFormat, outputFormat, flags & ~dropFlags);
}

std::shared_ptr<const Qv_SharedTransform> build(const std::vector<Qv_ChainLink>& chain,
                                                cmsUInt32Number inputFormat, cmsUInt32Number outputFormat,
                                                Qv_TransformCache::Precision precision)
{
    cmsHTRANSFORM transform =
        create(chain, inputFormat, outputFormat, precision, Qv_LcmsWorldContext::context(), 0);
    if (!transform)
        return nullptr;
    cache().built.fetch_add(1);
    cmsHPROFILE first = iccProfile(chain.front().profile)->lcmsProfile();
    cmsHPROFILE last = iccProfile(chain.back().profile)->lcmsProfile();
    return std::make_shared<Qv_SharedTransform>(
        transform, int(cmsChannelsOf(Qv_ColorWorld_LCMS::spaceOf(first, false))),
        int(cmsChannelsOf(Qv_ColorWorld_LCMS::spaceOf(last, true))));
}

} // namespace

Qv_SharedTransform::Qv_SharedTransform(cmsHTRANSFORM transform, int inputChannels, int outputChannels)
    : m_transform(transform), m_inputChannels(inputChannels), m_outputChannels(outputChannels)
{}

Qv_SharedTransform::~Qv_SharedTransform()
{
    if (m_transform)
        cmsDeleteTransform(m_transform);
}

cmsUInt32Number Qv_SharedTransform::inputFormat() const
{
    return cmsGetTransformInputFormat(m_transform);
}

cmsUInt32Number Qv_SharedTransform::outputFormat() const
{
    return cmsGetTransformOutputFormat(m_transform);
}

void Qv_SharedTransform::apply(const void* in, void* out, unsigned count) const
{
    cmsDoTransform(m_transform, in, out, count);
}

bool Qv_SharedTransform::applyRows(const void* in, std::ptrdiff_t inStride, void* out,
                                   std::ptrdiff_t outStride, int width, int height, int threads,
                                   const std::function<bool()>& cancelled,
                                   const std::function<void(int, int)>& bandDone) const
{
    if (width <= 0 || height <= 0)
        return !(cancelled && cancelled());
    const int bands = (height + kBandRows - 1) / kBandRows;
    return Qv_TransformCache::forEachItem(bands, threads, cancelled, [&](int band, int) {
        const int end = std::min(height, (band + 1) * kBandRows);
        for (int row = band * kBandRows; row < end; ++row)
            cmsDoTransform(m_transform, static_cast<const unsigned char*>(in) + row * inStride,
                           static_cast<unsigned char*>(out) + row * outStride, cmsUInt32Number(width));
        if (bandDone)
            bandDone(band * kBandRows, end);
    });
}

bool Qv_TransformCache::forEachItem(int count, int threads, const std::function<bool()>& cancelled,
                                    const std::function<void(int, int)>& work)
{
    std::atomic<int> next{0};
    std::atomic<bool> stopped{false};
    auto run = [&](int worker) {
        for (;;) {
            if (stopped.load(std::memory_order_relaxed))
                return;
            if (cancelled && cancelled()) {
                stopped = true;
                return;
            }
            const int item = next.fetch_add(1);
            if (item >= count)
                return;
            work(item, worker);
        }
    };
    const int helpers = std::max(0, std::min(threads, count) - 1);
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(helpers));
    for (int i = 0; i < helpers; ++i) {
        try {
            pool.emplace_back(run, i + 1);
        } catch (const std::exception&) {
            break; // out of threads: the ones started and the caller share the items
        }
    }
    run(0);
    for (std::thread& t : pool)
        t.join();
    return !stopped;
}

std::shared_ptr<const Qv_SharedTransform> Qv_TransformCache::transform(const std::vector<Qv_ChainLink>& chain,
                                                                       cmsUInt32Number inputFormat,
                                                                       cmsUInt32Number outputFormat,
                                                                       Precision precision)
{
    if (chain.size() < 2)
        return nullptr;
    // The key holds every profile's identity: none, or too long a chain, makes it invalid.
    const Key key(chain, inputFormat, outputFormat, std::uint32_t(precision));
    if (key.isValid())
        return std::static_pointer_cast<const Qv_SharedTransform>(cache().find(key, [&] {
            return std::shared_ptr<const void>(build(chain, inputFormat, outputFormat, precision));
        }));
    if (chain.size() <= std::size_t(Key::cMaxLinks) || !allIcc(chain))
        return nullptr;
    return build(chain, inputFormat, outputFormat, precision);
}

cmsHTRANSFORM Qv_TransformCache::createUncached(const std::vector<Qv_ChainLink>& chain, cmsUInt32Number inputFormat,
                                                cmsUInt32Number outputFormat, Precision precision,
                                                cmsContext context, cmsUInt32Number dropFlags)
{
    if (chain.size() < 2 || !context || !allIcc(chain))
        return nullptr;
    return create(chain, inputFormat, outputFormat, precision, context, dropFlags);
}

std::shared_ptr<const void> Qv_TransformCache::derived(const std::vector<Qv_ChainLink>& chain,
                                                       cmsUInt32Number inputFormat, cmsUInt32Number outputFormat,
                                                       std::uint32_t kind,
                                                       const std::function<std::shared_ptr<const void>()>& make)
{
    if (chain.empty())
        return nullptr;
    // Kinds of transforms are the precisions; a derived object's kind lies above them.
    const Key key(chain, inputFormat, outputFormat, kDerivedKind | kind);
    if (!key.isValid())
        return nullptr;
    return cache().find(key, make);
}

bool Qv_TransformCache::convertImage(const std::vector<Qv_ChainLink>& chain, const Qv_ColorImageIF& source,
                                     Qv_ColorImageIF& destination, Precision precision, int threads,
                                     const std::function<bool()>& cancelled,
                                     const std::function<void(int, int)>& bandDone)
{
    if (chain.size() < 2 || source.width() != destination.width() || source.height() != destination.height())
        return false;
    const Qv_ColorProfile_LCMS* first = iccProfile(chain.front().profile);
    const Qv_ColorProfile_LCMS* last = iccProfile(chain.back().profile);
    if (!first || !last)
        return false;
    const cmsColorSpaceSignature inputSpace = Qv_ColorWorld_LCMS::spaceOf(first->lcmsProfile(), false);
    const cmsColorSpaceSignature outputSpace = Qv_ColorWorld_LCMS::spaceOf(last->lcmsProfile(), true);
    // As the colour match: each image in the colour space of its end of the chain.
    if (std::uint32_t(source.colorSpace()) != std::uint32_t(inputSpace) ||
        std::uint32_t(destination.colorSpace()) != std::uint32_t(outputSpace))
        return false;
    cmsUInt32Number inputFormat = 0, outputFormat = 0;
    long long inputShift = 0, outputShift = 0;
    if (!Qv_LcmsImageRows::directFormat(source, int(cmsChannelsOf(inputSpace)),
                                        std::max(0, _cmsLCMScolorSpace(inputSpace)), inputFormat,
                                        inputShift) ||
        !Qv_LcmsImageRows::directFormat(destination, int(cmsChannelsOf(outputSpace)),
                                        std::max(0, _cmsLCMScolorSpace(outputSpace)), outputFormat,
                                        outputShift))
        return false;
    const auto transform = Qv_TransformCache::transform(chain, inputFormat, outputFormat, precision);
    if (!transform)
        return false;
    if (source.width() == 0 || source.height() == 0)
        return true;
    return transform->applyRows(source.data(0) + inputShift, std::ptrdiff_t(source.rowOffset()),
                                destination.data(0) + outputShift, std::ptrdiff_t(destination.rowOffset()),
                                source.width(), source.height(), threads, cancelled, bandDone);
}

std::uint64_t Qv_TransformCache::builtCount()
{
    return cache().built.load();
}

int Qv_TransformCache::size()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.entries.size();
}

int Qv_TransformCache::capacity()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.capacity;
}

void Qv_TransformCache::setCapacity(int entries)
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.capacity = std::max(1, entries);
    c.trim();
}

void Qv_TransformCache::clear()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.entries.clear();
}
