// libFuzzer target for the vCard reader of the customer form: any bytes must give either a
// customer or the refusal, never a crash, a hang or a read out of bounds.
//
// Build and run by hand (clang only), from the source folder:
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVIKA_BUILD_FUZZERS=ON -DTALVIKA_BUILD_TESTS=OFF && cmake --build build-fuzz --target fuzz_vcard
//   mkdir -p build-fuzz/corpus-vcard && build-fuzz/bin/fuzz_vcard build-fuzz/corpus-vcard -max_total_time=60

#include "vcard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const talvika::VCardResult r = talvika::readVCard(bytes);

    // What the customer form relies on.
    if (r.ok != r.message.isEmpty() || (!r.ok && !r.customer.fields.isEmpty()))
        std::abort();
    static const QMap<QString, qsizetype> widths = {
        {QStringLiteral("NACHNAME"), 40}, {QStringLiteral("VORNAME"), 40}, {QStringLiteral("NAMEFIRMA"), 50},
        {QStringLiteral("TEL"), 20},      {QStringLiteral("MOBIL"), 20},   {QStringLiteral("FAX"), 20},
        {QStringLiteral("MAIL"), 50},     {QStringLiteral("STRASSE"), 40}, {QStringLiteral("ORT"), 40},
        {QStringLiteral("PLZ_ORT"), 5}};
    for (auto it = r.customer.fields.cbegin(); it != r.customer.fields.cend(); ++it) {
        const QString& v = it.value();
        if (!widths.contains(it.key()) || v.isEmpty() || v.size() > widths.value(it.key()) || v != v.trimmed()
            || v.contains(u'\n') || v.contains(u'\r') || !v.isValidUtf16())
            std::abort();
    }
    return 0;
}
