#pragma once

#include "app/Qv_Tarvik_ImageParameter.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <QList>
#include <QMainWindow>
#include <QPointF>
#include <QStringList>

class QAction;
class QCheckBox;
class QCloseEvent;
class QTabWidget;
class Qv_ColorProfileIF;

// A collection window: one tab per image, with the collection's own image parameter record
// and the synchronisation flag. This is the window's frame as the application drives it; the
// image pipeline, the colour-management panel and the densitometer grow inside it.
class Qv_Tarvik_CollectionWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit Qv_Tarvik_CollectionWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_CollectionWindow() override;

    // The window's entry for the Window menus: checkable, checked while the window is active,
    // its text following the window title; triggering it brings the window to the front.
    QAction* windowMenuAction() const { return m_windowMenuAction; }
    void setWindowTitle(const QString& title);

    int imageIndex() const;
    QStringList imagePathList() const;
    QList<Qv_Tarvik_ImageParameter> imageParameterList() const;
    Qv_Tarvik_ImageParameter imageParameter() const { return m_imageParameter; }
    QList<QList<QPointF> > fixedDensiPtsList() const;
    bool wantSyncParameter() const { return m_wantSyncParameter; }
    bool showGamutWarning() const { return m_showGamutWarning; }

    void setWantSyncParameter(bool want);
    void setImageParameter(const Qv_Tarvik_ImageParameter& parameter);
    // One tab per non-empty path, each inserted after the current tab and made current.
    void setImagePathList(const QStringList& paths);
    // Tab i takes element i; tabs beyond the list keep their own.
    void setImageParameterList(const QList<Qv_Tarvik_ImageParameter>& parameters);
    void setFixedDensiPtsList(const QList<QList<QPointF> >& points);
    void setImageIndex(int i);
    void setShowGamutWarning(bool show);
    void updateGamutWarning();

    // Called from a receiver of isClosing(): the close is refused and the window stays open.
    void keepOpen() { m_keepOpen = true; }

public slots:
    void catchActiveFixedDensiParent(QWidget* parent);

signals:
    void isClosing(Qv_Tarvik_CollectionWindow* win);
    void addHotfolder(const QString& path, const Qv_Tarvik_ImageParameter& imageParameter);
    void activeFixedDensiParent(QWidget* parent);
    void viewClouds(const QList<Qv_ColorimetryIF::LabColor>& original,
                    const QList<Qv_ColorimetryIF::LabColor>& mapped);
    void viewProfiles(const Qv_ColorProfileIF* imageProfile, int imageRenderIntent,
                      const Qv_ColorProfileIF* workProfile, int workRenderIntent,
                      const Qv_ColorProfileIF* outputProfile, int outputRenderIntent,
                      const Qv_ColorProfileIF* monitorProfile, int monitorRenderIntent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Image
    {
        QString path;
        Qv_Tarvik_ImageParameter parameter;
        QList<QPointF> fixedDensiPts;
    };

    void bringToFront();
    Image* imageAt(int tab);

    QAction* m_windowMenuAction;
    QTabWidget* m_tabs;
    QCheckBox* m_syncBox;
    QList<Image> m_images; // in tab order
    Qv_Tarvik_ImageParameter m_imageParameter;
    bool m_wantSyncParameter = false;
    bool m_showGamutWarning = false;
    bool m_keepOpen = false;
    QWidget* m_activeFixedDensiParent = nullptr;
};
