/*
 * Decodes the bytes to UTF-16 units and copies them into a QString.
 */
#include "WidgetText.hpp"

#include "ModifiedUtf8.hpp"

QString toWidgetText(const std::string& bytes)
{
    const std::u16string text = decodeModifiedUtf8(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}
