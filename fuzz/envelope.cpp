// Any line from the service either decodes or fails with one of the reading errors; masking a
// decoded payload never throws.
#include <cstdint>
#include <cstdlib>

#include "shared/envelope.h"
#include "shared/masking.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const RPCResponseWrapper r = RPCResponseWrapper::deserialize(line);
        // The masked text has its own writer; it must give what json::dump gives.
        if (masking::maskedText(r.data) != toQ(json::dump(masking::maskSecrets(r.data))))
            std::abort();
    } catch (const JsonFormatError&) {
    } catch (const JsonTypeError&) {
    } catch (const NoElementError&) {
    }
    (void)masking::maskedText(line);
    return 0;
}
