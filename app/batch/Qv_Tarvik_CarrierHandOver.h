#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>

class TiffSpliceFile;

// The carrier of a result's metadata, handed from the thread in which exiftool makes it to the
// thread that writes the result's rows meanwhile into the room left for it (see
// TiffSpliceFile::reserve()), which places it in front of them as soon as it comes.
class Qv_Tarvik_CarrierHandOver
{
public:
    Qv_Tarvik_CarrierHandOver(TiffSpliceFile& splice, quint32 carrierRows);

    // From the making thread, once: the carrier to place, or none, when the making was stopped.
    void give(const QByteArray& carrier);
    void stop();

    // From the writing thread: places the carrier if it came (with wait, once it comes). False
    // when the making was stopped or the file could not be written: the rows then stop too. A
    // carrier the rows cannot follow is not placed and the rows go on, to be read back.
    bool placeIfThere(bool wait);
    // Once the writing thread ended: whether the carrier was placed, and if it came and was not,
    // why not.
    bool placed() const { return m_placed; }
    const QString& refused() const { return m_refused; }

private:
    TiffSpliceFile& m_splice;
    const quint32 m_carrierRows;
    std::mutex m_mutex;
    std::condition_variable m_given;
    bool m_came = false;
    bool m_stopped = false;
    QByteArray m_carrier;
    // The writing thread's own.
    bool m_done = false;
    bool m_placed = false;
    QString m_refused;
};
