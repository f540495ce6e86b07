// The program's JSON reader accepts and refuses what the JSON library does and builds the same
// value, number kinds included, on every input (what it refuses as nested too deep, the library
// reads that deep or refuses); read with its largest list cut in two to four parts, or handed over
// as UTF-16, it gives the same value or the same error; the cut debug line of the value is the
// head of its whole text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/json.h"
#include "shared/json_text.h"
#include "shared/masking.h"

namespace {

bool same(const Json& a, const Json& b) {
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Json::value_t::object: {
        if (a.size() != b.size())
            return false;
        auto ib = b.begin();
        for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !same(ia.value(), ib.value()))
                return false;
        return true;
    }
    case Json::value_t::array:
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i]))
                return false;
        return a.size() == b.size();
    case Json::value_t::number_float: {
        const double x = a.get<double>(), y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default:
        return a == b;
    }
}

std::size_t depthOf(const Json& value) {
    std::size_t deepest = 0;
    if (value.is_structured())
        for (const Json& item : value)
            deepest = std::max(deepest, depthOf(item));
    return deepest + (value.is_structured() ? 1 : 0);
}

// Our reader under the given rules: the value, or the error's text.
bool readAs(const std::string& text, json::detail::ParallelRead rules, Json& value,
            std::string& error) {
    const auto before = json::detail::setParallelRead(rules);
    bool read = true;
    try {
        value = json::parse(std::string_view(text));
    } catch (const JsonFormatError& e) {
        error = e.what();
        read = false;
    }
    json::detail::setParallelRead(before);
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json ours;
    std::string error;
    const bool oursRead = readAs(text, {std::size_t(-1), 1}, ours, error);
    // In parts, the same value or the same error.
    Json inParts;
    std::string partsError;
    const unsigned parts = 2 + unsigned(size % 3);
    if (readAs(text, {0, parts}, inParts, partsError) != oursRead ||
        (oursRead ? !same(inParts, ours) : partsError != error))
        std::abort();
    // As a line of the link: the same value or the same error.
    const QString line = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (line.toUtf8() == QByteArray(text.data(), qsizetype(text.size()))) {
        Json fromLine;
        bool lineRead = true;
        try {
            fromLine = json::parse(line);
        } catch (const JsonFormatError& e) {
            lineRead = false;
            if (e.what() != error)
                std::abort();
        }
        if (lineRead != oursRead || (lineRead && !same(fromLine, ours)))
            std::abort();
    }
    Json library;
    bool libraryRead = true;
    try {
        library = Json::parse(text);
    } catch (const Json::exception&) {
        libraryRead = false;
    }
    // The library has no depth limit: what we refuse as too deep, it reads deeper or refuses.
    if (!oursRead && error.find("nested deeper") != std::string::npos) {
        if (libraryRead && depthOf(library) <= json::MAX_DEPTH)
            std::abort();
        return 0;
    }
    if (oursRead != libraryRead || (oursRead && !same(ours, library)))
        std::abort();
    if (oursRead) {
        const QString whole = masking::maskedText(ours);
        for (const qsizetype limit : {1, 7, 64}) {
            masking::CutText cut(limit);
            masking::appendMaskedText(cut, ours);
            QString want = whole;
            if (whole.size() > limit)
                want = whole.left(whole[limit - 1].isHighSurrogate() ? limit - 1 : limit) +
                       QStringLiteral(" … (%1 characters)").arg(whole.size());
            if (cut.text(whole.size()) != want)
                std::abort();
        }
    }
    return 0;
}
