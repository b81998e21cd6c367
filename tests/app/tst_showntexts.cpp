#include "FreshHome.h"
#include "ProgramDialogs.h"
#include "TsCatalogue.h"
#include "tests/support/ModalAnswer.h"

#include "QvFramework/libQvFramework/QvrSOAPRequest.h"
#include "app/Qv_Tarvik_Application.h"
#include "app/Qv_Tarvik_RenameDialog.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/batch/Qv_Tarvik_HotfolderListWidget.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/curves/Qv_Tarvik_EditProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_ImageProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_MonitorProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_OutputProfileDialog.h"
#include "app/dialogs/Qv_Tarvik_PreferencesDialog.h"
#include "app/dialogs/Qv_Tarvik_ProfilePrivateDataDialog.h"
#include "app/dialogs/Qv_Tarvik_SpotListDialog.h"
#include "app/dialogs/Qv_Tarvik_WorkProfileDialog.h"
#include "app/gamutview/Qv_Tarvik_ProfileViewWindow.h"
#include "tests/support/WorkDeadline.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QPushButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>
#include <QTabBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QtTest>

#include <memory>

static FreshHome freshHome;

namespace {

// What the German catalogues give, as texts and as patterns for texts with placeholders, and
// what the English catalogues would have shown instead.
struct Language
{
    QSet<QString> texts;
    QVector<QRegularExpression> patterns;
};

Language gGerman;
Language gEnglish;
// Qt's own texts in German (standard buttons), and texts that are data rather than language.
QSet<QString> gQtOwn;
QSet<QString> gData;
// Paths (also elided ones), e-mail addresses, the CIE's names of illuminants and the names of
// colour spaces ("RGB", "CMYK") are data too.
const QRegularExpression gDataPattern(QStringLiteral("\\A(/\\S*|\\S+@\\S+|CIE [A-Z]\\d*|[A-Z]{2,5})\\z"));

// A text as the user reads it: without accelerator marks, and rich text without its markup
// (the address of a link is not read).
QString shown(const QString& text)
{
    QString plain = text;
    if (Qt::mightBeRichText(text))
        plain = QTextDocumentFragment::fromHtml(text).toPlainText();
    return tsWithoutAccelerators(plain).trimmed();
}

// A text says something in a language when it holds a word of two letters or more; "3 x 3",
// "R:", "100 %" and "5000 K" do not.
bool hasWords(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("\\p{L}\\p{L}"));
    return word.match(text).hasMatch();
}

void add(Language& language, const QString& text)
{
    const QString t = shown(text);
    language.texts.insert(t);
    if (tsPlaceholders(t).isEmpty())
        return;
    // Only texts that say something besides their placeholders make a pattern: "%1: %2" would
    // let anything through.
    QString rest = t;
    rest.remove(QRegularExpression(QStringLiteral("%(\\d{1,2}|n)")));
    if (!hasWords(rest))
        return;
    QStringList pieces;
    for (const QString& piece : t.split(QRegularExpression(QStringLiteral("%(\\d{1,2}|n)"))))
        pieces << QRegularExpression::escape(piece);
    const QString pattern = pieces.join(QStringLiteral("(.+?)"));
    language.patterns << QRegularExpression(QStringLiteral("\\A") + pattern + QStringLiteral("\\z"),
                                            QRegularExpression::DotMatchesEverythingOption);
}

bool readCatalogue(const QString& relative)
{
    QString why;
    const QVector<TsMessage> messages = readTsCatalogue(QStringLiteral(TARVIK_SOURCE_DIR "/") + relative, &why);
    if (messages.isEmpty()) {
        qWarning("%s", qPrintable(why));
        return false;
    }
    for (const TsMessage& m : messages) {
        add(gEnglish, m.source);
        for (const QString& t : m.translations)
            add(gGerman, t);
    }
    return true;
}

bool isData(const QString& text)
{
    return !hasWords(text) || gData.contains(text) || gDataPattern.match(text).hasMatch();
}

// An English text of the catalogues that German does not share ("Original" is both).
bool isEnglish(const QString& text)
{
    if (gGerman.texts.contains(text))
        return false;
    if (gEnglish.texts.contains(text))
        return true;
    for (const QRegularExpression& pattern : gEnglish.patterns)
        if (pattern.match(text).hasMatch())
            return true;
    return false;
}

// A text of a German pattern. What is filled in is mostly data (names, numbers, paths), so it
// only must not be an English text of the catalogues, such as an untranslated reason.
bool fitsGermanPattern(const QString& text)
{
    for (const QRegularExpression& pattern : gGerman.patterns) {
        const QRegularExpressionMatch match = pattern.match(text);
        if (!match.hasMatch())
            continue;
        bool partsFit = true;
        for (int i = 1; i <= match.lastCapturedIndex() && partsFit; ++i)
            partsFit = !isEnglish(match.captured(i).trimmed());
        if (partsFit)
            return true;
    }
    return false;
}

bool isGerman(const QString& text, int depth = 0)
{
    if (isData(text) || gGerman.texts.contains(text) || gQtOwn.contains(text))
        return true;
    // Lines are checked one by one: a message lists its files, one a line.
    if (text.contains(QLatin1Char('\n')) && depth < 3 && !fitsGermanPattern(text)) {
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() > 1) {
            for (const QString& line : lines)
                if (!isGerman(line.trimmed(), depth + 1))
                    return false;
            return true;
        }
    }
    return fitsGermanPattern(text);
}

QString describe(const QObject* o)
{
    QStringList path;
    for (; o; o = o->parent())
        path.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    return path.join(QLatin1Char('/'));
}

// Every text the window shows or can show: titles, labels, buttons, group boxes, tabs, menus
// and their entries, tool tips, combo entries and table headers, each with where it is.
void collectTexts(QWidget* window, QVector<QPair<QString, QString>>& texts)
{
    auto note = [&texts](const QObject* o, const QString& what, const QString& text) {
        if (!text.trimmed().isEmpty())
            texts.append({describe(o) + QStringLiteral(" (") + what + QLatin1Char(')'), text});
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    QSet<const QMenu*> menus;
    std::function<void(const QList<QAction*>&)> actions = [&](const QList<QAction*>& list) {
        for (const QAction* a : list) {
            note(a, QStringLiteral("action"), a->text());
            // Qt's own tool tip of an action is its text without marks and dots.
            QString plain = shown(a->text());
            if (plain.endsWith(QLatin1String("...")))
                plain.chop(3);
            if (a->toolTip() != plain)
                note(a, QStringLiteral("action tool tip"), a->toolTip());
            if (a->menu() && !menus.contains(a->menu())) {
                menus.insert(a->menu());
                note(a->menu(), QStringLiteral("menu title"), a->menu()->title());
                actions(a->menu()->actions());
            }
        }
    };
    for (QWidget* w : widgets) {
        if (w->isWindow())
            note(w, QStringLiteral("window title"), w->windowTitle());
        note(w, QStringLiteral("tool tip"), w->toolTip());
        if (auto* elided = qobject_cast<Qv_Tarvik_ElidedLabel*>(w))
            note(w, QStringLiteral("label"), elided->fullText()); // shown cut to the width it has
        else if (auto* label = qobject_cast<QLabel*>(w))
            note(w, QStringLiteral("label"), label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            note(w, QStringLiteral("button"), button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            note(w, QStringLiteral("group"), group->title());
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                note(w, QStringLiteral("tab"), tabs->tabText(i));
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                note(w, QStringLiteral("combo entry"), combo->itemText(i));
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            note(w, QStringLiteral("placeholder"), edit->placeholderText());
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            if (QAbstractItemModel* model = view->model())
                for (int i = 0; i < model->columnCount(); ++i)
                    note(w, QStringLiteral("header"), model->headerData(i, Qt::Horizontal).toString());
        actions(w->actions());
    }
}

// The windows' texts that are not German, each with where it is shown; empty when all are.
QStringList notGerman(QWidget* window)
{
    QVector<QPair<QString, QString>> texts;
    collectTexts(window, texts);
    QStringList problems;
    for (const auto& t : texts) {
        const QString text = shown(t.second);
        if (isGerman(text))
            continue;
        const bool english = gEnglish.texts.contains(text);
        problems << QStringLiteral("%1: \"%2\"%3")
                        .arg(t.first, text, english ? QStringLiteral(" (its English source text)") : QString());
    }
    return problems;
}

// Entries of one menu that share an accelerator.
QStringList clashingAccelerators(QWidget* window)
{
    QStringList clashes;
    QList<QWidget*> owners;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        owners << bar;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->menu())
                owners << a->menu();
    for (QWidget* owner : owners) {
        QHash<QChar, QString> taken;
        for (const QAction* a : owner->actions()) {
            const QString text = a->text();
            const int at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            if (at < 0)
                continue;
            const QChar key = text.at(at + 1).toLower();
            if (taken.contains(key))
                clashes << QStringLiteral("%1: \"%2\" and \"%3\"").arg(describe(owner), taken.value(key), text);
            taken.insert(key, text);
        }
    }
    return clashes;
}

// Answers the file dialog that `open` runs: its title, and in *problems the entries of its
// filter list that are not German.
QString fileDialogTitle(const std::function<void()>& open, QStringList* problems)
{
    QString title;
    answerModal<QFileDialog>([&title, problems](QFileDialog* d) {
        title = d->windowTitle();
        *problems = notGerman(d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")));
        d->reject();
    });
    open();
    return title;
}

QString joined(const QStringList& problems)
{
    return QStringLiteral("texts shown in English or untranslated:\n  ") + problems.join(QStringLiteral("\n  "));
}

} // namespace

class TestShownTexts : public QObject
{
    Q_OBJECT

public:
    explicit TestShownTexts(Qv_Tarvik_Application* application)
        : app(application)
    {
    }

private slots:
    void initTestCase();
    void cleanup() { checkModalAnswers(); }
    void collectionWindowAndMenus();
    void dialogs_data();
    void dialogs();
    void hotFolderAndProfileWindows();
    void helpPanels_data();
    void helpPanels();
    void loadFailures_data();
    void loadFailures();
    void fileDialog();
    void imageTabAndExportDialog();

private:
    Qv_Tarvik_Application* app;
    QTemporaryDir dir;
};

void TestShownTexts::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(readCatalogue(QStringLiteral("resources/translations/Tarvik_de.ts")));
    QVERIFY(readCatalogue(QStringLiteral("resources/libQvFramework/QvFramework_de.ts")));
    // The program chose German from the locale and took its catalogue and Qt's.
    QCOMPARE(Qv_Tarvik_Settings::instance()->language(), QStringLiteral("de"));
    QCOMPARE(QCoreApplication::translate("Qv_Tarvik_Application", "&New", "Menu entry"), QStringLiteral("&Neu"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No | QDialogButtonBox::Save | QDialogButtonBox::Close |
                             QDialogButtonBox::Discard | QDialogButtonBox::Apply | QDialogButtonBox::Reset);
    for (QAbstractButton* b : buttons.buttons())
        gQtOwn.insert(shown(b->text()));
    QVERIFY2(gQtOwn.contains(QStringLiteral("Abbrechen")), "Qt's German catalogue was not loaded");
    // Names that are data, not language: the shipped profiles, the language notes that each
    // language writes in its own words, the observer and the folder names of the fixtures.
    // The product description's own legal line is shown as the file gives it.
    gData = {QStringLiteral("Adobe RGB (1998)"), QStringLiteral("ISO Coated v2 (FOGRA39)"),
             QStringLiteral("Generic Lab Profile"), QStringLiteral("Quorvel Pellam"), QStringLiteral("Quorvel"),
             QStringLiteral("Quorvel Tarvik"), QStringLiteral("Scans"), QStringLiteral("CIE 2° (1931)"),
             QStringLiteral("CIE 10° (1964)"), QStringLiteral("© 2026 Quorvel. All rights reserved."),
             QSysInfo::prettyProductName()};
}

void TestShownTexts::collectionWindowAndMenus()
{
    QVERIFY(!app->collections().isEmpty());
    Qv_Tarvik_CollectionWindow* window = app->collections().first();
    window->show();
    QVERIFY(window->findChild<QMenuBar*>());
    const QStringList problems = notGerman(window);
    QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));
    const QStringList clashes = clashingAccelerators(window);
    QVERIFY2(clashes.isEmpty(), qPrintable(QStringLiteral("shared accelerators:\n") + clashes.join('\n')));
}

void TestShownTexts::dialogs_data()
{
    QTest::addColumn<QString>("dialog");
    for (const QString& name : programDialogNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestShownTexts::dialogs()
{
    QFETCH(QString, dialog);
    std::unique_ptr<QWidget> d = makeProgramDialog(dialog);
    QVERIFY(d);
    d->show();
    const QStringList problems = notGerman(d.get());
    QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));
}

void TestShownTexts::hotFolderAndProfileWindows()
{
    const QString input = dir.filePath(QStringLiteral("Scans"));
    for (const char* sub : {"", "/processed", "/done", "/error"})
        QVERIFY(QDir().mkpath(input + QLatin1String(sub)));
    app->hotFolderList()->append(Qv_Tarvik_ImageParameter(), input, input + "/processed", input + "/done",
                                 input + "/error", QStringLiteral("Scans"));
    gData.insert(QDir::toNativeSeparators(input));
    gData.insert(input);
    for (QWidget* window : {static_cast<QWidget*>(app->hotFolderListWidget()),
                            static_cast<QWidget*>(app->profileView())}) {
        QVERIFY(window);
        const QStringList problems = notGerman(window);
        QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));
    }
}

void TestShownTexts::helpPanels_data()
{
    QTest::addColumn<bool>("about");
    QTest::newRow("about") << true;
    QTest::newRow("support") << false;
}

void TestShownTexts::helpPanels()
{
    QFETCH(bool, about);
    QStringList problems;
    bool seen = false;
    answerModal<QDialog>([&problems, &seen](QDialog* panel) {
        seen = true;
        problems = notGerman(panel);
        panel->reject();
    });
    if (about)
        app->catchActionAbout();
    else
        app->catchActionSupport();
    QVERIFY(seen);
    QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));
}

// The warning of a failed load names the file and the reason, both in German, also where the
// reason comes from the image readers below the program's windows.
void TestShownTexts::loadFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: the file is not there
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "gone.tif" << QByteArray() << "die Datei existiert nicht";
    QTest::newRow("text named tif") << "text.tif" << QByteArray("not a picture\n") << "keine TIFF-Datei";
    QTest::newRow("TIFF header only") << "cut.tif" << QByteArray("II*\0\x08\0\0\0", 8)
                                      << "die Datei ist zu kurz, um ein Bild zu enthalten";
}

void TestShownTexts::loadFailures()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = dir.filePath(file);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(content.size()));
    }
    Qv_Tarvik_ImageMatcher tab(app->collections().first());
    tab.show();
    QSignalSpy failed(&tab, &Qv_Tarvik_ImageMatcher::imageLoadFailed);
    tab.setImagePath(path, true);
    QVERIFY2(failed.count() > 0 || failed.wait(workdeadline::ms()), "the failed load was not reported");
    QCOMPARE(failed.first().at(1).toString(), reason);
    QMessageBox* box = nullptr;
    TARVIK_TRY_VERIFY(
        [&box] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            return box != nullptr;
        }(),
        "no warning window");
    QVERIFY(box->text().contains(reason));
    const QStringList problems = notGerman(box);
    box->close();
    QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));
}

// Qt's own file dialog speaks German too: its buttons and labels from Qt's catalogue, its title
// and filter from the program's.
void TestShownTexts::fileDialog()
{
    QStringList problems;
    QString cancel;
    QString lookIn;
    answerModal<QFileDialog>([&](QFileDialog* d) {
        problems = notGerman(d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")));
        problems << (d->windowTitle() == QStringLiteral("Zu öffnende Bilddatei(en) wählen")
                         ? QString()
                         : QStringLiteral("title: ") + d->windowTitle());
        problems.removeAll(QString());
        if (auto* box = d->findChild<QDialogButtonBox*>())
            if (QAbstractButton* b = box->button(QDialogButtonBox::Cancel))
                cancel = b->text();
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            lookIn = label->text();
        d->reject();
    });
    app->collections().first()->catchClickedAdd();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QCOMPARE(cancel, QStringLiteral("Abbrechen"));
    QCOMPARE(lookIn, QStringLiteral("Suchen in:"));
}

// A tab with a picture, and the dialog its Export button opens.
void TestShownTexts::imageTabAndExportDialog()
{
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    QImage image(8, 6, QImage::Format_RGB888);
    image.fill(qRgb(200, 120, 40));
    QVERIFY(image.save(picture));
    Qv_Tarvik_ImageMatcher tab(app->collections().first());
    tab.resize(640, 480);
    tab.show();
    QSignalSpy loaded(&tab, &Qv_Tarvik_ImageMatcher::imageLoaded);
    tab.setImagePath(picture, true);
    QVERIFY2(loaded.count() > 0 || loaded.wait(workdeadline::ms()), "the picture was not loaded");
    gData.insert(picture);
    gData.insert(QStringLiteral("picture.png"));
    QStringList problems = notGerman(&tab);
    QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));

    QCOMPARE(fileDialogTitle([&tab] { tab.catchClickedExport(); }, &problems),
             QStringLiteral("Bilddatei zum Speichern wählen"));
    QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));
    // The tab's own Choose button.
    QCOMPARE(fileDialogTitle([&tab] { tab.catchChooseImagePath(); }, &problems),
             QStringLiteral("Zu öffnende Bilddatei wählen"));
    QVERIFY2(problems.isEmpty(), qPrintable(joined(problems)));
}

int main(int argc, char** argv)
{
    // A German desktop: the program takes its language from the locale at its first start.
    qputenv("LC_ALL", "de_DE.UTF-8");
    qputenv("LANG", "de_DE.UTF-8");
    return runBesideTheProgram<TestShownTexts>(argc, argv, TARVIK_BUILD_RESOURCES);
}

#include "tst_showntexts.moc"
