/*
 * Exercises the ICC tag editor's C-style entry points against profiles written to a temporary
 * directory: reading one tag by a size query and then a copy, replacing or appending a tag and
 * rewriting the file, loading a buffer into an Ovq_PROFILE record, the byte-order helpers and the
 * identity-profile writers. The anonymous helpers parse the tag table straight from the bytes to
 * check each result, and Little CMS acts as a second reader for the profile ID and lookup tables.
 * Each slot writes its input to m_dir under a fixed name, so the rows of a data-driven slot
 * overwrite the same file.
 */
#include "ProfileFixtures.h"

#include "colour/profiles/core/IccByteOrder.h"
#include "colour/profiles/core/IccIdentityProfiles.h"
#include "colour/profiles/core/IccTagEditor.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "tests/support/FileSizeLimit.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <QtTest>

#include <cstring>
#include <memory>


using IF = Qv_ColorProfileIF;
using Profile = std::unique_ptr<IF>;

namespace {
// One entry of the profile's tag table, in the order the file holds its three big-endian words.
struct TagEntry
{
    std::uint32_t sig, offset, size;
};

// Reads the tag count at byte 128 and then 12-byte entries from byte 132; for example the third
// entry (i = 2) has its signature at 156, its offset at 160 and its size at 164.
QList<TagEntry> tagTable(const QByteArray& p)
{
    QList<TagEntry> out;
    const std::uint32_t n = fixtures::be32(p, 128);
    for (std::uint32_t i = 0; i < n; ++i)
        out.append({fixtures::be32(p, 132 + 12 * i), fixtures::be32(p, 136 + 12 * i), fixtures::be32(p, 140 + 12 * i)});
    return out;
}

// Returns the bytes of the first entry with this signature, or an empty array when no entry has
// it.
QByteArray tagBytes(const QByteArray& p, std::uint32_t sig)
{
    for (const auto& e : tagTable(p)) {
        if (e.sig == sig)
            return p.mid(int(e.offset), int(e.size));
    }
    return {};
}

// The identifier Little CMS computes for the same bytes.
QByteArray lcmsId(const QByteArray& p)
{
    // The MD5 is computed over Little CMS's parsed copy and read back from its header, so it can
    // be compared with bytes 84 to 99 of the file; an unreadable buffer yields an empty array,
    // which cannot match a full 16-byte ID.
    cmsHPROFILE h = cmsOpenProfileFromMem(p.constData(), cmsUInt32Number(p.size()));
    if (!h)
        return {};
    cmsMD5computeID(h);
    cmsUInt8Number id[16];
    cmsGetHeaderProfileID(h, id);
    cmsCloseProfile(h);
    return QByteArray(reinterpret_cast<const char*>(id), 16);
}
} // namespace

class TestIccTagEditor : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function, so a failed temporary directory fails each test at its
    // start.
    void init() { QVERIFY(m_dir.isValid()); }
    void readsOneTag();
    void replaceAndAdd_data();
    void replaceAndAdd();
    void sharedBlocksGetOwnCopies();
    void largeProfileKeepsOtherTagsIntact();
    void refusesBadCallerInput();
    void brokenFilesAreRefused_data();
    void brokenFilesAreRefused();
    void failedWriteLeavesFileWhole();
    void byteOrder();
    void identityProfiles_data();
    void identityProfiles();

private:
    // Returns the full path on success and an empty string when the write fails.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        return fixtures::writeFile(path, bytes) ? path : QString();
    }
    // Removed with its contents when the test object is destroyed; every file name below is
    // relative to it.
    QTemporaryDir m_dir;
};

void TestIccTagEditor::readsOneTag()
{
    const QByteArray bytes = fixtures::rgb(2.1, "read me");
    const QByteArray path = QFile::encodeName(write(QStringLiteral("r.icc"), bytes));
    const QByteArray desc = tagBytes(bytes, fourcc("desc"));

    std::uint32_t size = 0;
    int err = 99;
    // err starts at 99 so the check below proves the call wrote 0 on success; a null buffer asks
    // only for the tag's size.
    QVERIFY(ICC_PB_getProfileTag(path.constData(), fourcc("desc"), &size, nullptr, &err));
    QCOMPARE(err, 0);
    QCOMPARE(int(size), desc.size());

    QByteArray data(int(size), '\0');
    QVERIFY(ICC_PB_getProfileTag(path.constData(), fourcc("desc"), &size, data.data(), &err));
    QCOMPARE(data, desc);

    // A buffer too small is refused with the size it needs, and not written past its end.
    QByteArray small(8, 'z');
    // The size passed in is the buffer's capacity; on refusal it is overwritten with the length of
    // 'desc', and the 'z' fill shows nothing was copied.
    size = 8;
    QVERIFY(!ICC_PB_getProfileTag(path.constData(), fourcc("desc"), &size, small.data(), &err));
    QCOMPARE(err, -1);
    QCOMPARE(int(size), desc.size());
    QCOMPARE(small, QByteArray(8, 'z'));

    // An absent tag and an absent file both give false with err -1, and a null path is refused
    // even with a null err pointer.
    size = 0;
    QVERIFY(!ICC_PB_getProfileTag(path.constData(), fourcc("Exif"), &size, nullptr, &err));
    QCOMPARE(err, -1);
    QVERIFY(!ICC_PB_getProfileTag(QFile::encodeName(m_dir.filePath(QStringLiteral("missing.icc"))).constData(),
                                  fourcc("desc"), &size, nullptr, &err));
    QCOMPARE(err, -1);
    QVERIFY(!ICC_PB_getProfileTag(nullptr, fourcc("desc"), &size, nullptr, nullptr));
}

void TestIccTagEditor::replaceAndAdd_data()
{
    // Each row gives a source profile, the tag to write and whether the profile already has that
    // tag.
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<quint32>("sig");
    QTest::addColumn<bool>("present");
    QTest::newRow("replace desc, v2") << fixtures::rgb(2.1, "old") << quint32(fourcc("desc")) << true;
    QTest::newRow("add targ, v4") << fixtures::rgb(4.3, "old") << quint32(fourcc("targ")) << false;
    QTest::newRow("add private Exif, grey") << fixtures::gray(2.1, "old") << quint32(fourcc("Exif")) << false;
}

void TestIccTagEditor::replaceAndAdd()
{
    QFETCH(QByteArray, profile);
    QFETCH(quint32, sig);
    QFETCH(bool, present);
    const QString path = write(QStringLiteral("edit.icc"), profile);
    const QByteArray tag = fixtures::textTag("odd length!"); // 20 bytes: padded to 4 in the file
    // Passing one byte less than the buffer (19 of 20) makes the stored tag odd-sized, so the
    // 4-byte alignment checked below must come from padding the editor adds.
    std::uint32_t size = std::uint32_t(tag.size()) - 1;
    int err = 99;
    QVERIFY(ICC_PB_setProfileTag(QFile::encodeName(path).constData(), sig, &size, tag.constData(), &err));
    QCOMPARE(err, 0);

    const QByteArray out = fixtures::readFile(path);
    const QList<TagEntry> before = tagTable(profile);
    const QList<TagEntry> after = tagTable(out);
    // A replaced tag keeps the table length; an added one grows it by exactly one and goes last.
    QCOMPARE(after.size(), before.size() + (present ? 0 : 1));
    if (!present)
        QCOMPARE(after.last().sig, sig);
    // Existing signatures keep their order, and every tag other than the edited one keeps its
    // bytes even when its offset moved.
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(after[i].sig, before[i].sig);
        if (before[i].sig != sig)
            QCOMPARE(tagBytes(out, after[i].sig), tagBytes(profile, before[i].sig));
    }
    // Only the first size bytes are stored, so the buffer's last byte is ignored.
    QCOMPARE(tagBytes(out, sig), tag.left(int(size)));
    for (const auto& e : after)
        QCOMPARE(e.offset % 4, 0u);
    // The header's size field at byte 0 must match the rewritten length, and the ID at bytes 84 to
    // 99 must be recomputed to agree with both Little CMS and ICC_PB_profileId.
    QCOMPARE(int(fixtures::be32(out, 0)), out.size());
    QCOMPARE(out.mid(84, 16), lcmsId(out));
    QCOMPARE(out.mid(84, 16), ICC_PB_profileId(out));
    // Flags and rendering intent keep their values.
    QCOMPARE(out.mid(44, 4), profile.mid(44, 4));
    QCOMPARE(out.mid(64, 4), profile.mid(64, 4));
    // The edited file must still load through the profile interface.
    QVERIFY(Profile(IF::createProfile(path)));
}

void TestIccTagEditor::sharedBlocksGetOwnCopies()
{
    // The built-in buffer stores rTRC and gTRC at one shared offset, which the first comparison
    // below asserts.
    const QByteArray vantor = Qv_ColorResourceIF::ICCProfileBuffer(Qv_ColorResourceIF::vantorRGB);
    const QList<TagEntry> before = tagTable(vantor);
    auto offsetOf = [](const QList<TagEntry>& t, const char (&sig)[5]) {
        for (const auto& e : t) {
            if (e.sig == fourcc(sig))
                return e.offset;
        }
        return 0u;
    };
    QCOMPARE(offsetOf(before, "rTRC"), offsetOf(before, "gTRC"));
    const QString path = write(QStringLiteral("shared.icc"), vantor);
    const QByteArray tag = fixtures::textTag("Vantor");
    std::uint32_t size = std::uint32_t(tag.size());
    // Editing an unrelated tag, here with a null err pointer, rewrites the file; afterwards the
    // three curves sit at distinct offsets and bTRC holds the bytes the shared rTRC block held.
    QVERIFY(ICC_PB_setProfileTag(QFile::encodeName(path).constData(), fourcc("cprt"), &size, tag.constData(), nullptr));
    const QByteArray out = fixtures::readFile(path);
    const QList<TagEntry> after = tagTable(out);
    QVERIFY(offsetOf(after, "rTRC") != offsetOf(after, "gTRC"));
    QVERIFY(offsetOf(after, "gTRC") != offsetOf(after, "bTRC"));
    QCOMPARE(tagBytes(out, fourcc("bTRC")), tagBytes(vantor, fourcc("rTRC")));
    Profile p(IF::createProfile(path));
    QVERIFY(p);
    QCOMPARE(p->description(), QStringLiteral("VantorRGB"));
}

void TestIccTagEditor::largeProfileKeepsOtherTagsIntact()
{
    const QByteArray big = fixtures::cmyk(2.1, "Big press", 17);
    // The profile must exceed one million bytes, so the editor works on a file far larger than a
    // few tags.
    QVERIFY2(big.size() > 1000000, qPrintable(QString::number(big.size())));
    const QString path = write(QStringLiteral("big.icc"), big);
    // Builds a version 2 textDescriptionType by hand: signature and reserved word, an ASCII count
    // of 6 with "Short" and its terminator, then the Unicode language code and count, the
    // ScriptCode code and count, and the 67-byte ScriptCode field, 96 bytes in all.
    QByteArray desc("desc\0\0\0\0", 8);
    desc += QByteArray("\0\0\0\x06" "Short\0", 10);
    desc += QByteArray(4 + 4 + 3 + 67, '\0');
    std::uint32_t size = std::uint32_t(desc.size());
    int err = 99;
    QVERIFY(ICC_PB_setProfileTag(QFile::encodeName(path).constData(), fourcc("desc"), &size, desc.constData(), &err));
    QCOMPARE(err, 0);
    const QByteArray out = fixtures::readFile(path);
    // Every tag except the replaced description must be byte-identical after the rewrite.
    for (const auto& e : tagTable(big)) {
        if (e.sig != fourcc("desc"))
            QVERIFY2(tagBytes(out, e.sig) == tagBytes(big, e.sig), fourccText(e.sig).c_str());
    }
    QCOMPARE(out.mid(84, 16), lcmsId(out));
    Profile p(IF::createProfile(path));
    QVERIFY(p);
    QCOMPARE(p->description(), QStringLiteral("Short"));
}

void TestIccTagEditor::refusesBadCallerInput()
{
    const QByteArray bytes = fixtures::rgb(2.1, "kept");
    const QString path = write(QStringLiteral("kept.icc"), bytes);
    const QByteArray file = QFile::encodeName(path);
    const QByteArray tag = fixtures::textTag("x");
    int err = 0;
    // A declared size of 4 is refused with err -1, as are a zero size, a null data pointer and a
    // null size pointer; the file must keep its bytes through all four calls.
    std::uint32_t size = 4;
    QVERIFY(!ICC_PB_setProfileTag(file.constData(), fourcc("targ"), &size, tag.constData(), &err));
    QCOMPARE(err, -1);
    size = 0;
    QVERIFY(!ICC_PB_setProfileTag(file.constData(), fourcc("targ"), &size, tag.constData(), &err));
    size = std::uint32_t(tag.size());
    QVERIFY(!ICC_PB_setProfileTag(file.constData(), fourcc("targ"), &size, nullptr, &err));
    QVERIFY(!ICC_PB_setProfileTag(file.constData(), fourcc("targ"), nullptr, tag.constData(), &err));
    QCOMPARE(fixtures::readFile(path), bytes);

    // A loaded buffer is never loaded over.
    Ovq_PROFILE profile;
    profile.path = file.constData();
    QCOMPARE(ICC_PB_Read_Profile(&profile), short(0));
    QCOMPARE(ICC_PB_Read_Profile(&profile), short(-1));
    // Loading the record's own buffer back into it returns 0 and fills the tag arrays: tagCount
    // matches the parsed table, and the first tagCopy holds the bytes of the tag named by the
    // first tagSignature.
    QCOMPARE(ICC_PB_Load_Profile(profile.buffer.constData(), profile.buffer.size(), &profile), short(0));
    QCOMPARE(profile.tagCount, std::int64_t(tagTable(bytes).size()));
    QCOMPARE(profile.tagCopy.first(), tagBytes(bytes, std::uint32_t(profile.tagSignature.first())));
    // Disposing returns 0 and leaves the buffer null.
    QCOMPARE(ICC_PB_DisposeProfileInMemory(&profile), short(0));
    QVERIFY(profile.buffer.isNull());
}

void TestIccTagEditor::brokenFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // One row per malformed profile from the fixtures, named after it.
    for (const auto& b : fixtures::brokenProfiles())
        QTest::newRow(b.name) << b.bytes;
}

void TestIccTagEditor::brokenFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    const QString path = write(QStringLiteral("broken.icc"), bytes);
    const QByteArray file = QFile::encodeName(path);
    std::uint32_t size = 0;
    int err = 0;
    // Both the file reader and the writer must refuse with err -1, and the file must be
    // byte-identical after the refused write.
    QVERIFY(!ICC_PB_getProfileTag(file.constData(), fourcc("desc"), &size, nullptr, &err));
    QCOMPARE(err, -1);
    const QByteArray tag = fixtures::textTag("x");
    size = std::uint32_t(tag.size());
    QVERIFY(!ICC_PB_setProfileTag(file.constData(), fourcc("desc"), &size, tag.constData(), &err));
    QCOMPARE(err, -1);
    QCOMPARE(fixtures::readFile(path), bytes);
    Ovq_PROFILE profile;
    // The in-memory loaders refuse the same bytes; size still holds the text tag's length from the
    // write attempt.
    QCOMPARE(ICC_PB_Load_Profile(bytes.constData(), bytes.size(), &profile), short(-1));
    QCOMPARE(ICC_PB_Load_Tag(bytes.constData(), bytes.size(), fourcc("desc"), &size, nullptr), short(-1));
}

void TestIccTagEditor::failedWriteLeavesFileWhole()
{
    const QByteArray bytes = fixtures::rgb(2.1, "whole");
    const QString path = m_dir.filePath(QStringLiteral("p.icc"));
    QVERIFY(fixtures::writeFile(path, bytes));
    const QByteArray tag = fixtures::textTag("x");
    std::uint32_t size = std::uint32_t(tag.size());
    int err = 0;
    bool written = true;
    {
        // The rebuilt profile cannot be written in full: the write fails part-way.
        FileSizeLimit limit(rlim_t(bytes.size() / 2));
        QVERIFY(limit.active());
        written = ICC_PB_setProfileTag(QFile::encodeName(path).constData(), fourcc("targ"), &size, tag.constData(), &err);
    }
    QVERIFY(!written);
    QVERIFY(err != 0);
    // The original bytes must survive, and no other file starting with p.icc, hidden ones
    // included, may remain beside it.
    QCOMPARE(fixtures::readFile(path), bytes);
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("p.icc*")}, QDir::Files | QDir::Hidden),
             QStringList(QStringLiteral("p.icc")));
}

void TestIccTagEditor::byteOrder()
{
    QCOMPARE(FlipShort(short(0x1234)), 0x3412);
    // 0x0080 swaps to 0x8000, which as a signed short is -32768.
    QCOMPARE(FlipShort(short(0x0080)), -32768);
    QCOMPARE(FlipLong(0x11223344u), 0x44332211u);
    QCOMPARE(FlipFloat(FlipFloat(1.5f)), 1.5f);
    std::uint32_t bits;
    // 1.0f has the bits 0x3F800000, and reversing its four bytes gives 0x0000803F.
    const float flipped = FlipFloat(1.0f);
    std::memcpy(&bits, &flipped, 4);
    QCOMPARE(bits, 0x0000803Fu);

    char shorts[5] = {1, 2, 3, 4, 5};
    // With a width of 2 the fifth byte has no partner and stays where it is.
    FlipBuffer(shorts, 5, 2);
    QCOMPARE(QByteArray(shorts, 5), QByteArray("\x02\x01\x04\x03\x05", 5));
    char longs[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    FlipBuffer(longs, 8, 4);
    QCOMPARE(QByteArray(longs, 8), QByteArray("\x04\x03\x02\x01\x08\x07\x06\x05", 8));
    // A width of 3 leaves the buffer unchanged.
    FlipBuffer(longs, 8, 3);
    QCOMPARE(QByteArray(longs, 8), QByteArray("\x04\x03\x02\x01\x08\x07\x06\x05", 8));

    QByteArray field("abcdefghijklmnopqrstuvwxyz0123");
    // Reverses the whole 30-byte field end to end, not in 2- or 4-byte units.
    LittleEndian2BigEndian(field.data(), short(field.size()));
    QCOMPARE(field, QByteArray("3210zyxwvutsrqponmlkjihgfedcba"));
}

void TestIccTagEditor::identityProfiles_data()
{
    QTest::addColumn<bool>("xyz");
    QTest::addColumn<int>("size");
    // Expected file sizes; the Lab row is also the one given the 300-character name below.
    QTest::newRow("Lab") << false << 99264;
    QTest::newRow("XYZ") << true << 1008;
}

void TestIccTagEditor::identityProfiles()
{
    QFETCH(bool, xyz);
    QFETCH(int, size);
    const QString path = m_dir.filePath(QStringLiteral("null.icc"));
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    QVERIFY(f);
    // The white point is given on a 0 to 100 scale and is read back below divided by 100.
    const XYZCol white{96.42f, 100.0f, 82.49f};
    const QByteArray longName(300, 'n');
    const int status = xyz ? ICC_Write_NullXYZProfile(f, reinterpret_cast<const unsigned char*>("Null"), white, "Free")
                           : ICC_Write_NullProfile(f, reinterpret_cast<const unsigned char*>(longName.constData()),
                                                   white, "Free");
    QCOMPARE(status, 0);
    const QByteArray bytes = fixtures::readFile(path);
    QCOMPARE(bytes.size(), size);
    QCOMPARE(int(fixtures::be32(bytes, 0)), size);
    const QList<TagEntry> table = tagTable(bytes);
    // Both writers give five tags, the first at byte 492; the third starts at 884 in the XYZ
    // profile and at 50012 in the Lab one.
    QCOMPARE(table.size(), 5);
    QCOMPARE(table[0].offset, 492u);
    QCOMPARE(table[2].offset, xyz ? 884u : 50012u);

    Profile p(IF::createProfile(path));
    QVERIFY(p);
    QCOMPARE(p->profileClass(), IF::pcColorSpace);
    QCOMPARE(p->dataColorSpace(), xyz ? IF::csXYZ : IF::csLab);
    // The 300-character name comes back cut to 169 characters.
    QCOMPARE(p->description(), xyz ? QStringLiteral("Null") : QString(169, QLatin1Char('n')));
    Qv_ColorimetryIF::xyzColor w{};
    QVERIFY(p->getXYZTag(IF::tagMediaWhitePoint, w, nullptr));
    QVERIFY(std::fabs(w.x - 0.9642) < 1e-4);
    QVERIFY(std::fabs(w.z - 0.8249) < 1e-4);

    // Little CMS reads the tables as an identity.
    auto* lcms = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    QVERIFY(lcms);
    // The A2B0 pipeline must map each input back to itself within 2e-3 in float evaluation.
    cmsPipeline* lut = static_cast<cmsPipeline*>(cmsReadTag(lcms, cmsSigAToB0Tag));
    QVERIFY(lut);
    const float in[3] = {0.25f, 0.5f, 0.75f};
    float out[3] = {};
    cmsPipelineEvalFloat(in, out, lut);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::fabs(out[i] - in[i]) < 2e-3, qPrintable(QString::number(out[i])));
    cmsCloseProfile(lcms);
    // Null arguments make either writer return 1 instead of 0.
    QCOMPARE(xyz ? ICC_Write_NullXYZProfile(nullptr, nullptr, white, nullptr)
                 : ICC_Write_NullProfile(nullptr, nullptr, white, nullptr),
             1);
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestIccTagEditor)
#include "tst_icc_tag_editor.moc"
