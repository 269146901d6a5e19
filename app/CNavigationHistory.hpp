// Going to places in the main window and coming back: a class with the
// item at a byte selected, an instruction of the code shown, the
// declaration of what the selection refers to. Each move records the place
// left (a class, its selected tree item, the chosen instruction and the
// tree's scroll position), so that Back returns to it and Forward undoes
// the Back; moving to another class by hand records the place left too.
#ifndef QUILLON_APP_CNAVIGATIONHISTORY_HPP
#define QUILLON_APP_CNAVIGATIONHISTORY_HPP

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CMainFrame;
class QAction;

class CNavigationHistory : public QObject {
    Q_OBJECT
public:
    // `back` and `forward` are enabled while there is a place to go to.
    CNavigationHistory(CMainFrame* frame, QAction* back, QAction* forward);

    // Forgets the places visited (a new file starts a new history).
    void clear();

    // The byte offset for goTo that shows a class and selects no item.
    static constexpr std::uint32_t kNoItem = 0xffffffffu;
    // Shows class `className` (dotted) with the item at `byteOffset`
    // selected (the deepest one, or with `outermostItem` the outermost one
    // that starts there). False (and a word in the status bar) when the
    // class is not in what is open; then nothing is recorded.
    bool goTo(const std::string& className, std::uint32_t byteOffset, bool outermostItem = false);
    // Chooses instruction `instruction` of the code shown in the Code tab.
    void goToInstruction(std::size_t instruction);
    // Goes where the selection points: a class or member to its declaration
    // (a member as the JVM resolves it, through the super classes and
    // interfaces), a branch target or pc to its instruction, any other pool
    // index to its entry.
    void goToDeclaration();
    void back();
    void forward();

private:
    struct Place {
        std::string className;
        bool itemSelected = false; // a class just shown has no item selected
        std::vector<int> itemPath; // child indexes from the top item
        std::vector<std::vector<int>> expanded; // the expanded items' paths: the scroll's range
        std::optional<std::size_t> instructionByte; // the chosen instruction's first byte
        int scroll = 0;
    };

    Place currentPlace() const;
    bool showPlace(const Place& place);
    bool selectClass(const std::string& className);
    void pushBack();
    void updateActions();
    void status(const QString& text);

    CMainFrame* m_frame;
    QAction* m_back;
    QAction* m_forward;
    std::vector<Place> m_backPlaces;
    std::vector<Place> m_forwardPlaces;
    bool m_navigating = false;
    std::optional<Place> m_lastPlace;
};

#endif
