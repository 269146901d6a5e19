#include "ClassChecks.hpp"

#include "AttributeChecks.hpp"
#include "MemberChecks.hpp"
#include "PoolChecks.hpp"

const std::vector<FormatRule>& formatRules()
{
    static const std::vector<FormatRule> rules = {
#define QUILLON_FORMAT_RULE(id, section, level, from, until, message) \
    {#id, section, ProblemLevel::level, from, until, message},
#include "FormatRules.def"
#undef QUILLON_FORMAT_RULE
    };
    return rules;
}

const FormatRule* findFormatRule(const std::string& id)
{
    for (const FormatRule& rule : formatRules())
        if (id == rule.id)
            return &rule;
    return nullptr;
}

std::string Problem::text() const
{
    // With a detail that names the cause, the rule's list of the cases it
    // covers (its message's closing parenthesis) is left out.
    std::string line = rule->message;
    if (!detail.empty()) {
        const std::size_t open = line.rfind(" (");
        if (open != std::string::npos && line.back() == ')')
            line.erase(open);
        line += ": " + detail;
    }
    if (*rule->section)
        line += std::string(" (JVMS \xc2\xa7") + rule->section + ")";
    return line;
}

const char* Problem::levelName() const
{
    switch (rule->level) {
    case ProblemLevel::Format: return "format";
    case ProblemLevel::Code: return "code";
    case ProblemLevel::Unresolved: return "unresolved";
    case ProblemLevel::Path: return "path";
    }
    return "?";
}

// The areas in the order of the class file, so that the problems are.
std::vector<Problem> checkClass(const RefAST& classRoot)
{
    if (!classRoot)
        return {};
    formatcheck::CheckedClass checked(classRoot);
    const formatcheck::BootstrapUse bootstrap = formatcheck::checkPool(checked);
    formatcheck::checkClassHeader(checked);
    formatcheck::checkFields(checked);
    formatcheck::checkMethods(checked);
    formatcheck::checkClassAttributes(checked, bootstrap);
    return std::move(checked.problems);
}
