#include "app/collection/Qv_Tarvik_ImageMatcher.h"

#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_FixedDensiListWidget.h"

#include <QFileInfo>
#include <QMutexLocker>

// The fixed densitometer points of an image tab: a readout model each, listed in the tab's
// information window.

void Qv_Tarvik_ImageMatcher::addFixedDensiPt(const QPointF& relPos)
{
    Qv_Tarvik_Densitometer* model = nullptr;
    {
        QMutexLocker lock(&_fixed.mutex);
        model = new Qv_Tarvik_Densitometer;
        _fixed.points.append(relPos);
        model->setEmbeddedProfile(_shown.embeddedProfile);
        model->setCameraMatrixProfile(_shown.cameraMatrixProfile.get());
        model->readLightOf(_light);
        model->setImageParameter(_imageParameter);
        _fixed.models.append(model);
        connect(model, &Qv_Tarvik_Densitometer::customDeltaE, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiCustomDeltaE,
                Qt::QueuedConnection);
        connect(model, &Qv_Tarvik_Densitometer::outputDeltaE, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiOutputDeltaE,
                Qt::QueuedConnection);
        connect(model, &Qv_Tarvik_Densitometer::workDeltaE, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiWorkDeltaE,
                Qt::QueuedConnection);
        connect(model, &Qv_Tarvik_Densitometer::imagePixel, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiPixel,
                Qt::QueuedConnection);
        if (!_fixed.listWidget) {
            _fixed.listWidget = new Qv_Tarvik_FixedDensiListWidget(this, Qt::Tool);
            _fixed.listWidget->setMinimumSize(500, 300);
            QString title = tr("Infos", "Window title");
            if (!_imagePath.isEmpty())
                title += QStringLiteral(": %1").arg(QFileInfo(_imagePath).fileName());
            _fixed.listWidget->setWindowTitle(title);
            connect(_fixed.listWidget, &Qv_Tarvik_FixedDensiListWidget::itemCustomLabEdited, this,
                    &Qv_Tarvik_ImageMatcher::catchFixedDensiCustomLabEdited);
        }
        if (isVisible() && !_fixed.points.isEmpty()) {
            _fixed.listWidget->show();
            if (_collection)
                _collection->setWindowState(_collection->windowState() | Qt::WindowActive);
        }
        _fixed.listWidget->catchItemAdded(int(_shown.colorSpace), _shown.channels, channelNames());
        _fixed.listWidget->catchSelectItem(_fixed.points.size() - 1);
    }
    const QPoint pos = pixelOfPoint(relPos, shownImageSize());
    model->setImagePixel(pos, int(_shown.colorSpace), rawPixelAtImagePos(pos), _shown.whiteBalance);
    showResult();
}

void Qv_Tarvik_ImageMatcher::removeFixedDensiPt(int index)
{
    {
        QMutexLocker lock(&_fixed.mutex);
        if (index < 0 || index >= _fixed.points.size())
            return;
        _fixed.points.removeAt(index);
        Qv_Tarvik_Densitometer* model = _fixed.models.takeAt(index);
        model->disconnect(this);
        delete model;
        if (_fixed.listWidget) {
            _fixed.listWidget->catchItemRemoved(index);
            if (_fixed.points.isEmpty())
                _fixed.listWidget->hide();
        }
    }
    showResult();
}

void Qv_Tarvik_ImageMatcher::setFixedDensiPts(const QList<QPointF>& points)
{
    for (int i = _fixed.points.size() - 1; i >= 0; --i)
        removeFixedDensiPt(i);
    for (const QPointF& point : points)
        addFixedDensiPt(point);
    if (_fixed.listWidget)
        _fixed.listWidget->catchSelectItem(0);
}

int Qv_Tarvik_ImageMatcher::fixedDensiIndexOfSender() const
{
    auto* model = qobject_cast<Qv_Tarvik_Densitometer*>(sender());
    if (!model)
        return -1;
    QMutexLocker lock(&_fixed.mutex);
    return _fixed.models.indexOf(model);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiCustomDeltaE(double deltaE)
{
    const int index = fixedDensiIndexOfSender();
    if (index >= 0 && _fixed.listWidget)
        _fixed.listWidget->catchItemCustomDeltaE(index, deltaE);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiOutputDeltaE(double deltaE)
{
    const int index = fixedDensiIndexOfSender();
    if (index >= 0 && _fixed.listWidget)
        _fixed.listWidget->catchItemOutputDeltaE(index, deltaE);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiWorkDeltaE(double deltaE)
{
    const int index = fixedDensiIndexOfSender();
    if (index >= 0 && _fixed.listWidget)
        _fixed.listWidget->catchItemWorkDeltaE(index, deltaE);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiPixel(QPoint imagePos, int orgSpace, QVector<double> orgPixel,
                                                  Qv_ColorimetryIF::LabColor orgLab, int workSpace,
                                                  Qv_ColorimetryIF::rgbColor wrkRGB, Qv_ColorimetryIF::LabColor wrkLab,
                                                  int outSpace, QVector<double> outPixel,
                                                  Qv_ColorimetryIF::LabColor outLab)
{
    const int index = fixedDensiIndexOfSender();
    if (index >= 0 && _fixed.listWidget)
        _fixed.listWidget->catchItemPixel(index, imagePos, orgSpace, orgPixel, orgLab, workSpace, wrkRGB, wrkLab,
                                              outSpace, outPixel, outLab);
}

void Qv_Tarvik_ImageMatcher::catchActiveFixedDensiParent(QWidget* parent)
{
    if (!_fixed.listWidget)
        return;
    if (parent != this) {
        _fixed.listWidget->hide();
    } else if (isVisible() && !_fixed.points.isEmpty()) {
        _fixed.listWidget->show();
        if (_collection)
            _collection->setWindowState(_collection->windowState() | Qt::WindowActive);
    }
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiCustomLabEdited(int index, double L, double a, double b)
{
    QMutexLocker lock(&_fixed.mutex);
    if (index >= 0 && index < _fixed.models.size())
        _fixed.models[index]->setCustomLab(L, a, b);
}
