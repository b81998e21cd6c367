#include "app/collection/Qv_Tarvik_CollectionWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

Qv_Tarvik_CollectionWindow::Qv_Tarvik_CollectionWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags),
      m_windowMenuAction(new QAction(this)),
      m_tabs(new QTabWidget),
      m_syncBox(new QCheckBox(tr("Apply to all images", "Check box")))
{
    m_windowMenuAction->setCheckable(true);
    connect(m_windowMenuAction, &QAction::triggered, this, &Qv_Tarvik_CollectionWindow::bringToFront);
    // The entry follows the title however it is set.
    connect(this, &QWidget::windowTitleChanged, m_windowMenuAction, &QAction::setText);
    connect(m_syncBox, &QCheckBox::toggled, this, &Qv_Tarvik_CollectionWindow::setWantSyncParameter);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        emit activeFixedDensiParent(index >= 0 ? m_tabs->widget(index) : nullptr);
    });

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_tabs);
    layout->addWidget(m_syncBox);
    setCentralWidget(central);
    resize(800, 600);
}

Qv_Tarvik_CollectionWindow::~Qv_Tarvik_CollectionWindow() = default;

void Qv_Tarvik_CollectionWindow::setWindowTitle(const QString& title)
{
    QMainWindow::setWindowTitle(title);
    m_windowMenuAction->setText(title);
}

int Qv_Tarvik_CollectionWindow::imageIndex() const
{
    return m_tabs->currentIndex();
}

QStringList Qv_Tarvik_CollectionWindow::imagePathList() const
{
    QStringList paths;
    for (const Image& image : m_images)
        paths << image.path;
    return paths;
}

QList<Qv_Tarvik_ImageParameter> Qv_Tarvik_CollectionWindow::imageParameterList() const
{
    QList<Qv_Tarvik_ImageParameter> list;
    for (const Image& image : m_images)
        list << image.parameter;
    return list;
}

QList<QList<QPointF> > Qv_Tarvik_CollectionWindow::fixedDensiPtsList() const
{
    QList<QList<QPointF> > list;
    for (const Image& image : m_images)
        list << image.fixedDensiPts;
    return list;
}

void Qv_Tarvik_CollectionWindow::setWantSyncParameter(bool want)
{
    const bool switchedOn = want && !m_wantSyncParameter;
    m_wantSyncParameter = want;
    if (m_syncBox->isChecked() != want)
        m_syncBox->setChecked(want);
    if (switchedOn) {
        for (Image& image : m_images)
            image.parameter = m_imageParameter;
    }
}

void Qv_Tarvik_CollectionWindow::setImageParameter(const Qv_Tarvik_ImageParameter& parameter)
{
    m_imageParameter = parameter;
    if (m_wantSyncParameter) {
        for (Image& image : m_images)
            image.parameter = parameter;
    } else if (Image* current = imageAt(m_tabs->currentIndex())) {
        current->parameter = parameter;
    }
}

void Qv_Tarvik_CollectionWindow::setImagePathList(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const int at = m_tabs->currentIndex() + 1;
        m_images.insert(at, Image{path, m_imageParameter, {}});
        auto* page = new QLabel(QDir::toNativeSeparators(path));
        page->setAlignment(Qt::AlignCenter);
        m_tabs->insertTab(at, page, QFileInfo(path).fileName());
        m_tabs->setCurrentIndex(at);
    }
}

void Qv_Tarvik_CollectionWindow::setImageParameterList(const QList<Qv_Tarvik_ImageParameter>& parameters)
{
    for (int i = 0; i < parameters.size() && i < m_images.size(); ++i)
        m_images[i].parameter = parameters.at(i);
}

void Qv_Tarvik_CollectionWindow::setFixedDensiPtsList(const QList<QList<QPointF> >& points)
{
    for (int i = 0; i < points.size() && i < m_images.size(); ++i)
        m_images[i].fixedDensiPts = points.at(i);
}

void Qv_Tarvik_CollectionWindow::setImageIndex(int i)
{
    if (i >= 0 && i < m_tabs->count())
        m_tabs->setCurrentIndex(i);
}

void Qv_Tarvik_CollectionWindow::setShowGamutWarning(bool show)
{
    m_showGamutWarning = show;
}

void Qv_Tarvik_CollectionWindow::updateGamutWarning()
{
    // The overlays are drawn by the image tabs; without a rendered image there is nothing to redo.
}

void Qv_Tarvik_CollectionWindow::catchActiveFixedDensiParent(QWidget* parent)
{
    m_activeFixedDensiParent = parent;
}

void Qv_Tarvik_CollectionWindow::closeEvent(QCloseEvent* event)
{
    m_keepOpen = false;
    emit isClosing(this);
    if (m_keepOpen) {
        m_keepOpen = false;
        event->ignore();
        return;
    }
    event->accept();
}

void Qv_Tarvik_CollectionWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        const bool active = isActiveWindow();
        m_windowMenuAction->setChecked(active);
        if (active) {
            const int index = m_tabs->currentIndex();
            emit activeFixedDensiParent(index >= 0 ? m_tabs->widget(index) : nullptr);
        }
    }
    QMainWindow::changeEvent(event);
}

void Qv_Tarvik_CollectionWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    setFocus();
    m_windowMenuAction->setChecked(true);
}

Qv_Tarvik_CollectionWindow::Image* Qv_Tarvik_CollectionWindow::imageAt(int tab)
{
    if (tab < 0 || tab >= m_images.size())
        return nullptr;
    return &m_images[tab];
}
