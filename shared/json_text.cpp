// The JSON reader: simdjson checks the text and builds its document, which is then turned into our
// values. It accepts what the JSON library accepts (RFC 8259 with a leading byte order mark,
// strict UTF-8, a NUL byte ending the text) and builds the same values: unsigned integers for
// non-negative whole numbers, signed ones for negative numbers, doubles for the rest and for whole
// numbers beyond 64 bits; a key given twice keeps its first place and its last value.
//
// Whatever simdjson refuses is read again by the library itself, with the nesting limit, for the
// exact value (numbers beyond 64 bits) or the exact error and its byte.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <QStringEncoder>

#include <simdjson.h>

#include "shared/json.h"
#include "shared/json_text.h"

namespace json {

namespace {

namespace dom = simdjson::dom;

struct SyntaxError {
    std::size_t byte; // 1-based, as the library counts
};
struct OutOfRange {};
struct TooDeep {};

// The library's reading of a text, with our nesting limit and our error's byte.
class ExactReader : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    ExactReader(Json& value, std::string_view text)
        : json_sax_dom_parser(value, true), text_(text) {}

    bool start_object(std::size_t members) {
        enter();
        return json_sax_dom_parser::start_object(members);
    }
    bool start_array(std::size_t items) {
        enter();
        return json_sax_dom_parser::start_array(items);
    }
    bool end_object() {
        --depth_;
        return json_sax_dom_parser::end_object();
    }
    bool end_array() {
        --depth_;
        return json_sax_dom_parser::end_array();
    }

    // `read` counts the bytes the library has read, the end of the text as one more.
    template <class Exception>
    bool parse_error(std::size_t read, const std::string&, const Exception& error) {
        if constexpr (std::is_same_v<Exception, Json::out_of_range>)
            throw OutOfRange{};
        throw SyntaxError{byte(read, error.what())};
    }

private:
    void enter() {
        if (++depth_ > MAX_DEPTH)
            throw TooDeep{};
    }

    // The library reads a whole token before it looks at what kind it is. We name the byte where
    // a token goes wrong only where that kind of token may stand (a value, or a key's text), and
    // otherwise the token's first byte. The message's head is the library's own words; the text
    // it quotes comes after them.
    std::size_t byte(std::size_t read, std::string_view what) const {
        const std::string_view head = ": syntax error while parsing ";
        const std::size_t at = what.find(head);
        if (at == std::string_view::npos)
            return read;
        what.remove_prefix(at + head.size());
        const bool inKey = what.starts_with("object key - ");
        const bool inValue =
            what.starts_with("value - ") && !what.ends_with("; expected end of input");
        what.remove_prefix(what.find(" - ") + 3);
        if (what.starts_with("invalid BOM"))
            return 1;
        const std::size_t start = tokenStart(read);
        if (!inValue && !(inKey && start < text_.size() && text_[start] == '"'))
            return start + 1;
        if (what.starts_with("invalid string: surrogate"))
            return surrogateByte(read, what);
        return read;
    }

    // A surrogate out of its pair: we name the byte after its four digits, or the backslash that
    // does not begin the second half.
    std::size_t surrogateByte(std::size_t read, std::string_view what) const {
        if (what.starts_with("invalid string: surrogate U+DC00..U+DFFF"))
            return read + 1;
        const std::size_t last = read - 1; // the last byte read, or the end of the text
        if (last >= 1 && text_[last - 1] == '\\')
            return read - 1;
        if (last >= 5 && text_[last - 5] == '\\' && text_[last - 4] == 'u')
            return read + 1;
        return read;
    }

    // Where the token that ends at `read` begins: after the one before it and the blanks.
    std::size_t tokenStart(std::size_t read) const {
        using Adapter = nlohmann::detail::iterator_input_adapter<const char*>;
        nlohmann::detail::lexer<Json, Adapter> lexer(
            Adapter(text_.data(), text_.data() + text_.size()));
        std::size_t start = 0;
        for (std::size_t end = 0; end < read;) {
            start = end;
            using Token = nlohmann::detail::lexer_base<Json>::token_type;
            const Token token = lexer.scan();
            end = lexer.get_position().chars_read_total;
            if (token == Token::parse_error || token == Token::end_of_input)
                break;
        }
        while (start < text_.size() && std::strchr(" \t\n\r", text_[start]) && text_[start] != 0)
            ++start;
        return start;
    }

    std::string_view text_;
    std::size_t depth_ = 0;
};

Json readExactly(std::string_view text) {
    Json value;
    ExactReader reader(value, text);
    Json::sax_parse(text.begin(), text.end(), &reader);
    return value;
}

// simdjson reads "-0" as the integer 0, which the library keeps signed: a text that may hold one
// (after the minus, a zero and then what may end a number) is read by the library.
bool mayHoldNegativeZero(std::string_view text) {
    for (std::size_t at = text.find("-0"); at != std::string_view::npos;
         at = text.find("-0", at + 1)) {
        if (at + 2 == text.size())
            return true;
        switch (text[at + 2]) {
        case ',':
        case ']':
        case '}':
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            return true;
        default:
            break;
        }
    }
    return false;
}

std::atomic<std::size_t> listsInParts{0};

// The list, or the object, whose values are made in parts.
struct Split {
    dom::array list;
    dom::object members;
    bool isObject = false;
};

class Builder {
public:
    // The list or object to turn into values in `parts` ranges on as many threads, if any.
    Builder(std::size_t parts, Split split) : parts_(parts), split_(split) {}
    Builder() = default;

    Json value(dom::element e) {
        switch (e.type()) {
        case dom::element_type::OBJECT:
            return object(dom::object(e));
        case dom::element_type::ARRAY:
            return array(dom::array(e));
        case dom::element_type::STRING:
            return Json(Json::string_t(std::string_view(e)));
        case dom::element_type::INT64: {
            const std::int64_t v = e.get_int64().value_unsafe();
            if (v < 0)
                return Json(Json::number_integer_t(v));
            zeroSeen_ = zeroSeen_ || v == 0;
            return Json(Json::number_unsigned_t(v));
        }
        case dom::element_type::UINT64:
            return Json(Json::number_unsigned_t(e.get_uint64().value_unsafe()));
        case dom::element_type::DOUBLE:
            return Json(Json::number_float_t(e.get_double().value_unsafe()));
        case dom::element_type::BOOL:
            return Json(e.get_bool().value_unsafe());
        case dom::element_type::NULL_VALUE:
            break;
        }
        return Json(nullptr);
    }

    bool zeroSeen() const { return zeroSeen_; }

private:
    Json object(dom::object members) {
        Json out = Json::object();
        auto& to = out.get_ref<Json::object_t&>();
        to.reserve(members.size());
        if (parts_ > 1 && split_.isObject && members.begin() == split_.members.begin()) {
            membersInRanges(members, to);
            return out;
        }
        for (const dom::key_value_pair member : members) {
            Json item = value(member.value);
            // A key given again keeps its place and takes the later value.
            if (auto [at, fresh] = to.emplace(member.key, std::move(item)); !fresh)
                at->second = std::move(item);
        }
        return out;
    }

    Json array(dom::array items) {
        Json out = Json::array();
        auto& to = out.get_ref<Json::array_t&>();
        if (parts_ > 1 && !split_.isObject && items.begin() == split_.list.begin()) {
            inRanges(items, to);
            return out;
        }
        to.reserve(items.size());
        for (const dom::element item : items)
            to.push_back(value(item));
        return out;
    }

    void inRanges(dom::array items, Json::array_t& to) {
        to = valuesInRanges(std::vector<dom::element>(items.begin(), items.end()));
    }

    // The members' values are made in ranges, then put in their order as one reader puts them.
    void membersInRanges(dom::object members, Json::object_t& to) {
        const std::vector<dom::key_value_pair> pairs(members.begin(), members.end());
        std::vector<dom::element> elements;
        elements.reserve(pairs.size());
        for (const dom::key_value_pair& pair : pairs)
            elements.push_back(pair.value);
        std::vector<Json> values = valuesInRanges(elements);
        for (std::size_t i = 0; i < pairs.size(); ++i)
            if (auto [at, fresh] = to.emplace(pairs[i].key, std::move(values[i])); !fresh)
                at->second = std::move(values[i]);
    }

    // The elements' values, made in parts_ ranges on as many threads.
    std::vector<Json> valuesInRanges(const std::vector<dom::element>& elements) {
        std::vector<Json> values(elements.size());
        std::vector<char> zeros(parts_, 0);
        detail::runRanges(parts_, elements.size(),
                          [&](std::size_t range, std::size_t begin, std::size_t end) {
                              Builder builder;
                              for (std::size_t i = begin; i < end; ++i)
                                  values[i] = builder.value(elements[i]);
                              zeros[range] = builder.zeroSeen();
                          });
        zeroSeen_ = zeroSeen_ || std::find(zeros.begin(), zeros.end(), 1) != zeros.end();
        listsInParts.fetch_add(1, std::memory_order_relaxed);
        return values;
    }

    std::size_t parts_ = 1;
    Split split_;
    // An integer 0 was made, which the text may have written "-0".
    bool zeroSeen_ = false;
};

// An object is cut only with this many members: a reply's envelope and its records are small
// objects around the list that matters.
constexpr std::size_t kMembersToCut = 64;

// Where to cut: the list holding the most values, and the object whose values, its largest one
// left out, are the most (a map of rules keyed by id), each with how many values that is.
struct Cut {
    dom::array list;
    std::size_t inList = 0;
    dom::object members;
    std::size_t inMembers = 0;
};

std::size_t findCut(dom::element e, Cut& cut) {
    std::size_t count = 1;
    if (e.is_array()) {
        const dom::array items(e);
        std::size_t inside = 0;
        for (const dom::element item : items)
            inside += findCut(item, cut);
        if (inside > cut.inList && items.size() > 1) {
            cut.inList = inside;
            cut.list = items;
        }
        count += inside;
    } else if (e.is_object()) {
        const dom::object members(e);
        std::size_t inside = 0, largest = 0;
        for (const dom::key_value_pair member : members) {
            const std::size_t one = findCut(member.value, cut);
            inside += one;
            largest = std::max(largest, one);
        }
        if (members.size() >= kMembersToCut && inside - largest > cut.inMembers) {
            cut.inMembers = inside - largest;
            cut.members = members;
        }
        count += inside;
    }
    return count;
}

std::atomic<std::size_t> parallelThreshold{detail::kDefaultParallelRead.threshold};
std::atomic<unsigned> parallelParts{detail::kDefaultParallelRead.parts};

std::size_t partsToUse() {
    if (const unsigned parts = parallelParts.load(std::memory_order_relaxed))
        return parts;
    return detail::spareCores();
}

// Texts up to this length are read by a parser kept on each thread; a longer text has one of its
// own, given back with all it holds as soon as the text is read.
constexpr std::size_t kKeptParserBytes = std::size_t(64) << 10;

// UTF-8 with room for simdjson's padding after it, written straight from UTF-16: a reply can be
// tens of megabytes, so it is not copied again.
struct Utf8 {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t room = 0;
};

Utf8 toUtf8(const QString& text) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    Utf8 out;
    out.room = std::size_t(encoder.requiredSpace(text.size())) + simdjson::SIMDJSON_PADDING;
    out.bytes.reset(new char[out.room]);
    char* const end = encoder.appendToBuffer(out.bytes.get(), text);
    out.size = std::size_t(end - out.bytes.get());
    std::memset(end, ' ', simdjson::SIMDJSON_PADDING);
    return out;
}

// The value of `text`, of which `readable` bytes can be read (simdjson reads up to
// SIMDJSON_PADDING bytes past the end; with fewer it reads a copy). A text that was made from
// `source` for this read goes once simdjson has read it: its document holds the strings.
Json read(std::string_view text, std::size_t readable, Utf8 utf8 = {},
          const QString* source = nullptr) {
    std::string_view json = text;
    // A byte order mark is allowed at the start; the library takes a NUL byte for the end.
    if (json.starts_with("\xEF\xBB\xBF"))
        json.remove_prefix(3);
    if (const void* nul = std::memchr(json.data(), 0, json.size()))
        json = json.substr(0, std::size_t(static_cast<const char*>(nul) - json.data()));
    const bool copy = readable < std::size_t(json.data() - text.data()) + json.size() +
                                     simdjson::SIMDJSON_PADDING;

    dom::element root;
    // The document of a long text outlives its parser, which holds about as much again.
    dom::document document;
    if (json.size() <= kKeptParserBytes) {
        thread_local std::unique_ptr<dom::parser> kept;
        if (!kept) {
            kept = std::make_unique<dom::parser>(kKeptParserBytes);
            if (kept->allocate(kKeptParserBytes, MAX_DEPTH) != simdjson::SUCCESS)
                kept.reset();
        }
        if (!kept || kept->parse(json.data(), json.size(), copy).get(root) != simdjson::SUCCESS)
            return readExactly(text);
    } else {
        dom::parser parser;
        if (parser.allocate(json.size(), MAX_DEPTH) != simdjson::SUCCESS ||
            parser.parse_into_document(document, json.data(), json.size(), copy).get(root) !=
                simdjson::SUCCESS)
            return readExactly(text);
    }
    // A text made for this read is looked at now, as it goes before the values are made.
    const bool made = bool(utf8.bytes);
    const bool negativeZero = made && mayHoldNegativeZero(json);
    const std::size_t length = text.size();
    if (made) {
        utf8 = {};
        text = json = {};
    }

    std::size_t parts = 1;
    Split split;
    if (length >= parallelThreshold.load(std::memory_order_relaxed) && (parts = partsToUse()) > 1) {
        Cut cut;
        findCut(root, cut);
        if (cut.inMembers > cut.inList)
            split = {{}, cut.members, true};
        else if (cut.inList > 0)
            split.list = cut.list;
        else
            parts = 1;
    }
    Builder builder(parts, split);
    Json value = builder.value(root);
    if (builder.zeroSeen() && (made ? negativeZero : mayHoldNegativeZero(json))) {
        value = Json();
        if (source) {
            const Utf8 again = toUtf8(*source);
            return readExactly(std::string_view(again.bytes.get(), again.size));
        }
        return readExactly(text);
    }
    return value;
}

template <class... Args> Json parseOrThrow(Args&&... args) {
    try {
        return read(std::forward<Args>(args)...);
    } catch (const SyntaxError& e) {
        // Only the position: the text around the fault may hold a secret.
        throw JsonFormatError("not JSON (syntax error at byte " + std::to_string(e.byte) + ")");
    } catch (const TooDeep&) {
        throw JsonFormatError("not JSON (nested deeper than " + std::to_string(MAX_DEPTH) +
                              " levels)");
    } catch (const OutOfRange&) {
        // A number too large for a double ("1e400").
        throw JsonFormatError("not JSON (a value out of range)");
    }
}

} // namespace

Json parse(std::string_view text) {
    return parseOrThrow(text, text.size());
}

namespace detail {

ParallelRead setParallelRead(ParallelRead rules) {
    return {parallelThreshold.exchange(rules.threshold), parallelParts.exchange(rules.parts)};
}

std::size_t listsReadInParts() {
    return listsInParts.load(std::memory_order_relaxed);
}

} // namespace detail

Json parse(const QString& text) {
    Utf8 utf8 = toUtf8(text);
    const std::string_view bytes(utf8.bytes.get(), utf8.size);
    const std::size_t room = utf8.room;
    return parseOrThrow(bytes, room, std::move(utf8), &text);
}

} // namespace json
