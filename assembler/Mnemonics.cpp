/*
 * Builds, on the first lookup, a map from each mnemonic in the opcode table to its opcode and
 * info, and answers findMnemonic from that map.
 */
#include "Mnemonics.hpp"

#include <unordered_map>

namespace {

const std::uint8_t kIinc = 0x84;

struct Table {
    std::unordered_map<std::string, MnemonicMatch> byWord;
    Table()
    {
        for (unsigned opcode = 0; opcode < 256; ++opcode) {
            const OpcodeInfo* info = findOpcode(static_cast<std::uint8_t>(opcode));
            // The wide prefix gets no word, so "wide" is not found.
            if (!info || info->layout == OperandLayout::Wide)
                continue;
            byWord[info->mnemonic] = {static_cast<std::uint8_t>(opcode), false, info};
            // Local-variable instructions and iinc also get a "_w" word with wide set, the form
            // the text uses for the wide prefix.
            if (info->layout == OperandLayout::Local || opcode == kIinc)
                byWord[std::string(info->mnemonic) + "_w"] = {static_cast<std::uint8_t>(opcode), true, info};
        }
    }
};

} // namespace

bool findMnemonic(const std::string& word, MnemonicMatch& match)
{
    static const Table table;
    const auto found = table.byWord.find(word);
    if (found == table.byWord.end())
        return false;
    match = found->second;
    return true;
}
