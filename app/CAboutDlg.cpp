/*
 * Lays out the About dialog on a grid: the application icon at 32 by 32 pixels spanning two rows
 * on the left, the version label beside it, and a default OK button at the top right that accepts
 * the dialog. Stretching column 1 and row 1 gives the spare room to the text and keeps every
 * widget at the top.
 */
#include "CAboutDlg.hpp"

#include "AppResources.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent),
      m_iconLabel(new QLabel(this)),
      m_versionLabel(new QLabel(QStringLiteral("Quillon v.1.1"), this)),
      m_okButton(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("About Quillon"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_iconLabel->setPixmap(applicationIcon().pixmap(32, 32));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    // Icon on the left, the text beside it, OK at the top right.
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_iconLabel, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(m_versionLabel, 0, 1, Qt::AlignTop);
    layout->addWidget(m_okButton, 0, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
    layout->setHorizontalSpacing(16);
    setLayout(layout);
    resize(352, 120);
}
