// The words in which a reference is shown: its place ("code 12", "super
// class", "constant pool #7"), the declaration of the member that holds it
// as javap -p writes it ("-" at class level), and its text: the instruction
// as javap -c writes it without its offset, or the meaning of its item.
#ifndef QUILLON_INSPECT_REFERENCETEXTS_HPP
#define QUILLON_INSPECT_REFERENCETEXTS_HPP

#include "ClassMeanings.hpp"
#include "ClassReferences.hpp"

#include <map>
#include <string>

class ReferenceTexts {
public:
    // The class the references were taken from; the tree must outlive this.
    explicit ReferenceTexts(const RefAST& classRoot);

    std::string place(const ClassReference& ref) const;
    std::string member(const ClassReference& ref) const;
    std::string text(const ClassReference& ref) const;

private:
    ClassMeanings m_meanings;
    bool m_isInterface = false;
    mutable std::map<int, std::string> m_members;
};

#endif
