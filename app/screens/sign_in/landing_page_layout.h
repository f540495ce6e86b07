#pragma once
// The welcome frame of the screens before the main view: the background picture, the logo and
// the tagline above the screen's content, and the footer with the version and the language link.

#include <memory>

#include <QPixmap>
#include <QWidget>

class AuthProvider;
class LayoutCentered;

// White, with the welcome picture as wide as the area and anchored at its bottom.
class LandingBackground : public QWidget {
    Q_OBJECT
public:
    explicit LandingBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<const QPixmap> picture_;
};

class LandingPageLayout : public QWidget {
    Q_OBJECT
public:
    // Takes the content. The footer reads the version from the authentication holder.
    LandingPageLayout(AuthProvider& auth, QWidget* child, bool showFooter,
                      QWidget* parent = nullptr);

    // Starts decoding the frame's pictures on other cores while the program starts, for a
    // first page as wide as this; the page's first paint then takes them.
    static void decodeAhead(int width);

    // The frame of a screen that replaces another in the same place: the one the screen before
    // gave up (see release), with the content put in place of its own, or else a new one with
    // the footer. Either way a child of screen.
    static LandingPageLayout* reuseOrMake(LandingPageLayout* given, AuthProvider& auth,
                                          QWidget* content, QWidget* screen);
    // Takes the frame out of its screen for the next one, which is made before this one goes;
    // null when there is none.
    static LandingPageLayout* release(LandingPageLayout*& frame);

    QWidget* content() const { return child_; }
    LayoutCentered* frame() const { return frame_; }
    bool showsFooter() const { return showFooter_; }

    // Puts other content in place of the current one, which is deleted.
    void setContent(QWidget* child);

private:
    void refresh();

    AuthProvider& auth_;
    QWidget* child_;
    QWidget* below_;
    LayoutCentered* frame_;
    bool showFooter_;
};
