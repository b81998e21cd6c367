/*
 * Checks both directions between a four-character code and its packed 32-bit value. fourccText
 * unpacks a value into text. fourcc packs text both in a static_assert and at run time, so it has
 * to be usable in constant expressions.
 */
#include "colour/maths/FourCC.h"

#include <QtTest>

class TestFourCC : public QObject
{
    Q_OBJECT
private slots:
    void codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("value");
        // The first character sits in the most significant byte, so 'R' (0x52) leads 0x52474220
        // and the trailing space (0x20) ends it.
        QTest::newRow("RGB") << "RGB " << quint32(0x52474220);
        QTest::newRow("CMYK") << "CMYK" << quint32(0x434d594b);
        QTest::newRow("none") << "    " << quint32(0x20202020);
        QTest::newRow("8CLR") << "8CLR" << quint32(0x38434c52);
    }
    void codes()
    {
        QFETCH(QString, text);
        QFETCH(quint32, value);
        QCOMPARE(QString::fromStdString(fourccText(value)), text);
    }
    void constexprCodes()
    {
        static_assert(fourcc("Lab ") == 0x4c616220u);
        QCOMPARE(fourcc("XYZ "), quint32(0x58595a20));
    }
};

QTEST_APPLESS_MAIN(TestFourCC)
#include "tst_fourcc.moc"
