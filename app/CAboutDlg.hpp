// Help > About: the application icon, "Quillon v.1.1" and an OK button.
#ifndef QUILLON_APP_CABOUTDLG_HPP
#define QUILLON_APP_CABOUTDLG_HPP

#include <QDialog>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* iconLabel() const { return m_iconLabel; }
    QLabel* versionLabel() const { return m_versionLabel; }
    QPushButton* okButton() const { return m_okButton; }

private:
    QLabel* m_iconLabel;
    QLabel* m_versionLabel;
    QPushButton* m_okButton;
};

#endif
