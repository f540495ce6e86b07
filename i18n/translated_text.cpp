/*
 * Reads one table text by its locale and key index, and fills a template from named arguments. The
 * call operator sorts the arguments into the order of parameterNames(), rejecting unknown,
 * repeated and missing names, before fillText receives the values in that order.
 */
#include "i18n/translated_text.h"

#include <stdexcept>
#include <vector>

#include "i18n/text_table.h"

bool TranslatedText::isTemplate() const {
    return !parameterNames().isEmpty();
}

QStringList TranslatedText::parameterNames() const {
    return qv::i18n::parameterNames(key_);
}

QString TranslatedText::toString() const {
    return qv::i18n::plainText(locale_, key_);
}

QString TranslatedText::fullKey() const {
    return qv::i18n::fullKey(key_);
}

QString TranslatedText::operator()(std::initializer_list<NamedArgument> arguments) const {
    const QStringList names = parameterNames();
    std::vector<QString> values(static_cast<std::size_t>(names.size()));
    // Kept apart from values because an empty QString is a valid argument and so cannot mark a
    // missing one.
    std::vector<bool> given(values.size(), false);
    auto fault = [this](const std::string& what) {
        return std::invalid_argument(fullKey().toStdString() + ": " + what);
    };
    for (const NamedArgument& argument : arguments) {
        // The slot follows the table's order, not the call's: for parameters a, b, an argument b
        // passed first still goes to slot 1.
        const qsizetype slot = names.indexOf(argument.name);
        const std::string name = argument.name.toString().toStdString();
        if (slot < 0)
            throw fault("no parameter " + name);
        const auto i = static_cast<std::size_t>(slot);
        if (given[i])
            throw fault("parameter " + name + " given twice");
        given[i] = true;
        values[i] = argument.value.text();
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (!given[i])
            throw fault("parameter " + names[static_cast<qsizetype>(i)].toStdString() + " missing");
    }
    // Any argument to a plain text has already thrown above, as its name is not in the empty list.
    if (names.isEmpty())
        return toString();
    return qv::i18n::fillText(locale_, key_, std::span<const QString>(values));
}
