/*
 * Rejects type numbers outside the vocabulary before the generated lookup runs.
 */
#include "ClassFileWriter.hpp"

const char* ClassFileWriter::getTokenName(int type) const
{
    if (type < 0 || type >= getNumTokens())
        return nullptr;
    return ClassFileWriterRules::getTokenName(type);
}
