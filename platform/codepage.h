#pragma once
// Windows-1252, the code page of the files the host and its partners exchange.
#include <QByteArray>
#include <QString>
#include <QStringView>

// Most callers want the file helpers too.
#include "platform/ansi_text_file.h"

namespace varen::platform {

// Characters Windows-1252 cannot hold become '?' (one per character, surrogate
// pairs included).
QByteArray toAnsi(QStringView text);
// Appends the Windows-1252 form of text to out; the file writers use it to avoid
// a temporary per line.
void appendAnsi(QByteArray& out, QStringView text);

// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) come
// back as the C1 control of the same value, as Windows does, so they round-trip.
QString fromAnsi(const QByteArray& bytes);

}  // namespace varen::platform
