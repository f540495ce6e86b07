#pragma once
// JSON as the service speaks it: nlohmann's value over our ordered object (keeps key order, tells
// 45 from 45.0), and the reading rules that every record and reply reader shares. Every failure
// names the key.

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "shared/json_object.h"
#include "shared/run_ranges.h"

using Json = nlohmann::basic_json<qv::JsonObject>;

// A value of the wrong type, or a required value that is missing.
class JsonTypeError : public std::runtime_error {
public:
    JsonTypeError(std::string key, std::string expected, std::string got);
    const std::string& key() const { return key_; }
    const std::string& expected() const { return expected_; }

private:
    std::string key_;
    std::string expected_;
};

// Text that is not JSON at all, or nested deeper than json::MAX_DEPTH.
class JsonFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A name that matches no value of an enumeration ("no element").
class NoElementError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline QString toQ(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string toStd(const QString& s) {
    return s.toStdString();
}

namespace json {

// The deepest nesting of objects and lists accepted from outside. Everything after the parse
// (masking, dump, copy, text forms) recurses, so the bound is checked before a value is built.
inline constexpr std::size_t MAX_DEPTH = 256;

// Parses text; anything that is not JSON, or nested deeper than MAX_DEPTH, raises JsonFormatError.
Json parse(std::string_view text);
Json parse(const QString& text);
// Compact text; invalid UTF-8 is replaced rather than thrown on.
std::string dump(const Json& value);
// The same text as bytes, made without a copy in between.
QByteArray dumpBytes(const Json& value);
// Indented text (the export format).
std::string dumpIndented(const Json& value, int indent = 2);

// The JSON type's name as used in error messages ("text", "integer", ...).
std::string typeName(const Json& value);

// Absent or null.
bool isAbsent(const Json& object, const char* key);

// The value under key, which must be present and not null.
const Json& required(const Json& object, const char* key, const char* expected);

QString reqText(const Json& object, const char* key);
std::optional<QString> optText(const Json& object, const char* key);
QString textOr(const Json& object, const char* key, const QString& fallback);
// Absent gives none; a present value must be text, null included (null fails).
std::optional<QString> textIfPresent(const Json& object, const char* key);

// An integer is a number written without fraction or exponent: 3.0 fails.
std::int64_t reqInt(const Json& object, const char* key);
std::optional<std::int64_t> optInt(const Json& object, const char* key);
std::int64_t intOr(const Json& object, const char* key, std::int64_t fallback);

// A real number; an integer is accepted as that number.
double reqFloat(const Json& object, const char* key);

bool reqBool(const Json& object, const char* key);
std::optional<bool> optBool(const Json& object, const char* key);
bool boolOr(const Json& object, const char* key, bool fallback);
// Only JSON true is true; anything else, absence included, is false.
bool trueTest(const Json& object, const char* key);

const Json& reqObject(const Json& object, const char* key);
const Json* optObject(const Json& object, const char* key);
const Json& reqArray(const Json& object, const char* key);
const Json* optArray(const Json& object, const char* key);

// The object itself must be an object (records read a whole value).
const Json& asObject(const Json& value, const char* what);

// The text form of any JSON value: a text as is, 5 as "5", null as "null", others compact.
QString textForm(const Json& value);
// Each element of a list by its text form.
QStringList textForms(const Json& list);
QStringList listOfTexts(const Json& object, const char* key);

// The writing side: a list of records, each by its own writer, and a list of texts.
template <class List> Json writeAll(const List& items) {
    Json list = Json::array();
    for (const auto& item : items)
        list.push_back(item.toJson());
    return list;
}
Json fromTexts(const QStringList& items);
// A required list whose every item must itself be text; absent or null gives none in the opt form.
QStringList reqTextList(const Json& object, const char* key);
std::optional<QStringList> optTextList(const Json& object, const char* key);

namespace detail {
using qv::rangesFor;
using qv::runRanges;

// Reads every item of list (each must be an object) with readOne, in order. A long list is read
// in ranges on several cores: its items are independent and a reader uses nothing but its item.
template <class R, class List, class ReadOne>
std::vector<R> readObjects(List& list, const char* key, ReadOne readOne) {
    const auto readRange = [&](std::vector<R>& out, std::size_t begin, std::size_t end) {
        out.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            auto& item = list[i];
            if (!item.is_object())
                throw JsonTypeError(std::string(key) + "[" + std::to_string(i) + "]", "object",
                                    typeName(item));
            out.push_back(readOne(item));
        }
    };
    const std::size_t count = list.size();
    std::vector<R> out;
    const std::size_t ranges = rangesFor(count);
    if (ranges == 1) {
        readRange(out, 0, count);
        return out;
    }
    std::vector<std::vector<R>> parts(ranges);
    runRanges(ranges, count, [&](std::size_t range, std::size_t begin, std::size_t end) {
        readRange(parts[range], begin, end);
    });
    out.reserve(count);
    for (std::vector<R>& part : parts)
        out.insert(out.end(), std::make_move_iterator(part.begin()),
                   std::make_move_iterator(part.end()));
    return out;
}
} // namespace detail

// A required list whose every item is an object read by reader.
template <class R, class Reader>
std::vector<R> listOf(const Json& object, const char* key, Reader reader) {
    return detail::readObjects<R>(reqArray(object, key), key,
                                  [&](const Json& item) { return reader(item); });
}

// The same, each item moved into its reader: for a value nothing reads afterwards.
template <class R, class Reader>
std::vector<R> takeListOf(Json& object, const char* key, Reader reader) {
    // The list is a member of object, which is ours to change.
    Json& list = const_cast<Json&>(reqArray(object, key));
    return detail::readObjects<R>(list, key, [&](Json& item) { return reader(std::move(item)); });
}

// The same, absent or null giving none.
template <class R, class Reader>
std::optional<std::vector<R>> optListOf(const Json& object, const char* key, Reader reader) {
    if (isAbsent(object, key))
        return std::nullopt;
    return listOf<R>(object, key, reader);
}

// The key-value text form: {key: value, key: value}, texts unquoted, lists as [a, b].
QString kvText(const Json& value);

Json fromQ(const QString& s);
Json fromQ(const std::optional<QString>& s);

} // namespace json
