/*
 * Shows the decoded text of an attribute, or a plain sentence, in a read-only fixed-width editor.
 * Both paths end in showText, which clears the remembered attribute; showAttribute sets it again
 * afterwards, so only a decoded attribute stays remembered.
 */
#include "CDetailsPane.hpp"

#include "WidgetText.hpp"

#include <QFontDatabase>

CDetailsPane::CDetailsPane(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("CDetailsPane"));
    setReadOnly(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void CDetailsPane::showAttribute(const RefAST& attribute, const ConstantPoolView& pool)
{
    // A null attribute never matches here, so it is always looked up, even when the last one was
    // null too.
    if (attribute && attribute == m_attribute)
        return;
    const AttributeDetails details = attributeDetails(attribute, pool);
    showText(details.text, details.decoded);
    m_attribute = attribute;
}

void CDetailsPane::showMessage(const std::string& sentence)
{
    showText(sentence, false);
}

void CDetailsPane::showText(const std::string& text, bool decoded)
{
    m_attribute = nullAST;
    // Moving through items without details shows one sentence many times.
    if (!decoded && !m_decoded && text == m_text)
        return;
    m_text = text;
    m_decoded = decoded;
    // Decoded lines keep javap's columns; a sentence wraps.
    setLineWrapMode(decoded ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    setPlainText(toWidgetText(text));
}
