// A saved automation set-up, read as the panel reads a file from its configuration folder: what
// reads must write out again and read back to the same values.
#include "VnAutomationConfig.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    VnAutomationConfig config;
    if (!VnAutomationConfig::fromXml(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize)), config))
        return 0;
    VnAutomationConfig again;
    if (!VnAutomationConfig::fromXml(config.toXml(), again) || !(again == config))
        std::abort();
    return 0;
}
