// DNG camera profiles.
#include "FuzzSupport.h"

#include "colour/profiles/dcp/DcpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DcpContent content;
    // The reader takes the input bytes directly, with no file; whatever it fills in is discarded.
    DcpReader::read(FuzzSupport::bytes(data, size), content);
    return 0;
}
