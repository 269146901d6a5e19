// The dialog that sets access flags: a check box for each flag that has a
// name in the context (class, field or method), by its Java word (public,
// static), with the flag's hex value beside; the whole value can also be
// typed in hex, for bits that have no name.
#ifndef QUILLON_APP_CFLAGSDLG_HPP
#define QUILLON_APP_CFLAGSDLG_HPP

#include "AccessFlags.hpp"

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLineEdit;

class CFlagsDlg : public QDialog {
    Q_OBJECT
public:
    CFlagsDlg(std::uint16_t flags, FlagContext context, const QString& owner, QWidget* parent = nullptr);

    std::uint16_t flags() const { return m_flags; }
    // The check box of the flag called `name` (ACC_PUBLIC), or null.
    QCheckBox* checkBox(const char* name) const;
    QLineEdit* hexField() const { return m_hex; }

private:
    void setFlags(std::uint16_t flags);

    std::uint16_t m_flags;
    std::vector<std::pair<NamedFlag, QCheckBox*>> m_boxes;
    QLineEdit* m_hex = nullptr;
    bool m_updating = false;
};

#endif
