/*
 * Writes JSON values as text and reads typed fields out of JSON objects. On the writing side, a
 * fast writer fills a buffer kept by the thread, and dump and dumpBytes turn to the library when
 * it gives up. On the reading side, most readers go through find, which treats null as absent, and
 * then through one check per type that throws JsonTypeError with the key. The text forms at the
 * end build on dump and recurse into nested values.
 */
#include "shared/json.h"

#include <charconv>
#include <cmath>

#include <simdjson.h>

// The base class is initialised before the members, so the message is put together while key and
// expected still hold their text; the moves come after.
JsonTypeError::JsonTypeError(std::string key, std::string expected, std::string got)
    : std::runtime_error("JSON type error at \"" + key + "\": expected " + expected + ", got " +
                         got),
      key_(std::move(key)), expected_(std::move(expected)) {}

namespace json {

namespace {
// A buffer grown past this by one long text is not kept.
constexpr std::size_t kKeptScratch = std::size_t(64) << 10;

// The library's compact text, written straight into one string: its serializer goes through an
// output adapter a few bytes at a time, which was most of the cost of keeping a record's text.
// Numbers use the library's own conversions, so the text is the same byte for byte. A value the
// writer does not take (invalid UTF-8 to replace, binary) is left to the library.
class CompactWriter {
public:
    explicit CompactWriter(std::string& out) : out_(out) {}

    // Appends the value to out_. False means that a part may already be written: nothing is rolled
    // back, so the caller has to drop the whole text.
    bool write(const Json& value) {
        switch (value.type()) {
        case Json::value_t::object: {
            const auto& members = value.get_ref<const Json::object_t&>();
            out_ += '{';
            bool first = true;
            for (const auto& [key, item] : members) {
                if (!first)
                    out_ += ',';
                first = false;
                // Keys go through the same escaping and UTF-8 check as text values, so a bad key
                // also sends the whole value to the library.
                if (!string(key))
                    return false;
                out_ += ':';
                if (!write(item))
                    return false;
            }
            out_ += '}';
            return true;
        }
        case Json::value_t::array: {
            out_ += '[';
            bool first = true;
            for (const Json& item : value.get_ref<const Json::array_t&>()) {
                if (!first)
                    out_ += ',';
                first = false;
                if (!write(item))
                    return false;
            }
            out_ += ']';
            return true;
        }
        case Json::value_t::string:
            return string(value.get_ref<const std::string&>());
        case Json::value_t::boolean:
            out_ += value.get<bool>() ? "true" : "false";
            return true;
        case Json::value_t::null:
            out_ += "null";
            return true;
        case Json::value_t::number_integer:
            return number(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return number(value.get<std::uint64_t>());
        case Json::value_t::number_float: {
            const double x = value.get<double>();
            // JSON has no form for NaN or infinity; null is what the library writes for them as
            // well.
            if (!std::isfinite(x)) {
                out_ += "null";
                return true;
            }
            char buffer[64];
            // A whole number keeps its ".0", so 45.0 is still a real number when read again. No
            // terminating zero is written, hence the length taken from end.
            char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, x);
            out_.append(buffer, std::size_t(end - buffer));
            return true;
        }
        // These leave the switch and return false, which hands the value to the library.
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
        }
        return false;
    }

private:
    template <class N> bool number(N n) {
        // The longest 64-bit integers, such as -9223372036854775808, take 20 characters, so the
        // buffer has room for either type.
        char buffer[24];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
        out_.append(buffer, std::size_t(end - buffer));
        return ec == std::errc();
    }

    bool string(const std::string& s) {
        out_ += '"';
        bool wide = false;
        // Start of the run not yet copied. Runs are appended whole: for a"b the quote at index 1
        // first copies a, then writes the escape and sets plain to 2, and the append after the
        // loop copies b.
        std::size_t plain = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            // Bytes beyond ASCII are copied as they are and only noted, so that plain ASCII text
            // skips the UTF-8 check at the end.
            if (c >= 0x80) {
                wide = true;
                continue;
            }
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            out_.append(s, plain, i - plain);
            plain = i + 1;
            out_ += '\\';
            switch (c) {
            case '\b':
                out_ += 'b';
                break;
            case '\t':
                out_ += 't';
                break;
            case '\n':
                out_ += 'n';
                break;
            case '\f':
                out_ += 'f';
                break;
            case '\r':
                out_ += 'r';
                break;
            case '"':
            case '\\':
                out_ += char(c);
                break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                const char code[] = {'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out_.append(code, sizeof code);
            }
            }
        }
        out_.append(s, plain, s.size() - plain);
        out_ += '"';
        // Checked after the text has been written, which is harmless because a false result
        // discards the buffer.
        return !wide || simdjson::validate_utf8(s.data(), s.size());
    }

    std::string& out_;
};
} // namespace

namespace {
// The compact text in a buffer kept by the thread, so that a record's text is allocated once; null
// where the library has to write it.
const std::string* compact(const Json& value) {
    // The returned pointer refers to this buffer and holds only until the next call on the same
    // thread, so callers copy the text before they return. One buffer per thread needs no lock.
    thread_local std::string scratch;
    // clear() keeps the capacity, so an oversized buffer has to be swapped away. This happens at
    // the next call; until then the thread holds on to it.
    if (scratch.capacity() > kKeptScratch)
        std::string().swap(scratch);
    scratch.clear();
    return CompactWriter(scratch).write(value) ? &scratch : nullptr;
}

std::string libraryDump(const Json& value) {
    // An indent of -1 means one line without spaces, and false leaves non-ASCII characters
    // unescaped. The replace handler keeps invalid UTF-8 from throwing.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
} // namespace

std::string dump(const Json& value) {
    if (const std::string* text = compact(value))
        return *text;
    return libraryDump(value);
}

QByteArray dumpBytes(const Json& value) {
    const std::string* text = compact(value);
    // Declared at function level because text may point to it until the bytes have been copied
    // into the result.
    const std::string fallback = text ? std::string() : libraryDump(value);
    if (!text)
        text = &fallback;
    return QByteArray(text->data(), qsizetype(text->size()));
}

std::string dumpIndented(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string typeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "object";
    case Json::value_t::array:
        return "list";
    case Json::value_t::string:
        return "text";
    case Json::value_t::boolean:
        return "boolean";
    // The library stores signed and unsigned integers as separate types; in messages they are the
    // same thing.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer";
    case Json::value_t::number_float:
        return "real number";
    case Json::value_t::binary:
        return "binary";
    case Json::value_t::discarded:
        return "nothing";
    }
    return "unknown";
}

namespace {
// The common lookup: throws when object is not an object, gives nullptr for a missing key or a
// null value, and otherwise points into object. The pointer is good only while object lives and is
// not changed.
const Json* find(const Json& object, const char* key) {
    if (!object.is_object())
        throw JsonTypeError(key, "a field of an object", typeName(object));
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Marked noreturn so that a value check can end with this call and need no return after it.
[[noreturn]] void wrongType(const char* key, const char* expected, const Json& got) {
    throw JsonTypeError(key, expected, typeName(got));
}
} // namespace

bool isAbsent(const Json& object, const char* key) {
    return find(object, key) == nullptr;
}

// The result refers into object, which must outlive it. The expected text is used only for the
// error message.
const Json& required(const Json& object, const char* key, const char* expected) {
    const Json* v = find(object, key);
    if (!v)
        throw JsonTypeError(key, expected, "nothing");
    return *v;
}

namespace {
// Each value check once, for the required and the optional reading alike.
QString textValue(const char* key, const Json& v) {
    if (!v.is_string())
        wrongType(key, "text", v);
    return toQ(v.get_ref<const std::string&>());
}

std::int64_t intValue(const char* key, const Json& v) {
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX))
            return static_cast<std::int64_t>(u);
    }
    wrongType(key, "integer", v);
}

bool boolValue(const char* key, const Json& v) {
    if (!v.is_boolean())
        wrongType(key, "boolean", v);
    return v.get<bool>();
}

const Json& objectValue(const char* key, const Json& v) {
    if (!v.is_object())
        wrongType(key, "object", v);
    return v;
}

const Json& arrayValue(const char* key, const Json& v) {
    if (!v.is_array())
        wrongType(key, "list", v);
    return v;
}
} // namespace

QString reqText(const Json& object, const char* key) {
    return textValue(key, required(object, key, "text"));
}

std::optional<QString> optText(const Json& object, const char* key) {
    if (const Json* v = find(object, key))
        return textValue(key, *v);
    return std::nullopt;
}

QString textOr(const Json& object, const char* key, const QString& fallback) {
    // The fallback stands in for absent or null only. A value of the wrong type still throws, and
    // intOr and boolOr behave alike.
    return optText(object, key).value_or(fallback);
}

std::optional<QString> textIfPresent(const Json& object, const char* key) {
    // Does not use find, which would make null look absent. Here {"k": null} reaches textValue and
    // fails with "expected text, got null".
    if (!object.is_object())
        throw JsonTypeError(key, "a field of an object", typeName(object));
    auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    return textValue(key, *it);
}

std::int64_t reqInt(const Json& object, const char* key) {
    return intValue(key, required(object, key, "integer"));
}

std::optional<std::int64_t> optInt(const Json& object, const char* key) {
    if (const Json* v = find(object, key))
        return intValue(key, *v);
    return std::nullopt;
}

std::int64_t intOr(const Json& object, const char* key, std::int64_t fallback) {
    return optInt(object, key).value_or(fallback);
}

double reqFloat(const Json& object, const char* key) {
    const Json& v = required(object, key, "real number");
    // Covers integers too, so 5 reads as 5.0; beyond 2^53 an integer may be rounded to the nearest
    // double.
    if (!v.is_number())
        wrongType(key, "real number", v);
    return v.get<double>();
}

bool reqBool(const Json& object, const char* key) {
    return boolValue(key, required(object, key, "boolean"));
}

std::optional<bool> optBool(const Json& object, const char* key) {
    if (const Json* v = find(object, key))
        return boolValue(key, *v);
    return std::nullopt;
}

bool boolOr(const Json& object, const char* key, bool fallback) {
    return optBool(object, key).value_or(fallback);
}

// Does not throw, unlike the other readers: a value that is not an object, the text "true" and the
// number 1 all give false.
bool trueTest(const Json& object, const char* key) {
    if (!object.is_object())
        return false;
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

const Json& reqObject(const Json& object, const char* key) {
    return objectValue(key, required(object, key, "object"));
}

const Json* optObject(const Json& object, const char* key) {
    const Json* v = find(object, key);
    // nullptr means absent or null; a present value of another type throws rather than being taken
    // for absent.
    return v ? &objectValue(key, *v) : nullptr;
}

const Json& reqArray(const Json& object, const char* key) {
    return arrayValue(key, required(object, key, "list"));
}

const Json* optArray(const Json& object, const char* key) {
    const Json* v = find(object, key);
    return v ? &arrayValue(key, *v) : nullptr;
}

const Json& asObject(const Json& value, const char* what) {
    // There is no enclosing key here, so what takes its place in the error.
    if (!value.is_object())
        wrongType(what, "object", value);
    return value;
}

QString textForm(const Json& value) {
    // The quotes are dropped, so the text "5" and the number 5 have the same form and cannot be
    // told apart afterwards.
    if (value.is_string())
        return toQ(value.get_ref<const std::string&>());
    return toQ(dump(value));
}

QStringList textForms(const Json& list) {
    QStringList out;
    for (const Json& item : list)
        out << textForm(item);
    return out;
}

Json fromTexts(const QStringList& items) {
    // Started as an array so that no items give [] and not null.
    Json list = Json::array();
    for (const QString& item : items)
        list.push_back(fromQ(item));
    return list;
}

QStringList listOfTexts(const Json& object, const char* key) {
    // Only the list itself is checked: [1, "a"] gives "1" and "a", where reqTextList would refuse
    // the first item.
    return textForms(reqArray(object, key));
}

QStringList reqTextList(const Json& object, const char* key) {
    const Json& list = reqArray(object, key);
    QStringList out;
    // Counts by index so that the error can name the item: a number in second place under "tags"
    // is reported as "tags[1]".
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string())
            throw JsonTypeError(std::string(key) + "[" + std::to_string(i) + "]", "text",
                                typeName(list[i]));
        out << toQ(list[i].get_ref<const std::string&>());
    }
    return out;
}

std::optional<QStringList> optTextList(const Json& object, const char* key) {
    // Only absence or null gives none; a list with one wrong item still throws.
    if (isAbsent(object, key))
        return std::nullopt;
    return reqTextList(object, key);
}

// Goes down through objects and lists and leaves the rest to textForm: {"a":[1,"x"],"b":null}
// becomes {a: [1, x], b: null}. Nothing is quoted or escaped, so a text holding a comma or brace
// makes the result ambiguous; it cannot be parsed back.
QString kvText(const Json& value) {
    if (value.is_object()) {
        QString out = QStringLiteral("{");
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += toQ(it.key()) + QStringLiteral(": ") + kvText(it.value());
        }
        return out + QStringLiteral("}");
    }
    if (value.is_array()) {
        QString out = QStringLiteral("[");
        bool first = true;
        for (const Json& item : value) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += kvText(item);
        }
        return out + QStringLiteral("]");
    }
    return textForm(value);
}

Json fromQ(const QString& s) {
    return Json(s.toStdString());
}

Json fromQ(const std::optional<QString>& s) {
    // None is written as null, which the readers built on find take as absent again.
    return s ? fromQ(*s) : Json(nullptr);
}

} // namespace json
