#pragma once
// A small rounded label: an optional icon, a text with an optional bold part and trailing icon,
// and an optional cross that calls the owner. Texts are plain.

#include <functional>
#include <optional>

#include <QColor>
#include <QMargins>
#include <QWidget>

class QLabel;
class QVIcon;
class QVIconButton;

struct QVChipParams {
    std::optional<char16_t> icon;
    qreal iconSize = 12;
    QString text;
    QString strongText; // drawn bold after the text
    std::optional<char16_t> trailingIcon;
    QColor color;      // icons and text
    QColor background; // fill
    QColor border;     // outline (transparent: none)
    int radius = 12;
    int fontPx = 10;
    int weight = 700; // of the text; the strong part is always bold
    QMargins padding{8, 4, 8, 4};
    std::function<void()> onDelete; // set: a cross at the end calls it
};

class QVChip : public QWidget {
    Q_OBJECT
public:
    explicit QVChip(QVChipParams params, QWidget* parent = nullptr);

    // The colour's chip: the colour for icon and text, 10 % of it behind, 30 % as the outline.
    static QVChipParams tinted(const QColor& color, std::optional<char16_t> icon,
                               const QString& text);

    void apply(QVChipParams params);
    void setText(const QString& text, const QString& strongText = QString());
    QString text() const;
    const QVChipParams& params() const { return params_; }
    QVIconButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVChipParams params_;
    QVIcon* icon_;
    QLabel* text_;
    QLabel* strong_;
    QVIcon* trailing_;
    QVIconButton* delete_;
};
