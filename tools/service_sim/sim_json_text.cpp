#include "tools/service_sim/sim_json_text.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace qv::sim {
namespace {

// Writes UTF-16 straight into the line's buffer, which grows ahead by doubling and is cut to
// what was written at the end.
class TextWriter {
public:
    explicit TextWriter(QString& line) : line_(line), used_(line.size()) {}
    ~TextWriter() { line_.truncate(used_); }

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
    TextWriter(line).value(value);
}

} // namespace qv::sim
