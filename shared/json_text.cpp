// The JSON reader. The library's own parser reads a character at a time and keeps every token's
// text for its error messages; a reply can be tens of megabytes, so this one copies runs of plain
// text whole and builds the values in place. It accepts exactly what the library accepts (RFC 8259
// with a leading byte order mark, strict UTF-8, a NUL byte ending the text) and builds the same
// values: unsigned integers for non-negative whole numbers, signed ones for negative numbers,
// doubles for the rest and for whole numbers beyond 64 bits; a key given twice keeps its first
// place and its last value.
//
// A long text's largest list is read on several threads: a quick scan finds where its items
// begin, each thread reads a run of items into a list of its own, and the runs are joined in
// order. Whatever the scan or a thread finds odd, the whole text is read again on one thread,
// which gives the exact value or error.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <locale.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

#include "shared/json.h"
#include "shared/json_text.h"

namespace json {

namespace {

struct SyntaxError {
    std::size_t byte; // 1-based, as the library counts
};
struct OutOfRange {};
struct TooDeep {};

// Where the largest list of a text is cut into runs of items: its brackets and commas of its own.
struct Split {
    const char* open = nullptr;
    const char* close = nullptr;
    std::vector<const char*> cuts; // in order, each between two items of the list
};

// strtod in the C locale, whatever the program's: the decimal point is always '.'.
double cLocaleStrtod(const char* text) {
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return strtod_l(text, nullptr, c);
}

class Reader {
public:
    explicit Reader(std::string_view text, const Split* split = nullptr)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), split_(split) {}

    // The items from begin to end, one list's run between two cuts: values and commas, nothing
    // else. The reader cannot look past end.
    std::vector<Json> items(const char* begin, const char* end, std::size_t depth) {
        begin_ = p_ = begin;
        end_ = end;
        std::vector<Json> out;
        for (;;) {
            skipSpace();
            out.push_back(value(depth));
            skipSpace();
            if (p_ == end_)
                return out;
            expect(',');
        }
    }

    Json run() {
        // A byte order mark is allowed at the start, and only a whole one.
        if (end_ - p_ >= 1 && static_cast<unsigned char>(*p_) == 0xEF) {
            if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB ||
                static_cast<unsigned char>(p_[2]) != 0xBF)
                fail();
            p_ += 3;
        }
        skipSpace();
        Json result = value(0);
        skipSpace();
        // The library takes a NUL byte after the value for the end of the text.
        if (p_ != end_ && *p_ != '\0')
            fail();
        return result;
    }

private:
    [[noreturn]] void fail() const { throw SyntaxError{std::size_t(p_ - begin_) + 1}; }

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    void expect(char c) {
        if (p_ == end_ || *p_ != c)
            fail();
        ++p_;
    }

    void literal(const char* word, std::size_t length) {
        if (std::size_t(end_ - p_) < length || std::memcmp(p_, word, length) != 0) {
            // Point at the first byte that differs, as a reader going on would.
            while (p_ != end_ && *word && *p_ == *word) {
                ++p_;
                ++word;
            }
            fail();
        }
        p_ += length;
    }

    // Values are returned, not written through a reference: the lists being read grow meanwhile.
    Json value(std::size_t depth) {
        if (p_ == end_)
            fail();
        switch (*p_) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"': {
            std::string text;
            string(text);
            return Json(std::move(text));
        }
        case 't':
            literal("true", 4);
            return Json(true);
        case 'f':
            literal("false", 5);
            return Json(false);
        case 'n':
            literal("null", 4);
            return Json(nullptr);
        default:
            return number();
        }
    }

    // Members and items are gathered on one stack each and moved into a container of their
    // exact size when it closes: no container grows, and nothing small is freed while reading
    // (which made the allocator sweep its free lists at every large block).
    Json object(std::size_t depth) {
        if (depth > MAX_DEPTH)
            throw TooDeep{};
        ++p_;
        const std::size_t base = members_.size();
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return Json::object();
        }
        for (;;) {
            if (p_ == end_ || *p_ != '"')
                fail();
            std::string key;
            string(key);
            skipSpace();
            expect(':');
            skipSpace();
            Json item = value(depth);
            members_.emplace_back(std::move(key), std::move(item));
            skipSpace();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                skipSpace();
                continue;
            }
            expect('}');
            break;
        }
        Json out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(members_.size() - base);
        for (auto it = members_.begin() + std::ptrdiff_t(base); it != members_.end(); ++it) {
            // A key given again keeps its place and takes the later value.
            auto [at, fresh] = members.emplace(std::move(it->first), std::move(it->second));
            if (!fresh)
                at->second = std::move(it->second);
        }
        members_.resize(base);
        return out;
    }

    Json array(std::size_t depth) {
        if (depth > MAX_DEPTH)
            throw TooDeep{};
        if (split_ && p_ == split_->open)
            return splitArray(depth);
        ++p_;
        const std::size_t base = items_.size();
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return Json::array();
        }
        for (;;) {
            Json item = value(depth);
            items_.push_back(std::move(item));
            skipSpace();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                skipSpace();
                continue;
            }
            expect(']');
            break;
        }
        Json out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        items.reserve(items_.size() - base);
        std::move(items_.begin() + std::ptrdiff_t(base), items_.end(), std::back_inserter(items));
        items_.resize(base);
        return out;
    }

    // The first byte from p_ on that is not plain text: a quote, a backslash, a control character
    // or a byte of a longer character. Eight bytes at a time, since texts can be megabytes.
    const char* plainRunEnd() const {
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        const char* q = p_;
        while (end_ - q >= 8) {
            std::uint64_t v;
            std::memcpy(&v, q, 8);
            const std::uint64_t odd = (v & highs) | ((v - 0x20 * ones) & ~v & highs) |
                                      hasZero(v ^ ('"' * ones)) | hasZero(v ^ ('\\' * ones));
            if (odd)
                break;
            q += 8;
        }
        while (q != end_) {
            const auto u = static_cast<unsigned char>(*q);
            if (u < 0x20 || u >= 0x80 || u == '"' || u == '\\')
                break;
            ++q;
        }
        return q;
    }

    void string(std::string& out) {
        ++p_; // the opening quote
        for (;;) {
            const char* run = plainRunEnd();
            out.append(p_, run);
            p_ = run;
            if (p_ == end_)
                fail();
            const auto u = static_cast<unsigned char>(*p_);
            if (u == '"') {
                ++p_;
                return;
            }
            if (u == '\\')
                escape(out);
            else if (u < 0x20)
                fail();
            else
                multiByte(out);
        }
    }

    unsigned hex4() {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            if (p_ == end_)
                fail();
            const char c = *p_;
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = unsigned(c - 'A' + 10);
            else
                fail();
            code = code * 16 + digit;
            ++p_;
        }
        return code;
    }

    void escape(std::string& out) {
        ++p_; // the backslash
        if (p_ == end_)
            fail();
        const char c = *p_++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u':
            break;
        default:
            --p_;
            fail();
        }
        unsigned code = hex4();
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A high surrogate must be followed by its low one.
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                fail();
            p_ += 2;
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                fail();
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            fail();
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    // One character of two to four bytes, checked as RFC 3629 gives them: no overlong forms, no
    // surrogates, nothing above U+10FFFF.
    void multiByte(std::string& out) {
        const char* start = p_;
        const auto lead = static_cast<unsigned char>(*p_++);
        const auto next = [&](unsigned char low, unsigned char high) {
            if (p_ == end_)
                fail();
            const auto b = static_cast<unsigned char>(*p_);
            if (b < low || b > high)
                fail();
            ++p_;
        };
        if (lead >= 0xC2 && lead <= 0xDF) {
            next(0x80, 0xBF);
        } else if (lead == 0xE0) {
            next(0xA0, 0xBF);
            next(0x80, 0xBF);
        } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
            next(0x80, 0xBF);
            next(0x80, 0xBF);
        } else if (lead == 0xED) {
            next(0x80, 0x9F);
            next(0x80, 0xBF);
        } else if (lead == 0xF0) {
            next(0x90, 0xBF);
            next(0x80, 0xBF);
            next(0x80, 0xBF);
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            next(0x80, 0xBF);
            next(0x80, 0xBF);
            next(0x80, 0xBF);
        } else if (lead == 0xF4) {
            next(0x80, 0x8F);
            next(0x80, 0xBF);
            next(0x80, 0xBF);
        } else {
            --p_;
            fail();
        }
        out.append(start, p_);
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    Json number() {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative)
            ++p_;
        if (p_ == end_ || !isDigit(*p_))
            fail();
        if (*p_ == '0')
            ++p_;
        else
            while (p_ != end_ && isDigit(*p_))
                ++p_;
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            whole = false;
            ++p_;
            if (p_ == end_ || !isDigit(*p_))
                fail();
            while (p_ != end_ && isDigit(*p_))
                ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (p_ == end_ || !isDigit(*p_))
                fail();
            while (p_ != end_ && isDigit(*p_))
                ++p_;
        }
        if (whole) {
            if (negative) {
                std::int64_t v;
                if (const auto r = std::from_chars(start, p_, v); r.ec == std::errc())
                    return Json(static_cast<Json::number_integer_t>(v));
            } else {
                std::uint64_t v;
                if (const auto r = std::from_chars(start, p_, v); r.ec == std::errc())
                    return Json(static_cast<Json::number_unsigned_t>(v));
            }
            // Too large for 64 bits: a double, as the library makes it.
        }
        double v;
        const auto r = std::from_chars(start, p_, v);
        if (r.ec == std::errc::result_out_of_range) {
            // Beyond a double's range either way: strtod tells an overflow from an underflow,
            // which is a zero or a subnormal number and is kept.
            const std::string token(start, p_);
            v = cLocaleStrtod(token.c_str());
        } else if (r.ec != std::errc()) {
            fail();
        }
        if (!std::isfinite(v))
            throw OutOfRange{};
        return Json(static_cast<Json::number_float_t>(v));
    }

    Json splitArray(std::size_t depth);

    const char* begin_;
    const char* p_;
    const char* end_;
    const Split* split_ = nullptr;
    std::vector<std::pair<std::string, Json>> members_;
    std::vector<Json> items_;
};

std::atomic<std::size_t> listsInParts{0};

// Runs job(0) here and job(1) ... job(n - 1) on threads of their own, and returns once all have
// ended; a job that cannot have a thread runs here. The jobs catch their own exceptions.
void onThreads(std::size_t n, const std::function<void(std::size_t)>& job) {
    std::vector<std::thread> threads;
    threads.reserve(n - 1);
    // Joined on every way out.
    struct Join {
        std::vector<std::thread>& threads;
        ~Join() {
            for (std::thread& t : threads)
                t.join();
        }
    } join{threads};
    for (std::size_t i = 1; i < n; ++i) {
        try {
            threads.emplace_back(job, i);
        } catch (const std::system_error&) {
            job(i);
        }
    }
    job(0);
}

// Something in a run of items was not as the scan saw it: the text is read again on one thread.
struct ReadAgain {};

Json Reader::splitArray(std::size_t depth) {
    struct Run {
        const char* begin;
        const char* end;
        std::vector<Json> items;
        std::exception_ptr error;
    };
    std::vector<Run> runs;
    runs.reserve(split_->cuts.size() + 1);
    const char* from = split_->open + 1;
    for (const char* cut : split_->cuts) {
        runs.push_back({from, cut, {}, {}});
        from = cut + 1;
    }
    runs.push_back({from, split_->close, {}, {}});

    const auto readRun = [depth](Run& run) noexcept {
        try {
            run.items = Reader(std::string_view()).items(run.begin, run.end, depth);
        } catch (...) {
            run.error = std::current_exception();
        }
    };
    onThreads(runs.size(), [&](std::size_t i) { readRun(runs[i]); });

    std::size_t count = 0;
    for (Run& run : runs) {
        if (run.error) {
            try {
                std::rethrow_exception(run.error);
            } catch (const SyntaxError&) {
                throw ReadAgain{};
            } catch (const TooDeep&) {
                throw ReadAgain{};
            } catch (const OutOfRange&) {
                throw ReadAgain{};
            }
        }
        count += run.items.size();
    }
    Json out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    items.reserve(count);
    for (Run& run : runs) {
        std::move(run.items.begin(), run.items.end(), std::back_inserter(items));
        std::vector<Json>().swap(run.items);
    }
    p_ = split_->close + 1;
    listsInParts.fetch_add(1, std::memory_order_relaxed);
    return out;
}

// Finds the brackets and commas outside strings, sixty-four bytes at a time, one bit each: the
// bytes inside strings are known from the quotes that no backslash escapes.
class Stops {
public:
    std::uint64_t next(const char* p) {
        std::uint64_t quotes = 0, backslashes = 0, marks = 0;
#if defined(__SSE2__)
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            // '[' and '{', ']' and '}' differ by the 0x20 bit only.
            const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
            const __m128i mark =
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')),
                             _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')),
                                          _mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))));
            const auto bits = [i](__m128i m) {
                return std::uint64_t(std::uint16_t(_mm_movemask_epi8(m))) << (16 * i);
            };
            quotes |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
            backslashes |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
            marks |= bits(mark);
        }
#else
        for (int i = 0; i < 64; ++i) {
            const std::uint64_t bit = std::uint64_t(1) << i;
            const char c = p[i];
            if (c == '"')
                quotes |= bit;
            else if (c == '\\')
                backslashes |= bit;
            else if (c == ',' || c == '[' || c == ']' || c == '{' || c == '}')
                marks |= bit;
        }
#endif
        // The byte after a backslash is escaped, unless that backslash is itself escaped.
        std::uint64_t escaped = escapedFirst_;
        escapedFirst_ = 0;
        for (std::uint64_t b = backslashes & ~escaped; b != 0;) {
            const int i = std::countr_zero(b);
            if (i == 63) {
                escapedFirst_ = 1;
                break;
            }
            escaped |= std::uint64_t(1) << (i + 1);
            b &= ~((std::uint64_t(2) << (i + 1)) - 1); // the next backslash after the escaped byte
            b &= backslashes;
        }
        // Each byte from an opening quote up to its closing one: the running parity of quotes.
        std::uint64_t inside = quotes & ~escaped;
        for (int shift = 1; shift < 64; shift *= 2)
            inside ^= inside << shift;
        inside ^= inString_;
        inString_ = std::uint64_t(std::int64_t(inside) >> 63);
        return marks & ~inside;
    }
    bool inString() const {
        return inString_ != 0;
    }

private:
    std::uint64_t inString_ = 0;     // all ones when the last block ended inside a string
    std::uint64_t escapedFirst_ = 0; // 1 when the last block ended with an escaping backslash
};

// Doubles a list's grain, keeping the first mark in each.
void thin(const char* open, unsigned& shift, std::size_t& grain, std::vector<const char*>& marks) {
    ++shift;
    std::size_t kept = 0, last = 0;
    for (const char* mark : marks)
        if (const std::size_t at = std::size_t(mark - open) >> shift; at > last) {
            marks[kept++] = mark;
            last = at;
        }
    marks.resize(kept);
    grain = last;
}

// Finds the text's largest list and where to cut it into at most `parts` runs of whole items of
// about the same length. Only brackets, commas and the ends of strings are looked at; what it
// does not check, the readers of the runs do. False when there is nothing to cut or the text is
// not well formed as far as the scan can tell (then one reader reads it and says why).
bool findSplit(std::string_view text, unsigned parts, Split& split) {
    const char* p = text.data();
    const char* const end = p + text.size();
    // Marks are the first comma of a list's own in each grain of bytes from its opening
    // bracket; the grain doubles whenever a list has too many, so that a list of any length
    // keeps a few dozen, about evenly spread.
    constexpr std::size_t kMarks = 64;
    struct Level {
        const char* open;
        bool list;
        unsigned shift;    // the grain is 1 << shift bytes
        std::size_t grain; // the last grain with a mark
        std::vector<const char*> marks;
    };
    std::vector<Level> levels(MAX_DEPTH);
    std::size_t depth = 0;
    std::vector<const char*> best;
    const char* bestOpen = nullptr;
    const char* bestClose = nullptr;
    // One bracket or comma outside strings: false when the text cannot be cut.
    const auto at = [&](const char* q) {
        const char c = *q;
        if (c == ',') {
            if (depth != 0 && levels[depth - 1].list) {
                Level& level = levels[depth - 1];
                const std::size_t grain = std::size_t(q - level.open) >> level.shift;
                if (grain > level.grain) {
                    level.grain = grain;
                    level.marks.push_back(q);
                    if (level.marks.size() == kMarks)
                        thin(level.open, level.shift, level.grain, level.marks);
                }
            }
            return true;
        }
        if (c == '[' || c == '{') {
            if (depth == levels.size())
                return false; // deeper than the reader goes
            Level& level = levels[depth++];
            level.open = q;
            level.list = c == '[';
            level.shift = 0;
            level.grain = 0;
            level.marks.clear();
            return true;
        }
        if (depth == 0)
            return false;
        Level& level = levels[--depth];
        if (level.list != (c == ']'))
            return false;
        if (level.list && !level.marks.empty() && q - level.open > bestClose - bestOpen) {
            best.swap(level.marks);
            bestOpen = level.open;
            bestClose = q;
        }
        return true;
    };
    // Sixty-four bytes at a time; the last ones from a copy padded with spaces.
    Stops stops;
    char tail[64];
    for (; p != end; p += 64) {
        const char* block = p;
        if (end - p < 64) {
            std::memset(tail, ' ', sizeof tail);
            std::memcpy(tail, p, std::size_t(end - p));
            block = tail;
        }
        for (std::uint64_t bits = stops.next(block); bits != 0; bits &= bits - 1)
            if (!at(p + std::countr_zero(bits)))
                return false;
        if (block == tail)
            break;
    }
    if (stops.inString())
        return false; // the text ends inside a string
    if (depth != 0 || best.empty())
        return false;
    // The mark nearest to each equal share of the list, each after the one before.
    split.open = bestOpen;
    split.close = bestClose;
    split.cuts.clear();
    const std::size_t length = std::size_t(bestClose - bestOpen);
    for (unsigned k = 1; k < parts; ++k) {
        const char* target = bestOpen + length * k / parts;
        auto mark = std::lower_bound(best.begin(), best.end(), target);
        if (mark == best.end() || (mark != best.begin() && target - mark[-1] < *mark - target))
            --mark;
        if (split.cuts.empty() || *mark > split.cuts.back())
            split.cuts.push_back(*mark);
    }
    return !split.cuts.empty();
}

std::atomic<std::size_t> parallelThreshold{detail::kDefaultParallelRead.threshold};
std::atomic<unsigned> parallelParts{detail::kDefaultParallelRead.parts};

unsigned partsToUse() {
    if (const unsigned parts = parallelParts.load(std::memory_order_relaxed))
        return parts;
    return unsigned(detail::spareCores());
}

Json read(std::string_view text) {
    if (text.size() >= parallelThreshold.load(std::memory_order_relaxed)) {
        if (const unsigned parts = partsToUse(); parts > 1) {
            Split split;
            if (findSplit(text, parts, split)) {
                try {
                    return Reader(text, &split).run();
                } catch (const SyntaxError&) {
                } catch (const TooDeep&) {
                } catch (const OutOfRange&) {
                } catch (const ReadAgain&) {
                }
            }
        }
    }
    return Reader(text).run();
}

} // namespace

Json parse(std::string_view text) {
    try {
        return read(text);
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

namespace detail {
namespace {
// A list shorter than this is read on one core: a thread costs about what a few hundred items do.
constexpr std::size_t kItemsPerRange = 4096;

// Set on the threads of a range, and on the one running the first: what they read is not split
// again.
thread_local bool tInRange = false;

} // namespace

std::size_t spareCores() {
    static const std::size_t n = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int cpus = sched_getaffinity(0, sizeof set, &set) == 0
                             ? CPU_COUNT(&set)
                             : int(std::thread::hardware_concurrency());
        return std::size_t(std::clamp(cpus - 1, 1, 4));
    }();
    return n;
}

std::size_t rangesFor(std::size_t count) {
    if (tInRange || count < 2 * kItemsPerRange)
        return 1;
    return std::min(spareCores(), count / kItemsPerRange);
}

void runRanges(std::size_t ranges, std::size_t count,
               const std::function<void(std::size_t, std::size_t, std::size_t)>& part) {
    std::vector<std::exception_ptr> failures(ranges);
    const auto run = [&](std::size_t range) {
        tInRange = true;
        try {
            part(range, count * range / ranges, count * (range + 1) / ranges);
        } catch (...) {
            failures[range] = std::current_exception();
        }
        tInRange = false;
    };
    onThreads(ranges, run);
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

ParallelRead setParallelRead(ParallelRead rules) {
    return {parallelThreshold.exchange(rules.threshold), parallelParts.exchange(rules.parts)};
}

std::size_t listsReadInParts() {
    return listsInParts.load(std::memory_order_relaxed);
}

} // namespace detail

Json parse(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return parse(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace json
