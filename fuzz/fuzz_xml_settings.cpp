// The "xml" settings format: any document is read into a map, and a map that is read is
// written back and read again to the same keys.
#include "FuzzSupport.h"

#include "colour/framework/settings/Qv_XmlFile.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = FuzzSupport::bytes(data, size);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QSettings::SettingsMap map;
    if (!Qv_XmlFile::readXmlFile(in, map))
        return 0;
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    if (!Qv_XmlFile::writeXmlFile(out, map))
        return 0;
    out.close();
    out.open(QIODevice::ReadOnly);
    QSettings::SettingsMap back;
    if (!Qv_XmlFile::readXmlFile(out, back) || back.keys() != map.keys())
        __builtin_trap(); // a document the writer accepted must read back
    return 0;
}
