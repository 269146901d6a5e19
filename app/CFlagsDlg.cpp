/*
 * Edits a 16-bit access-flags value through one check box per named flag of the context and a hex
 * text field. Both write through setFlags, which stores m_flags and refreshes every box and the
 * field, while m_updating keeps the boxes' own toggled signals from writing back.
 */
#include "CFlagsDlg.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

CFlagsDlg::CFlagsDlg(std::uint16_t flags, FlagContext context, const QString& owner, QWidget* parent)
    : QDialog(parent), m_flags(flags)
{
    setObjectName(QStringLiteral("CFlagsDlg"));
    setWindowTitle(QStringLiteral("Access Flags of %1").arg(owner));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const NamedFlag& flag : namedFlags(context)) {
        // The Java word (public, strictfp), javap's name in the tip.
        QString word = QString::fromLatin1(flag.name).mid(4).toLower();
        if (word == QLatin1String("strict"))
            word = QStringLiteral("strictfp");
        auto* box = new QCheckBox(word, this);
        box->setObjectName(QString::fromLatin1(flag.name));
        box->setToolTip(QString::fromLatin1(flag.name));
        grid->addWidget(box, row, 0);
        grid->addWidget(new QLabel(QStringLiteral("0x%1").arg(flag.bit, 4, 16, QLatin1Char('0')), this), row, 1);
        m_boxes.emplace_back(flag, box);
        connect(box, &QCheckBox::toggled, this, [this, flag](bool on) {
            // Without this guard, each setChecked inside setFlags would re-enter setFlags with a
            // partly updated value.
            if (!m_updating)
                setFlags(static_cast<std::uint16_t>(on ? (m_flags | flag.bit) : (m_flags & ~flag.bit)));
        });
        ++row;
    }
    layout->addLayout(grid);
    auto* form = new QFormLayout;
    m_hex = new QLineEdit(this);
    m_hex->setObjectName(QStringLiteral("Hex"));
    // Accepts 0x plus one to four hex digits; shorter text such as a bare 0x passes as
    // intermediate input and still reaches the handler below.
    m_hex->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("0x[0-9a-fA-F]{1,4}")), m_hex));
    form->addRow(QStringLiteral("Value:"), m_hex);
    layout->addLayout(form);
    connect(m_hex, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        // textEdited fires only on user edits, never on setText. For 0x1f, mid(2) gives 1f and
        // value 31; for a bare 0x the parse fails and the flags stay as they were.
        const unsigned value = text.mid(2).toUInt(&ok, 16);
        if (ok && value <= 0xFFFF)
            setFlags(static_cast<std::uint16_t>(value));
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Sets the boxes and the field from the initial value; m_hex must exist before this call.
    setFlags(flags);
}

QCheckBox* CFlagsDlg::checkBox(const char* name) const
{
    for (const auto& [flag, box] : m_boxes)
        if (qstrcmp(flag.name, name) == 0)
            return box;
    return nullptr;
}

void CFlagsDlg::setFlags(std::uint16_t flags)
{
    m_flags = flags;
    m_updating = true;
    for (const auto& [flag, box] : m_boxes)
        box->setChecked((flags & flag.bit) != 0);
    const QString hex = QStringLiteral("0x%1").arg(flags, 4, 16, QLatin1Char('0'));
    // The field is not rewritten while it has the focus, so typing 0x1 is not padded to 0x0001
    // under the cursor.
    if (m_hex->text() != hex && !m_hex->hasFocus())
        m_hex->setText(hex);
    m_updating = false;
}
