#include "RegexMatcher.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

// What one thread needs to match: the match data (only whether there is a
// match is asked, so one pair of offsets) and a stack for the compiled code
// larger than the default 32 KiB, so that fewer matches on long texts need
// the slower interpreter.
class MatchSpace {
public:
    MatchSpace()
        : m_data(pcre2_match_data_create(1, nullptr))
        , m_context(pcre2_match_context_create(nullptr))
        , m_stack(pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr))
    {
        if (m_context && m_stack)
            pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    ~MatchSpace()
    {
        pcre2_jit_stack_free(m_stack);
        pcre2_match_context_free(m_context);
        pcre2_match_data_free(m_data);
    }
    MatchSpace(const MatchSpace&) = delete;
    MatchSpace& operator=(const MatchSpace&) = delete;

    pcre2_match_data* data() const { return m_data; }
    pcre2_match_context* context() const { return m_context; }

private:
    pcre2_match_data* m_data;
    pcre2_match_context* m_context;
    pcre2_jit_stack* m_stack;
};

MatchSpace& threadMatchSpace()
{
    thread_local MatchSpace space;
    return space;
}

} // namespace

RegexMatcher::RegexMatcher(const std::string& pattern, bool ignoreCase)
{
    // Without UTF mode each byte is a character; PCRE2's own tables (not
    // the locale's) fold only A-Z.
    const uint32_t options = PCRE2_NEVER_UTF | (ignoreCase ? PCRE2_CASELESS : 0u);
    int error = 0;
    PCRE2_SIZE offset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset,
                           nullptr);
    if (!m_code) {
        PCRE2_UCHAR message[256];
        if (pcre2_get_error_message(error, message, sizeof message) < 0)
            message[0] = 0;
        throw RegexError(std::string(reinterpret_cast<const char*>(message)) + " at offset "
                         + std::to_string(offset));
    }
    // Where the platform has no compiler the expression is interpreted.
    m_compiled = pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE) == 0;
}

RegexMatcher::~RegexMatcher() { pcre2_code_free(m_code); }

bool RegexMatcher::search(std::string_view text) const
{
    static const char empty[1] = {0};
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : empty);
    MatchSpace& space = threadMatchSpace();
    int result = PCRE2_ERROR_JIT_STACKLIMIT;
    if (m_compiled)
        result = pcre2_jit_match(m_code, subject, text.size(), 0, 0, space.data(), space.context());
    // The compiled code keeps what it may come back to on its stack, which a
    // long text under an expression that backtracks a lot outgrows; the
    // interpreter keeps it on the heap.
    if (result == PCRE2_ERROR_JIT_STACKLIMIT)
        result = pcre2_match(m_code, subject, text.size(), 0, PCRE2_NO_JIT, space.data(), space.context());
    // 0 is a match whose groups did not fit the one pair kept; below 0 is
    // no match, or matching that gave up at its limits.
    return result >= 0;
}
