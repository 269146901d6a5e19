/*
 * Runs each method's type check after the format checks and merges its problems with theirs. First
 * every earlier problem is placed in a method, and at a bytecode offset, by its byte position.
 * Type checking is skipped entirely when any format-level problem exists. Each method that fails
 * analysis yields one problem, pointed at its failing instruction or its StackMapTable. That
 * problem is dropped when an earlier one already names the same method and offset.
 */
#include "TypeChecks.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "Declarations.hpp"
#include "MethodAnalysis.hpp"

#include <algorithm>

using T = ClassFileTokenTypes;

namespace {

// The ids follow the order of FormatRules.def and index formatRules().
enum Rule {
#define QUILLON_FORMAT_RULE(id, section, level, from, until, message) id,
#include "FormatRules.def"
#undef QUILLON_FORMAT_RULE
};

ByteRange rangeOf(const RefAST& node)
{
    // A null node gives an empty range.
    return node ? static_cast<const ValueAST*>(node.get())->byteRange() : ByteRange{};
}

// The bytes of the method's StackMapTable attribute, or of its code.
ByteRange stackMapRange(const ClassMethod& method)
{
    // Only Code attributes are searched. A StackMapTable is found among the attributes kept raw
    // under an unknown name.
    for (const AttributeNode& attribute : attributesUnder(childOfType(method.info, T::METHOD_ATTRIBUTES))) {
        if (!attribute.kind || attribute.kind->getType() != T::ATTR_CODE)
            continue;
        for (const AttributeNode& inner : attributesUnder(childOfType(attribute.kind, T::DEBUG_ATTRIBUTES)))
            if (inner.raw && inner.unknownName == "StackMapTable")
                return rangeOf(inner.lengthNode);
    }
    // With no StackMapTable, the whole code is pointed at.
    return rangeOf(method.codeBytes);
}

Problem typeProblem(const ClassMethod& method, const MethodAnalysis& analysis, const TypeNames& names,
                    const std::string& owner)
{
    const TypeProblem& found = analysis.problem;
    // A format problem in the stack map or an unresolved type overrides the choice between
    // inference and checking.
    Rule rule = analysis.inferred ? TypeInference : TypeCheck;
    if (found.level == TypeProblem::Level::Format)
        rule = StackMapFormat;
    else if (found.level == TypeProblem::Level::Unresolved)
        rule = TypeUndecided;
    Problem problem{&formatRules()[rule], ByteRange{}, owner, found.text(names)};
    // A stack map problem points at the table and carries no bci.
    if (rule == StackMapFormat) {
        problem.range = stackMapRange(method);
        problem.item = owner + " / StackMapTable";
        return problem;
    }
    problem.bci = found.bci;
    problem.slot = found.slot.text();
    const auto* code = static_cast<const ValueAST*>(method.codeBytes.get());
    // lower_bound needs instructions sorted by offset, and only an exact offset match names the
    // instruction.
    const auto at = std::lower_bound(analysis.instructions.begin(), analysis.instructions.end(), found.bci,
                                     [](const Instruction& in, std::uint32_t bci) { return in.offset < bci; });
    if (code && at != analysis.instructions.end() && at->offset == found.bci) {
        problem.range = classFileRange(*code, *at);
        problem.item = owner + " / " + std::to_string(at->offset) + ": " + at->mnemonic();
    } else if (code && found.bci == method.code.codeLength && !analysis.instructions.empty()) {
        // Past the last instruction, where control falls off the code.
        problem.range = classFileRange(*code, analysis.instructions.back());
        problem.item = owner + " / " + std::to_string(found.bci) + ": (end of code)";
    } else {
        // A bci that matches no instruction, or a method without code bytes, points at the whole
        // code.
        problem.range = rangeOf(method.codeBytes);
    }
    return problem;
}

// Gives each problem inside a method its method number, and inside the
// code its bci.
void placeInMethods(const RefAST& classRoot, std::vector<Problem>& problems)
{
    const ClassNodes nodes(classRoot);
    // number counts every method_info in order, matching the index used for type problems.
    int number = 0;
    for (const RefAST& info : childrenOfType(nodes.methods, T::METHOD_INFO)) {
        const ByteRange range = rangeOf(info);
        const MemberNodes member(info);
        const ByteRange code = rangeOf(childOfType(member.code, T::CODE_BYTES));
        for (Problem& problem : problems) {
            // A problem already placed, or starting outside this method's bytes, is skipped. Code
            // starting at byte 300 and a problem at 310 give bci 10.
            if (problem.method >= 0 || problem.range.start < range.start || problem.range.start >= range.end)
                continue;
            problem.method = number;
            if (problem.bci < 0 && member.code && problem.range.start >= code.start && problem.range.start < code.end)
                problem.bci = problem.range.start - code.start;
        }
        ++number;
    }
}

} // namespace

void addTypeProblems(const RefAST& classRoot, ClassHierarchy& hierarchy, std::vector<Problem>& problems)
{
    placeInMethods(classRoot, problems);
    // Any format-level problem stops the type checks.
    const bool undefinable = std::any_of(problems.begin(), problems.end(), [](const Problem& problem) {
        return problem.rule->level == ProblemLevel::Format;
    });
    if (undefinable || !classRoot)
        return;
    HierarchyClass self;
    // When the tree cannot be read as a hierarchy class, no type checks run.
    if (!hierarchyClassOfTree(classRoot, self))
        return;
    const bool isInterface = self.isInterface();
    // The class itself joins the hierarchy, so its own types resolve.
    HierarchyWithClass withSelf(hierarchy, std::move(self));
    TypeNames names;
    TypeRelations relations(withSelf, names);
    const TreeCodePool pool(classRoot);
    const ClassNodes nodes(classRoot);
    const std::vector<RefAST> infos = childrenOfType(nodes.methods, T::METHOD_INFO);
    std::vector<Problem> found;
    for (const ClassMethod& method : methodsWithCode(classRoot, pool)) {
        const MethodAnalysis analysis = analyseMethod(method.code, relations, AnalysisMode::AsTheJvm);
        if (analysis.ok)
            continue;
        const std::string owner = "METHODS / " + methodDeclaration(method.info, pool.view(), isInterface) + " / Code";
        Problem problem = typeProblem(method, analysis, names, owner);
        // The method number is its position among all method_info nodes, as in placeInMethods.
        problem.method = static_cast<int>(std::find(infos.begin(), infos.end(), method.info) - infos.begin());
        // A static problem of the same instruction says it already.
        const bool said = std::any_of(problems.begin(), problems.end(), [&](const Problem& other) {
            // A problem without a bci never suppresses one, and a type problem without a bci is
            // always kept.
            return other.method == problem.method && other.bci == problem.bci && problem.bci >= 0;
        });
        if (!said)
            found.push_back(std::move(problem));
    }
    // Type problems go after all earlier ones, in method order.
    problems.insert(problems.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

std::vector<Problem> checkClassAndTypes(const RefAST& classRoot, ClassHierarchy& hierarchy)
{
    // Static checks come first, so addTypeProblems can place them and judge whether the class is
    // definable.
    std::vector<Problem> problems = checkClass(classRoot);
    addTypeProblems(classRoot, hierarchy, problems);
    return problems;
}
