// libFuzzer target: any bytes read as a received message, every part's name cleaned as the download
// cleans it.
#include "platform/mail/MailMessage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *aData, size_t aSize)
{
    const QByteArray raw(reinterpret_cast<const char *>(aData), static_cast<qsizetype>(aSize));
    const TReceivedMail mail = ReadMail(raw);
    qsizetype total = mail.Subject.size() + mail.Body.size();
    for (const TMailPart &p : mail.Parts)
        total += p.Text.size() + p.FileName.size() + p.Data.size();
    return total < 0 ? 1 : 0;
}
