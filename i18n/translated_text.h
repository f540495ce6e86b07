#pragma once
// A text of the table in every language, with its named parameters filled in.

#include <concepts>
#include <initializer_list>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "i18n/app_locale.h"

// A parameter's value, held in its text form: a text unchanged, an integer in decimal.
class TextArgument {
public:
    TextArgument(const QString& text) : text_(text) {}
    TextArgument(QStringView text) : text_(text.toString()) {}
    TextArgument(const char16_t* text) : text_(QString::fromUtf16(text)) {}
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char> && !std::same_as<I, char16_t>)
        TextArgument(I number)
        : text_(QString::number(number)) {}

    const QString& text() const { return text_; }

private:
    QString text_;
};

struct NamedArgument {
    QStringView name;
    TextArgument value;
};

// What the lookup by full key finds: a plain text, or a template that is called with its named
// parameters.
class TranslatedText {
public:
    bool isTemplate() const;
    QStringList parameterNames() const;
    // The text itself; a template with its parameters still marked.
    QString toString() const;
    // Every parameter must be given, by name, exactly once; a plain text takes none. Anything
    // else is a programming error and throws std::invalid_argument.
    QString operator()(std::initializer_list<NamedArgument> arguments = {}) const;

    QString fullKey() const;
    // The locale whose text this is: English where the asked locale lacks the key.
    AppLocale locale() const { return locale_; }

private:
    friend class Translations;
    TranslatedText(AppLocale locale, int key) : locale_(locale), key_(key) {}
    AppLocale locale_;
    int key_;
};
