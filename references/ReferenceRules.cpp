/*
 * Holds the rules by which opcodes, constants and signatures become references. `operandUses`
 * builds its 256-entry table once from `kOpcodeUses`, and any opcode not listed reads as None.
 * `findImpliedNumber` looks an opcode up in a short table of the numbers it stands for.
 * `scanSignatureClasses` runs one `SignatureScanner` over a descriptor or generic signature, and
 * the scanner calls the sink for each class type it finishes reading. At the first malformed part
 * it stops quietly and reports nothing more.
 */
#include "ReferenceRules.hpp"

#include <cstring>

namespace {

struct OpcodeUse {
    std::uint8_t opcode;
    OperandUse use;
};

// Each opcode should appear once; if one were listed twice, the later entry would overwrite the
// earlier in the table `operandUses` builds.
constexpr OpcodeUse kOpcodeUses[] = {
    {0x02, OperandUse::ImpliedNumber},   // iconst_m1 to iconst_5
    {0x03, OperandUse::ImpliedNumber},
    {0x04, OperandUse::ImpliedNumber},
    {0x05, OperandUse::ImpliedNumber},
    {0x06, OperandUse::ImpliedNumber},
    {0x07, OperandUse::ImpliedNumber},
    {0x08, OperandUse::ImpliedNumber},
    {0x09, OperandUse::ImpliedNumber},   // lconst_0, lconst_1
    {0x0a, OperandUse::ImpliedNumber},
    {0x0b, OperandUse::ImpliedNumber},   // fconst_0 to fconst_2
    {0x0c, OperandUse::ImpliedNumber},
    {0x0d, OperandUse::ImpliedNumber},
    {0x0e, OperandUse::ImpliedNumber},   // dconst_0, dconst_1
    {0x0f, OperandUse::ImpliedNumber},
    {0x10, OperandUse::ImmediateNumber}, // bipush
    {0x11, OperandUse::ImmediateNumber}, // sipush
    {0x12, OperandUse::LoadedConstant},  // ldc
    {0x13, OperandUse::LoadedConstant},  // ldc_w
    {0x14, OperandUse::LoadedConstant},  // ldc2_w
    {0xb2, OperandUse::MemberEntry},     // getstatic
    {0xb3, OperandUse::MemberEntry},     // putstatic
    {0xb4, OperandUse::MemberEntry},     // getfield
    {0xb5, OperandUse::MemberEntry},     // putfield
    {0xb6, OperandUse::MemberEntry},     // invokevirtual
    {0xb7, OperandUse::MemberEntry},     // invokespecial
    {0xb8, OperandUse::MemberEntry},     // invokestatic
    {0xb9, OperandUse::MemberEntry},     // invokeinterface
    {0xba, OperandUse::CallSite},        // invokedynamic
    {0xbb, OperandUse::ClassEntry},      // new
    {0xbd, OperandUse::ClassEntry},      // anewarray
    {0xc0, OperandUse::ClassEntry},      // checkcast
    {0xc1, OperandUse::ClassEntry},      // instanceof
    {0xc5, OperandUse::ClassEntry},      // multianewarray
};

// This table must hold every opcode that `kOpcodeUses` marks ImpliedNumber, because
// `walkCodeReferences` skips any such opcode for which `findImpliedNumber` returns null.
constexpr ImpliedNumber kImpliedNumbers[] = {
    {0x02, true, -1, "-1"}, {0x03, true, 0, "0"},   {0x04, true, 1, "1"},     {0x05, true, 2, "2"},
    {0x06, true, 3, "3"},   {0x07, true, 4, "4"},   {0x08, true, 5, "5"},     {0x09, true, 0, "0l"},
    {0x0a, true, 1, "1l"},  {0x0b, false, 0, "0.0f"}, {0x0c, false, 1, "1.0f"}, {0x0d, false, 2, "2.0f"},
    {0x0e, false, 0, "0.0d"}, {0x0f, false, 1, "1.0d"},
};

class SignatureScanner {
public:
    SignatureScanner(std::string_view text, SignatureClassSink& sink) : m_s(text), m_sink(sink) {}

    void scan()
    {
        // The '(', ')' and '^' marks of a method descriptor are stepped over, and a '<' opens type
        // parameters only at the very start. The loop stops when a step fails or leaves the
        // position unmoved, so malformed text cannot make it spin forever.
        while (m_pos < m_s.size()) {
            const std::size_t before = m_pos;
            const char c = m_s[m_pos];
            if (c == '(' || c == ')' || c == '^')
                ++m_pos;
            else if (c == '<' && before == 0)
                typeParameters();
            else
                type();
            if (m_failed || m_pos == before)
                return;
        }
    }

private:
    bool at(char c) const { return m_pos < m_s.size() && m_s[m_pos] == c; }

    void typeParameters()
    {
        ++m_pos; // '<'
        while (!m_failed && m_pos < m_s.size() && !at('>')) {
            // Each parameter is a name, then ':' with an optional class bound, then further ':'
            // interface bounds. For "<T:Ljava/lang/Object;>" the colon is found at 2, the bound is
            // read as a type, and the loop then meets '>'.
            const std::size_t colon = m_s.find(':', m_pos);
            if (colon == std::string_view::npos || colon == m_pos)
                return fail();
            m_pos = colon;
            while (at(':')) {
                ++m_pos;
                // An empty class bound, as in "T::Ljava/lang/Runnable;", is followed directly by
                // ':' or '>', and no type is read for it.
                if (!at(':') && !at('>'))
                    type();
                if (m_failed)
                    return;
            }
        }
        if (!at('>'))
            return fail();
        ++m_pos;
    }

    void type()
    {
        // The depth count bounds the recursion through arrays, wildcards and type arguments, so
        // deeply nested input fails rather than exhausting the stack.
        if (++m_depth > 255)
            return fail();
        if (m_pos >= m_s.size())
            return fail();
        const char c = m_s[m_pos];
        if (std::strchr("BCDFIJSZV*", c)) {
            ++m_pos;
        } else if (c == '[' || c == '+' || c == '-') {
            ++m_pos;
            type();
        } else if (c == 'T') {
            // A type variable names no class, so it is skipped up to its ';'.
            const std::size_t end = m_s.find(';', m_pos);
            if (end == std::string_view::npos)
                return fail();
            m_pos = end + 1;
        } else if (c == 'L') {
            classType();
        } else {
            fail();
        }
        --m_depth;
    }

    void classType()
    {
        ++m_pos; // 'L'
        // The name is the text up to the first '<', '.' or ';' unless an
        // inner class of a parameterized outer one follows: only then is it
        // put together.
        std::string_view first;
        std::string joined;
        bool isJoined = false;
        for (;;) {
            const std::size_t end = m_s.find_first_of("<.;", m_pos);
            if (end == std::string_view::npos || end == m_pos)
                return fail();
            const std::string_view part = m_s.substr(m_pos, end - m_pos);
            if (isJoined)
                joined.append(part.data(), part.size());
            else
                first = part;
            m_pos = end;
            // Type arguments are read before the sink is called, so in
            // "Ljava/util/List<Ljava/lang/String;>;" the name java/lang/String is reported ahead
            // of java/util/List.
            if (at('<')) {
                ++m_pos;
                while (!m_failed && m_pos < m_s.size() && !at('>'))
                    type();
                if (m_failed || !at('>'))
                    return fail();
                ++m_pos;
            }
            // Tracing "Lp/Outer<TT;>.Inner;": first is "p/Outer", the '.' sets joined to
            // "p/Outer$", and "Inner" is appended, giving "p/Outer$Inner". Without a '.', the
            // reported name is a view into the text and nothing is copied.
            if (at('.')) {
                ++m_pos;
                if (!isJoined) {
                    joined.assign(first.data(), first.size());
                    isJoined = true;
                }
                joined += '$';
                continue;
            }
            if (!at(';'))
                return fail();
            ++m_pos;
            break;
        }
        m_sink.found(isJoined ? std::string_view(joined) : first);
    }

    void fail() { m_failed = true; }

    std::string_view m_s;
    SignatureClassSink& m_sink;
    std::size_t m_pos = 0;
    int m_depth = 0;
    bool m_failed = false;
};

} // namespace

const std::array<OperandUse, 256>& operandUses()
{
    // A function-local static is initialised once, even when callers on several threads reach it
    // at the same time.
    static const std::array<OperandUse, 256> table = [] {
        std::array<OperandUse, 256> uses{};
        uses.fill(OperandUse::None);
        for (const OpcodeUse& entry : kOpcodeUses)
            uses[entry.opcode] = entry.use;
        return uses;
    }();
    return table;
}

const ImpliedNumber* findImpliedNumber(std::uint8_t opcode)
{
    // A linear search is enough here, since the table has only fourteen entries.
    for (const ImpliedNumber& entry : kImpliedNumbers) {
        if (entry.opcode == opcode)
            return &entry;
    }
    return nullptr;
}

void scanSignatureClasses(std::string_view signature, SignatureClassSink& sink)
{
    SignatureScanner(signature, sink).scan();
}
