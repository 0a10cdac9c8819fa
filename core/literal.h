#pragma once

// Text that only a string literal can make. It lives as long as the program and
// ends in a NUL, so its characters can be handed on wherever a C string is kept.

#include <cstddef>
#include <string_view>

namespace velmo
{

class Literal
{
  public:
    // consteval: an array on the stack is no constant, so it is refused.
    template <std::size_t N> consteval Literal(const char (&text)[N]) : m_text(text), m_size(N - 1)
    {
        // A char array not written as a literal need not end in a NUL, and one
        // with a NUL inside would read shorter as a C string than as a view.
        for (std::size_t i = 0; i + 1 < N; ++i)
            if (text[i] == '\0')
                throw "a NUL inside the text";
        if (text[N - 1] != '\0')
            throw "no NUL at the end";
    }

    constexpr const char *c_str() const { return m_text; }
    constexpr std::size_t size() const { return m_size; }
    constexpr operator std::string_view() const { return {m_text, m_size}; }

  private:
    const char *m_text;
    std::size_t m_size;
};

} // namespace velmo
