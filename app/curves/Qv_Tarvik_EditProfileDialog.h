#pragma once

#include "app/curves/aaSpline.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class SplineDisplayerWidget;
namespace Ui {
class Qv_Tarvik_EditProfileDialogClass;
}

// The modal "Profile Curve Editor": reshapes the tone curve of a DNG camera profile with one
// spline named "RGB" over 0..255. Every change rewrites the curve inside the caller's bytes and
// emits signalChanged(); OK saves those bytes as a new profile named after its file; curve shapes
// can be kept in and loaded from curve files.
//
// The caller's byte array must outlive the dialog and stay untouched by the caller while the
// dialog runs. Run it only when _initialized is true.
class Qv_Tarvik_EditProfileDialog : public QDialog
{
    Q_OBJECT

public:
    Qv_Tarvik_EditProfileDialog(const QString& profilePath, QByteArray& profile, QWidget* parent = nullptr,
                                Qt::WindowFlags flags = Qt::WindowFlags());
    ~Qv_Tarvik_EditProfileDialog() override;

    // The path of the saved profile after OK; before that the path given to the constructor.
    QString profilePath() const { return m_profilePath; }

    // Runs the editor the way the profile dialogs do: reads the profile at *profilePath into
    // bytes, and when its curve can be edited, runs the editor modally with signalChanged()
    // connected to the receiver's member (a SLOT() or SIGNAL() text; none when null), then
    // clears bytes. True when the run ended with OK; *profilePath is then the saved profile.
    static bool editProfileCurve(QWidget* parent, QString* profilePath, QByteArray& bytes,
                                 const QObject* receiver = nullptr, const char* member = nullptr);

    // True when the constructor found the curve and the dialog is ready to run.
    bool _initialized = false;

public slots:
    void accept() override;
    void slotCurveSelectChanged(int index);
    void slotDisplayCurrentValue(float t, float v);
    void slotSplineChanged();
    void slotReset(bool resetAll);
    void slotReset();
    void on_ged_saveCurve_PBN_clicked();
    void on_ged_loadCurve_PBN_clicked();
    void on_ged_menuCurve_PBN_activated(QString arg1);
    void on_ged_deleteCurve_PBN_clicked();

signals:
    void signalChanged();
    void signalSplineChanged();

private:
    void initialize();
    void setupSplines();
    void fillCurveComboBox();
    // A warning that a save or a load failed, shown without waiting while the editor stays open.
    void showFailure(const QString& text);
    // Shows the notes on the last edit and on the curve below the drawing area.
    void showNotes();
    bool findCurve();
    // False, with the reason, when a curve read from a file reaches beyond the editor's box.
    bool withinEditorBox(const std::vector<aaAaa::aaSpline>& splines, QString* why) const;
    float readFloat(const QByteArray& bytes, qint64 at) const;
    void writeFloat(QByteArray& bytes, qint64 at, float value) const;

    std::unique_ptr<Ui::Qv_Tarvik_EditProfileDialogClass> m_ui;
    SplineDisplayerWidget* m_splineWidget = nullptr;
    std::vector<aaAaa::aaSpline> m_splines;
    QString m_profilePath;
    bool m_isDCP = false;
    QByteArray& m_profile;
    QByteArray m_unedited;
    int m_curveCount = 0;
    int m_entryCount = 0;
    int m_bitsPerEntry = 0;
    // Where the curve's values start in the caller's bytes and in the unedited copy; -1 when
    // there is no curve. Offsets, not pointers: naming the profile on OK can move the bytes.
    qint64 m_curveAt = -1;
    qint64 m_uneditedAt = -1;
    // The values follow the byte order of the profile's file.
    bool m_bigEndian = false;
    // What the drawing area did otherwise than asked, and why the curve cannot be applied; empty
    // when there is nothing to say.
    QString m_editNote;
    QString m_curveNote;
};
