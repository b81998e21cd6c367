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
        QMutexLocker lock(&_fixedDensiMutex);
        model = new Qv_Tarvik_Densitometer;
        _fixedDensiPts.append(relPos);
        model->setEmbeddedProfile(_embeddedProfile);
        model->setImageParameter(_imageParameter);
        _fixedDensis.append(model);
        connect(model, &Qv_Tarvik_Densitometer::customDeltaE, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiCustomDeltaE,
                Qt::QueuedConnection);
        connect(model, &Qv_Tarvik_Densitometer::outputDeltaE, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiOutputDeltaE,
                Qt::QueuedConnection);
        connect(model, &Qv_Tarvik_Densitometer::workDeltaE, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiWorkDeltaE,
                Qt::QueuedConnection);
        connect(model, &Qv_Tarvik_Densitometer::imagePixel, this, &Qv_Tarvik_ImageMatcher::catchFixedDensiPixel,
                Qt::QueuedConnection);
        if (!_fixedDensiListWidget) {
            _fixedDensiListWidget = new Qv_Tarvik_FixedDensiListWidget(this, Qt::Tool);
            _fixedDensiListWidget->setMinimumSize(500, 300);
            QString title = tr("Infos", "Window title");
            if (!_imagePath.isEmpty())
                title += QStringLiteral(": %1").arg(QFileInfo(_imagePath).fileName());
            _fixedDensiListWidget->setWindowTitle(title);
            connect(_fixedDensiListWidget, &Qv_Tarvik_FixedDensiListWidget::itemCustomLabEdited, this,
                    &Qv_Tarvik_ImageMatcher::catchFixedDensiCustomLabEdited);
        }
        if (isVisible() && !_fixedDensiPts.isEmpty()) {
            _fixedDensiListWidget->show();
            if (_collection)
                _collection->setWindowState(_collection->windowState() | Qt::WindowActive);
        }
        _fixedDensiListWidget->catchItemAdded(int(_imageColorSpace), _imageChannels, channelNames());
        _fixedDensiListWidget->catchSelectItem(_fixedDensiPts.size() - 1);
    }
    const QSize size = shownImageSize();
    const QPoint pos = size.isValid() ? QPoint(qRound(relPos.x() * size.width()), qRound(relPos.y() * size.height()))
                                      : QPoint(0, 0);
    model->setImagePixel(pos, int(_imageColorSpace), rawPixelAtImagePos(pos), _whiteBalance);
    showResult();
}

void Qv_Tarvik_ImageMatcher::removeFixedDensiPt(int index)
{
    {
        QMutexLocker lock(&_fixedDensiMutex);
        if (index < 0 || index >= _fixedDensiPts.size())
            return;
        _fixedDensiPts.removeAt(index);
        Qv_Tarvik_Densitometer* model = _fixedDensis.takeAt(index);
        model->disconnect(this);
        delete model;
        if (_fixedDensiListWidget) {
            _fixedDensiListWidget->catchItemRemoved(index);
            if (_fixedDensiPts.isEmpty())
                _fixedDensiListWidget->hide();
        }
    }
    showResult();
}

void Qv_Tarvik_ImageMatcher::setFixedDensiPts(const QList<QPointF>& points)
{
    for (int i = _fixedDensiPts.size() - 1; i >= 0; --i)
        removeFixedDensiPt(i);
    for (const QPointF& point : points)
        addFixedDensiPt(point);
    if (_fixedDensiListWidget)
        _fixedDensiListWidget->catchSelectItem(0);
}

int Qv_Tarvik_ImageMatcher::fixedDensiIndexOfSender() const
{
    auto* model = qobject_cast<Qv_Tarvik_Densitometer*>(sender());
    if (!model)
        return -1;
    QMutexLocker lock(&_fixedDensiMutex);
    return _fixedDensis.indexOf(model);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiCustomDeltaE(double deltaE)
{
    const int index = fixedDensiIndexOfSender();
    if (index >= 0 && _fixedDensiListWidget)
        _fixedDensiListWidget->catchItemCustomDeltaE(index, deltaE);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiOutputDeltaE(double deltaE)
{
    const int index = fixedDensiIndexOfSender();
    if (index >= 0 && _fixedDensiListWidget)
        _fixedDensiListWidget->catchItemOutputDeltaE(index, deltaE);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiWorkDeltaE(double deltaE)
{
    const int index = fixedDensiIndexOfSender();
    if (index >= 0 && _fixedDensiListWidget)
        _fixedDensiListWidget->catchItemWorkDeltaE(index, deltaE);
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiPixel(QPoint imagePos, int orgSpace, QVector<double> orgPixel,
                                                  Qv_ColorimetryIF::LabColor orgLab, int workSpace,
                                                  Qv_ColorimetryIF::rgbColor wrkRGB, Qv_ColorimetryIF::LabColor wrkLab,
                                                  int outSpace, QVector<double> outPixel,
                                                  Qv_ColorimetryIF::LabColor outLab)
{
    const int index = fixedDensiIndexOfSender();
    if (index >= 0 && _fixedDensiListWidget)
        _fixedDensiListWidget->catchItemPixel(index, imagePos, orgSpace, orgPixel, orgLab, workSpace, wrkRGB, wrkLab,
                                              outSpace, outPixel, outLab);
}

void Qv_Tarvik_ImageMatcher::catchActiveFixedDensiParent(QWidget* parent)
{
    if (!_fixedDensiListWidget)
        return;
    if (parent != this) {
        _fixedDensiListWidget->hide();
    } else if (isVisible() && !_fixedDensiPts.isEmpty()) {
        _fixedDensiListWidget->show();
        if (_collection)
            _collection->setWindowState(_collection->windowState() | Qt::WindowActive);
    }
}

void Qv_Tarvik_ImageMatcher::catchFixedDensiCustomLabEdited(int index, double L, double a, double b)
{
    QMutexLocker lock(&_fixedDensiMutex);
    if (index >= 0 && index < _fixedDensis.size())
        _fixedDensis[index]->setCustomLab(L, a, b);
}
