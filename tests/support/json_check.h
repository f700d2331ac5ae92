// Whether a text is one well-formed JSON value (objects, arrays, strings
// with escapes, numbers, true/false/null), for tests of report builders.
#pragma once
#include <cctype>
#include <string_view>

namespace vt_test {

// A one-pass recursive-descent check: at_ only moves forward through t_, and each parse step
// returns false on the first mismatch, leaving at_ where it stopped.
class JsonCheck {
public:
    // The text must be exactly one value with only whitespace around it: "1 2" fails because at_
    // stops before the 2, and an empty or all-space text fails because number() finds no digit.
    static bool valid(std::string_view text)
    {
        JsonCheck c{text};
        c.space();
        if (!c.value(0)) return false;
        c.space();
        return c.at_ == text.size();
    }

private:
    explicit JsonCheck(std::string_view t) : t_(t) {}
    bool more() const { return at_ < t_.size(); }
    // Gives '\0' past the end, so callers compare without a bounds check; a '\0' in the text is
    // refused too, since no parse step accepts it.
    char peek() const { return more() ? t_[at_] : '\0'; }
    void space()
    {
        while (more() && (peek() == ' ' || peek() == '\n' || peek() == '\t' || peek() == '\r')) ++at_;
    }
    bool eat(char c)
    {
        space();
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    // No whitespace is skipped here because value() has already done that; "truex" passes this
    // step but then fails valid's end check.
    bool word(std::string_view w)
    {
        if (t_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    bool string()
    {
        if (!eat('"')) return false;
        while (more()) {
            const char c = t_[at_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                if (!more()) return false;
                const char e = t_[at_++];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i)
                        if (!more() || !std::isxdigit(static_cast<unsigned char>(t_[at_++]))) return false;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool digits()
    {
        const std::size_t from = at_;
        while (more() && std::isdigit(static_cast<unsigned char>(peek()))) ++at_;
        return at_ > from;
    }
    // Follows JSON's number form: a leading 0 stands alone, so "01" reads as 0 and the remaining 1
    // then fails the caller; "-", "1." and "1e" all fail.
    bool number()
    {
        if (peek() == '-') ++at_;
        if (peek() == '0')
            ++at_;
        else if (!digits())
            return false;
        if (peek() == '.' && (++at_, !digits())) return false;
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            if (!digits()) return false;
        }
        return true;
    }
    bool value(int depth)
    {
        // Refuses values nested more than 64 levels below the top, which bounds the recursion on
        // deeply nested input.
        if (depth > 64) return false;
        space();
        const char c = peek();
        if (c == '{') {
            ++at_;
            // An empty object is accepted before the member loop; a trailing comma, as in
            // {"a":1,}, fails because string() then sees the closing brace.
            if (eat('}')) return true;
            do {
                space();
                if (!string() || !eat(':') || !value(depth + 1)) return false;
            } while (eat(','));
            return eat('}');
        }
        if (c == '[') {
            ++at_;
            // The same for arrays: "[1,]" fails because value() after the comma meets ']' and
            // number() refuses it.
            if (eat(']')) return true;
            do {
                if (!value(depth + 1)) return false;
            } while (eat(','));
            return eat(']');
        }
        if (c == '"') return string();
        if (c == 't') return word("true");
        if (c == 'f') return word("false");
        if (c == 'n') return word("null");
        return number();
    }

    std::string_view t_;
    std::size_t at_ = 0;
};

}  // namespace vt_test
