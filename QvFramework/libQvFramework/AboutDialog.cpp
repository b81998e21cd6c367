/*
 * Builds a fixed 280 by 200 window in code and fills it. Ui_AboutDialog creates the widgets as
 * children of the dialog and keeps pointers to them. The constructor then sets the background and
 * the logo, and setParameters writes the text lines. setParameters reaches the labels through ui,
 * so it only works once the constructor has run setupUi; a caller constructs the dialog, calls
 * setParameters and then shows it.
 */
#include "QvFramework/libQvFramework/AboutDialog.h"

#include "QvFramework/libQvFramework/QvFrameworkPaths.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

// Holds raw pointers to widgets that belong to the dialog through Qt parenting. setupUi fills
// every pointer, and none is valid before it runs.
class Ui_AboutDialog
{
public:
    QLabel* back;
    QWidget* layoutWidget;
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout;
    QLabel* label;
    QLabel* label_2;
    QLabel* label_3;
    QLabel* label_4;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("AboutDialog"));
        dialog->resize(280, 200);
        dialog->setMinimumSize(280, 200);
        dialog->setMaximumSize(280, 200);
        dialog->setStyleSheet(QStringLiteral("#AboutDialog{\nbackground-color: rgb(220, 220, 220);\n}"));

        // Created first and covering the whole window, so the later siblings are stacked above it
        // and it serves as the backdrop.
        back = new QLabel(dialog);
        back->setObjectName(QStringLiteral("back"));
        back->setGeometry(0, 0, 280, 200);
        layoutWidget = new QWidget(dialog);
        layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
        layoutWidget->setGeometry(12, 12, 256, 200);
        verticalLayout = new QVBoxLayout(layoutWidget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        label = new QLabel(layoutWidget);
        label->setObjectName(QStringLiteral("label"));
        // The logo is stretched or shrunk to 64 by 64, whatever the size of the image file.
        label->setFixedSize(64, 64);
        label->setScaledContents(true);
        label->setAlignment(Qt::AlignCenter);
        horizontalLayout->addWidget(label);
        verticalLayout->addLayout(horizontalLayout);
        label_2 = textLabel(layoutWidget, "label_2", 13);
        QFont bold = label_2->font();
        bold.setBold(true);
        bold.setWeight(75);
        label_2->setFont(bold);
        label_3 = textLabel(layoutWidget, "label_3", 10);
        label_4 = textLabel(layoutWidget, "label_4", 10);
        label_4->setWordWrap(true);
        verticalLayout->addWidget(label_2);
        verticalLayout->addWidget(label_3);
        verticalLayout->addWidget(label_4);

        dialog->setWindowTitle(QCoreApplication::translate("AboutDialog", "About"));
    }

private:
    static QLabel* textLabel(QWidget* parent, const char* name, int pointSize)
    {
        auto* widget = new QLabel(parent);
        widget->setObjectName(QLatin1String(name));
        QFont font = widget->font();
        font.setPointSize(pointSize);
        widget->setFont(font);
        widget->setAlignment(Qt::AlignCenter);
        return widget;
    }
};

// Only a close button is asked for in the title bar, since CustomizeWindowHint turns off the
// default buttons.
AboutDialog::AboutDialog(QWidget* parent, const QString& imagePath)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
    , ui(new Ui_AboutDialog)
{
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    ui->setupUi(this);
    // The backdrop comes from the resources folder, while the logo comes from the caller's path;
    // the same logo also becomes the window icon.
    ui->back->setPixmap(QPixmap(QvFrameworkPaths::resourcesPath() + QStringLiteral("/libQvFramework/background.png")));
    const QPixmap logo(imagePath);
    ui->label->setPixmap(logo);
    setWindowIcon(QIcon(logo));
}

AboutDialog::~AboutDialog()
{
    // Only the pointer holder is freed here; the widgets it points at are children of the dialog
    // and are destroyed with it.
    delete ui;
}

void AboutDialog::setParameters(const QString& vendor, const QString& product, const QString& version,
                                const QString& build, const QString& profilerVersion, const QString& lastLine)
{
    // Example: vendor "Qv" and product "Tool" give the bold heading "Qv Tool".
    ui->label_2->setText(vendor + QLatin1Char(' ') + product);
    // Whole lines, so that a language can order its words.
    QString lines = tr("Version: %1, build %2").arg(version, build) + QLatin1Char('\n');
    if (!profilerVersion.isEmpty())
        lines += tr("Profiler version: %1").arg(profilerVersion);
    // Plain text, so version strings are never read as markup. The last line is rich text, so it
    // may carry markup.
    ui->label_3->setTextFormat(Qt::PlainText);
    ui->label_3->setText(lines);
    ui->label_4->setTextFormat(Qt::RichText);
    ui->label_4->setText(lastLine);
}
