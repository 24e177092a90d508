// libFuzzer target for the mail merge: any bytes as a template's document body and header
// must give a merged document or the refusal, never a crash, a hang or a read out of bounds;
// a merged part never carries a character XML forbids, and a well-formed template gives
// well-formed parts.
//
// Build and run by hand (clang only), from the source folder:
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVIKA_BUILD_FUZZERS=ON -DTALVIKA_BUILD_TESTS=OFF && cmake --build build-fuzz --target fuzz_mailmerge
//   mkdir -p build-fuzz/corpus-mailmerge && build-fuzz/bin/fuzz_mailmerge build-fuzz/corpus-mailmerge fuzz/seeds-mailmerge -dict=fuzz/mailmerge.dict -max_total_time=600
//
// The first byte chooses the shape: bit 7 set, the rest is the whole document part as it
// stands; else the rest is the body inside a document with a section and a header that holds
// the same bytes. Its low two bits give the number of data rows (0 to 3).

#include "docx.h"
#include "mailmerge.h"

#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool wellFormedText(const QByteArray& part)
{
    const QString s = QString::fromUtf8(part);
    return talvika::docx::xmlAllowed(s) == s;
}

bool wellFormedXml(const QByteArray& xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    return !r.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t shape = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

    talvika::docx::Package p = talvika::docx::newDocument({});
    if (shape & 0x80) {
        p.setPart(QStringLiteral("word/document.xml"), bytes);
    } else {
        p.setPart(QStringLiteral("word/document.xml"),
                  "<?xml version=\"1.0\"?><w:document " + ns + "><w:body>" + bytes
                      + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId9\"/></w:sectPr></w:body></w:document>");
        p.setPart(QStringLiteral("word/header1.xml"), "<w:hdr " + ns + ">" + bytes + "</w:hdr>");
        p.setPart(QStringLiteral("word/_rels/document.xml.rels"),
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
                  "Target=\"header1.xml\"/></Relationships>");
    }

    talvika::MergeData d;
    d.columns = QStringList{QStringLiteral("NACHNAME"), QStringLiteral("POSTORT"), QStringLiteral("ANMERKUNG")};
    const QStringList row{QStringLiteral("Müller & <Söhne>"), QString(), QStringLiteral("Zeile\nzwei\tTab \x01")};
    for (int i = 0; i < (shape & 3); ++i)
        d.rows << row;

    const bool wasWellFormed = wellFormedXml(p.part(QStringLiteral("word/document.xml")));
    const talvika::MergeResult r = talvika::mergeDocument(p, d);
    if (r.ok != r.error.isEmpty() || r.fields < 0)
        std::abort();
    if (r.ok)
        for (const QString& name : p.textParts())
            if (!wellFormedText(p.part(name)) || (wasWellFormed && !wellFormedXml(p.part(name))))
                std::abort();
    return 0;
}
