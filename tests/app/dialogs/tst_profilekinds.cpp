/*
 * Checks that every profile kind offered by the image, work and output profile dialogs is tied to
 * a radio button of its own. make builds each dialog with fixed everyday arguments. initTestCase
 * first points the resource variable at an empty folder. ProfileKind::choices then pairs kinds
 * with buttons, and ProfileKind::checked must report back whichever button is checked.
 */
#include "../FreshHome.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/dialogs/Qv_Tarvik_ImageProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_OutputProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_ProfileKinds.h"
#include "app/dialogs/Qv_Tarvik_WorkProfileDialog.h"

#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;
using CS = Qv_ColorProfileIF;

class TestProfileKinds : public QObject
{
    Q_OBJECT

    QTemporaryDir noShippedProfiles;

    // Each dialog with everyday arguments: an RGB image, no profiles anywhere.
    std::unique_ptr<QDialog> make(ProfileKind::Dialog dialog)
    {
        // Static, so the same objects stay alive after make returns and across every call.
        static bool only = false;
        static QByteArray data;
        switch (dialog) {
        case ProfileKind::imageDialog:
            return std::make_unique<Qv_Tarvik_ImageProfileDialog>(
                only, CS::csRGB, P::imageTypeRGBSpace, 5000.0, Qv_ColorimetryIF::eObserver(0), QString(),
                Qv_ColorimetryIF::eIlluminant(1), QString(), Qv_ColorWorldIF::relativeColorimetric, data, QString(),
                QString());
        case ProfileKind::workDialog:
            return std::make_unique<Qv_Tarvik_WorkProfileDialog>(only, data, QString(), Qv_ColorWorldIF::perceptual,
                                                                 0);
        case ProfileKind::outputDialog:
            return std::make_unique<Qv_Tarvik_OutputProfileDialog>(
                only, 4, CS::csCMYK, 4, std::vector<bool>(16, true), P::outputTypeCMYKPrinter, QString(),
                Qv_ColorWorldIF::relativeColorimetric, QString(), QStringList(), std::vector<double>());
        case ProfileKind::noDialog:
            break;
        }
        // noDialog, and any value outside the enum, gives no dialog, which the test rejects.
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(noShippedProfiles.isValid());
        // Set before any dialog is built, so the dialogs find no shipped profiles in the resource
        // folder.
        qputenv("TARVIK_RESOURCES", QFile::encodeName(noShippedProfiles.path()));
    }

    void eachKindHasItsOwnButton_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("kinds"); // how many kinds the dialog offers
        // The image dialog offers six kinds, the work dialog three and the output dialog four; a
        // change in any list must update these counts.
        QTest::newRow("image") << int(ProfileKind::imageDialog) << 6;
        QTest::newRow("work") << int(ProfileKind::workDialog) << 3;
        QTest::newRow("output") << int(ProfileKind::outputDialog) << 4;
    }

    // Every kind a dialog offers names a radio button its form has, no two the same, and with
    // that button checked the kind is the one chosen: a row whose button is renamed or missing
    // would leave its kind impossible to choose.
    void eachKindHasItsOwnButton()
    {
        QFETCH(int, dialog);
        QFETCH(int, kinds);
        const std::unique_ptr<QDialog> d = make(ProfileKind::Dialog(dialog));
        QVERIFY(d);
        const std::vector<ProfileKind::Choice> choices = ProfileKind::choices(ProfileKind::Dialog(dialog), *d);
        QCOMPARE(int(choices.size()), kinds);
        QSet<QRadioButton*> buttons;
        for (const ProfileKind::Choice& c : choices) {
            // A missing button fails with the button name the kind expects as the message.
            QVERIFY2(c.button, c.kind->button);
            QVERIFY2(!buttons.contains(c.button), c.kind->button);
            buttons.insert(c.button);
            // Buttons are checked one after another, so each check must leave ProfileKind::checked
            // returning only the newest kind.
            c.button->setChecked(true);
            QCOMPARE(ProfileKind::checked(choices), c.kind);
        }
    }
};

QTEST_MAIN(TestProfileKinds)
#include "tst_profilekinds.moc"
