/*
 * Hands the carrier from the thread that makes it to the thread that writes the rows, through a
 * mutex and a condition variable. give() and stop() wake a waiting placeIfThere(), which places
 * the carrier at most once.
 */
#include "app/batch/Qv_Tarvik_CarrierHandOver.h"

#include "image/writing/TiffSpliceFile.h"

Qv_Tarvik_CarrierHandOver::Qv_Tarvik_CarrierHandOver(TiffSpliceFile& splice, quint32 carrierRows)
    : m_splice(splice), m_carrierRows(carrierRows)
{
}

void Qv_Tarvik_CarrierHandOver::give(const QByteArray& carrier)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_carrier = carrier;
        m_came = true;
    }
    m_given.notify_all();
}

void Qv_Tarvik_CarrierHandOver::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_given.notify_all();
}

bool Qv_Tarvik_CarrierHandOver::placeIfThere(bool wait)
{
    // Only the writing thread reads m_done, so once a carrier was tried, later calls return
    // without locking.
    if (m_done)
        return true;
    QByteArray carrier;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Without wait, nothing to place yet: the rows go on, and a later call looks again.
        if (!m_came && !m_stopped && !wait)
            return true;
        m_given.wait(lock, [this] { return m_came || m_stopped; });
        if (m_stopped)
            return false;
        carrier = m_carrier;
    }
    // Set before place(), so a carrier that was refused is never tried again.
    m_done = true;
    QString why;
    m_placed = m_splice.place(carrier, m_carrierRows, &why);
    if (!m_placed)
        m_refused = why;
    // A carrier that could not be written leaves a file no row can make whole.
    return m_placed || m_splice.why().isEmpty();
}
