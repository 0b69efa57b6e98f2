#pragma once

// The main window's status line (and the wait cursor) as the statistics logic uses them while it
// reads the log. The windows library fills the functions; without them (tests, tools) nothing shows.

#include <QString>

#include <functional>

struct TStatStatusLine {
    // Shows the text and the wait cursor.
    std::function<void(const QString &text)> Show;
    // The usual hint again, the cursor as before.
    std::function<void()> Restore;
};
TStatStatusLine &StatStatusLine();

// Texts shown within the scope; the status line is restored when it ends, if anything was shown.
class TStatusLineScope {
public:
    TStatusLineScope() = default;
    ~TStatusLineScope();
    TStatusLineScope(const TStatusLineScope &) = delete;
    TStatusLineScope &operator=(const TStatusLineScope &) = delete;
    void Show(const QString &text);

private:
    bool m_shown = false;
};
