// The Usages pane: the uses a search found, grouped by class and then by
// member, each with its place and text, and their count at the top.
// Enter or a double click on a use asks to go to it; the pane knows nothing
// of classes beyond the words and the byte offset it was given.
#ifndef QUILLON_VIEWS_CUSAGESPANE_HPP
#define QUILLON_VIEWS_CUSAGESPANE_HPP

#include <QWidget>

#include <cstdint>
#include <string>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class CUsagesPane : public QWidget {
    Q_OBJECT
public:
    explicit CUsagesPane(QWidget* parent = nullptr);

    // Empties the pane for the search described by `title`.
    void begin(const QString& title);
    // Adds a use of class `className` (dotted), held by `member` ("-" at
    // class level), at `place`, read `text`, whose item starts at byte
    // `byteOffset` of the class file.
    void addUse(const std::string& className, const std::string& member, const std::string& place,
                const std::string& text, std::uint32_t byteOffset);
    // Says that the search is over (with a note, or "").
    void finish(const QString& note);

    int useCount() const { return m_count; }
    QTreeWidget* tree() const { return m_tree; }
    QLabel* summary() const { return m_summary; }
    // Goes to the use on `item` (a use line; class and member lines do nothing).
    void activate(QTreeWidgetItem* item);

signals:
    void useActivated(const QString& className, std::uint32_t byteOffset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSummary();

    QLabel* m_summary;
    QTreeWidget* m_tree;
    QString m_title;
    QString m_note;
    int m_count = 0;
    QTreeWidgetItem* m_lastClass = nullptr;
    QTreeWidgetItem* m_lastMember = nullptr;
};

#endif
