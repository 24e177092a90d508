#pragma once
// Single-byte code pages of the xBase tables written by DOS and Windows programs.
// Qt 6.4's QStringDecoder knows only the Unicode encodings and Latin-1, so the few
// code pages that turn up in German installations are decoded from our own tables.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace talvika {

// True for the code pages we have a table for: 437, 850, 852, 1250, 1252.
bool isSupportedCodePage(int codePage);

// Decodes bytes of the given code page. An unsupported code page is read as Windows-1252.
// Bytes below 0x80 are ASCII in all of them; the few unassigned Windows positions keep
// their byte value as a C1 control, as Windows itself does, so nothing gets lost.
QString decodeSingleByte(QByteArrayView bytes, int codePage);

// The reverse: characters the code page cannot hold become `replacement`.
QByteArray encodeSingleByte(QStringView text, int codePage, char replacement = '?');

// Code page of a table's language driver mark (header byte 29). No mark (0x00) and
// unknown marks give Windows-1252, which is what the Windows releases wrote.
int codePageFromLanguageDriver(quint8 mark);

} // namespace talvika
