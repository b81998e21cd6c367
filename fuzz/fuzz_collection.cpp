// Collection files, read the way Open reads them.
#include "FuzzSupport.h"

#include "app/core/Qv_Tarvik_CollectionXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("collection.xml"), data, size);
    // An input that cannot be written to the private folder is skipped.
    if (path.isEmpty())
        return 0;
    Qv_Tarvik_CollectionXml xml(path);
    // Each query walks another part of the same collection, and the answers are thrown away.
    xml.wantSyncParameter();
    xml.imageParameter();
    xml.imageList();
    xml.imageParameterList();
    xml.fixedDensiPtsList();
    xml.imageIndex();
    return 0;
}
