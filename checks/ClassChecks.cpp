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

std::string Problem::text() const
{
    std::string line = rule->message;
    if (!detail.empty())
        line += ": " + detail;
    return line + " (JVMS \xc2\xa7" + rule->section + ")";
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
