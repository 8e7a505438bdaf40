// Feeds arbitrary bytes to the report decoder as a keypad would send them.
// Byte 0 picks the report size and whether each report gets a valid magic
// (so the fuzzer reaches the rules behind it); the rest is cut into reports,
// the last one possibly short. Every message that comes out must survive
// encode() and a second decode unchanged.
#include "ovlibrary/device/ovdeviceprotocol.h"

#include <cstdint>
#include <cstdlib>

using namespace OVDeviceProtocol;

namespace {

void checkRoundTrip(const Message &message, int reportSize)
{
    Decoder again(reportSize);
    for (const QByteArray &report : encode(message, reportSize))
        if (!again.feed(report))
            abort();
    const Message back = again.take();
    if (back.code != message.code || back.argA != message.argA || back.argB != message.argB
        || back.payload != message.payload || again.hasMessage())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const int sizes[] = {64, 512, 1024, 21};
    const int reportSize = sizes[data[0] & 3];
    const bool forceMagic = data[0] & 4;

    Decoder decoder(reportSize);
    for (size_t offset = 1; offset < size; offset += size_t(reportSize)) {
        const size_t length = qMin(size_t(reportSize), size - offset);
        QByteArray report(reinterpret_cast<const char *>(data + offset), qsizetype(length));
        if (forceMagic && report.size() >= 2) {
            report[0] = 'O';
            report[1] = 'V';
        }
        if (!decoder.feed(report)) {
            // A refusal says why and holds until reset.
            if (!decoder.hasError() || decoder.error().isEmpty() || decoder.feed(report))
                abort();
            decoder.reset();
        }
        while (decoder.hasMessage())
            checkRoundTrip(decoder.take(), reportSize);
    }
    return 0;
}
