// The Details tab: the decoded structure of the attribute that holds the
// selected item, as javap -v writes it, or a sentence saying why there is
// none (AttributeDetails.hpp).
#ifndef QUILLON_VIEWS_CDETAILSPANE_HPP
#define QUILLON_VIEWS_CDETAILSPANE_HPP

#include "AttributeDetails.hpp"

#include <QPlainTextEdit>

#include <string>

class CDetailsPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CDetailsPane(QWidget* parent = nullptr);

    // Shows the details of `attribute` (null: the selected item lies in no
    // attribute). The attribute shown already is not decoded again.
    void showAttribute(const RefAST& attribute, const ConstantPoolView& pool);
    // Shows `sentence` alone.
    void showMessage(const std::string& sentence);

    bool decodedShown() const { return m_decoded; }

private:
    void showText(const std::string& text, bool decoded);

    RefAST m_attribute;
    std::string m_text; // the text shown
    bool m_decoded = false;
};

#endif
