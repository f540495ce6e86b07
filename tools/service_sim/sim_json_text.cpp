/*
 * Appends a Json value to a line as compact UTF-16 text, and compares two values without writing
 * either. appendJsonText puts a TextWriter over the line for one call; value() walks the tree
 * depth first and hands leaves to text(), number() or the serialiser. sameJson walks two trees in
 * step and passes the members of objects and arrays to sameMembers, which calls back into it and
 * may split a long list over several threads.
 */
#include "tools/service_sim/sim_json_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <string_view>
#include <thread>
#include <vector>

namespace qv::sim {
namespace {

// Writes UTF-16 straight into the line's buffer, which grows ahead by doubling and is cut to
// what was written at the end.
class TextWriter {
public:
    explicit TextWriter(QString& line) : line_(line), used_(line.size()) {}
    ~TextWriter() { line_.truncate(used_); }

    // Makes space for n more units but does not count them as used; the caller does that after
    // writing. A full line of 100 units asked for 1 grows to 4197, one of 10000 to 20000. A resize
    // may move the buffer, so the pointer holds only until the next call.
    char16_t* room(qsizetype n) {
        if (used_ + n > line_.size())
            line_.resize(std::max(line_.size() * 2, used_ + n + 4096));
        return reinterpret_cast<char16_t*>(line_.data()) + used_;
    }
    void wrote(const char16_t* end) {
        used_ = end - reinterpret_cast<const char16_t*>(line_.constData());
    }
    void put(char16_t c) {
        char16_t* p = room(1);
        *p = c;
        ++used_;
    }
    void putAscii(std::string_view text) {
        char16_t* p = room(qsizetype(text.size()));
        for (const char c : text)
            *p++ = char16_t(c);
        wrote(p);
    }
    void putUtf8(const std::string& text) {
        const QString wide = QString::fromUtf8(text);
        char16_t* p = room(wide.size());
        std::copy_n(reinterpret_cast<const char16_t*>(wide.constData()), wide.size(), p);
        wrote(p + wide.size());
    }

    // Printable ASCII without quote or backslash is copied as it is; anything else (escapes,
    // multi-byte or broken UTF-8) is written as the serialiser writes it.
    void text(const std::string& text) {
        char16_t* p = room(qsizetype(text.size()) + 2);
        *p++ = u'"';
        for (const char c : text) {
            // used_ has not moved yet, so the serialiser's text, quotes included, overwrites the
            // characters copied so far. Bytes of multi-byte UTF-8 fail the first test where char
            // is signed and the second where it is unsigned.
            if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
                putUtf8(json::dump(Json(text)));
                return;
            }
            *p++ = char16_t(c);
        }
        *p++ = u'"';
        wrote(p);
    }

    template <class N> void number(N n) {
        // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so to_chars
        // has room enough.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        putAscii(std::string_view(digits, std::size_t(end - digits)));
    }

    void value(const Json& value) {
        switch (value.type()) {
        case Json::value_t::object: {
            put(u'{');
            bool first = true;
            for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
                if (!first)
                    put(u',');
                first = false;
                text(key);
                put(u':');
                this->value(item);
            }
            put(u'}');
            return;
        }
        case Json::value_t::array: {
            put(u'[');
            bool first = true;
            for (const Json& item : value.get_ref<const Json::array_t&>()) {
                if (!first)
                    put(u',');
                first = false;
                this->value(item);
            }
            put(u']');
            return;
        }
        case Json::value_t::string:
            text(value.get_ref<const std::string&>());
            return;
        case Json::value_t::boolean:
            putAscii(value.get<bool>() ? "true" : "false");
            return;
        case Json::value_t::null:
            putAscii("null");
            return;
        case Json::value_t::number_integer:
            number(value.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            number(value.get<std::uint64_t>());
            return;
        default: // real numbers keep the serialiser's own form
            putUtf8(json::dump(value));
            return;
        }
    }

private:
    QString& line_;
    qsizetype used_;
};

} // namespace

void appendJsonText(QString& line, const Json& value) {
    // The temporary writer ends with this statement, and its destructor cuts off the spare room
    // before the caller sees the line.
    TextWriter(line).value(value);
}

namespace {

// Set on the threads that compare a part of a long list: their own members are compared there.
thread_local bool inPart = false;

// The n members from a and from b, pair by pair; a long list in parts side by side.
template <class It, class Same> bool sameMembers(It a, It b, std::size_t n, Same same) {
    constexpr std::size_t kPartsFrom = 8192;
    const auto run = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (!same(a[std::ptrdiff_t(i)], b[std::ptrdiff_t(i)]))
                return false;
        return true;
    };
    // Short lists stay on this thread, and so do lists met inside a part, or nested long lists
    // would multiply the threads. hardware_concurrency may return 0, which the clamp turns into 1.
    const std::size_t parts =
        n < kPartsFrom || inPart
            ? 1
            : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    if (parts == 1)
        return run(0, n);
    // One char for each part, not vector<bool>, whose packed bits the threads could not write
    // without a race.
    std::vector<char> matched(parts, 0);
    {
        std::vector<std::jthread> workers;
        workers.reserve(parts);
        for (std::size_t p = 0; p < parts; ++p)
            workers.emplace_back([&, p] {
                inPart = true;
                // Each part ends where the next begins: 10000 members in 8 parts give p = 3 the
                // range 3750 to 5000, end excluded. A difference stops only its own part.
                matched[p] = run(n * p / parts, n * (p + 1) / parts);
            });
    }
    // The workers were joined when their vector left the scope above, so every result is in place.
    return std::all_of(matched.begin(), matched.end(), [](char c) { return c != 0; });
}

} // namespace

// The stored type counts, so 5 held as signed and 5 held as unsigned differ. Members are matched
// by position: objects with equal members in another order are not the same.
bool sameJson(const Json& a, const Json& b) {
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Json::value_t::object: {
        const auto& x = a.get_ref<const Json::object_t&>();
        const auto& y = b.get_ref<const Json::object_t&>();
        return x.size() == y.size() &&
               sameMembers(x.begin(), y.begin(), x.size(), [](const auto& p, const auto& q) {
                   return p.first == q.first && sameJson(p.second, q.second);
               });
    }
    case Json::value_t::array: {
        const auto& x = a.get_ref<const Json::array_t&>();
        const auto& y = b.get_ref<const Json::array_t&>();
        return x.size() == y.size() && sameMembers(x.begin(), y.begin(), x.size(), sameJson);
    }
    case Json::value_t::string:
        return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case Json::value_t::boolean:
        return a.get<bool>() == b.get<bool>();
    case Json::value_t::number_integer:
        return a.get<std::int64_t>() == b.get<std::int64_t>();
    case Json::value_t::number_unsigned:
        return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    case Json::value_t::number_float:
        return std::bit_cast<std::uint64_t>(a.get<double>()) ==
               std::bit_cast<std::uint64_t>(b.get<double>());
    default:
        return a == b;
    }
}

} // namespace qv::sim
