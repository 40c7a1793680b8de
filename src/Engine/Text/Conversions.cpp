/*
 * Converts text between QString and byte strings, as Latin-1 or as UTF-8.
 */
#include "Text/Conversions.h"
#include <cstring>

std::string toNarrowString(const QString& text)
{
    std::string out;
    out.resize(static_cast<size_t>(text.size()));
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        out[static_cast<size_t>(i)] = c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return out;
}

QString toWideString(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

QString cStringToWideString(const char* text)
{
    return text ? QString::fromLatin1(text, static_cast<int>(std::strlen(text))) : QString();
}

QString utf8ToWideString(const std::string& text)
{
    // Measuring with strlen instead of size() is what ends the text at an embedded NUL.
    return QString::fromUtf8(text.c_str(), static_cast<int>(std::strlen(text.c_str())));
}

std::string wideToUtf8String(const QString& text)
{
    int end = text.indexOf(QChar(0));
    const QByteArray bytes = (end < 0 ? text : text.left(end)).toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
